// One file list of the main window: a details view and an icon/list view on
// the same model and selection, of which one is shown. Items can be dragged
// only to the other list.
#pragma once

#include <QIdentityProxyModel>
#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <functional>

#include "processing/file_lists.h"

class QFileIconProvider;

namespace lockmere {

// Adds the desktop's file icons to a list model.
class IconProxyModel : public QIdentityProxyModel {
 public:
  IconProxyModel(QFileIconProvider& icons, QObject* parent);
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QFileIconProvider& icons_;
};

enum class ListStyle { LargeIcons, SmallIcons, List, Details };

class FileListView : public QStackedWidget {
  Q_OBJECT

 public:
  FileListView(FileListModel& model, QFileIconProvider& icons, QWidget* parent);

  void SetListViewStyle(ListStyle style);
  ListStyle Style() const { return style_; }
  // The list that may drop onto this one.
  void SetPartner(FileListView* partner) { partner_ = partner; }
  QTreeView* Details() const { return details_; }
  QListView* Icons() const { return icons_; }
  QAbstractItemView* Current() const;
  bool Owns(QObject* widget) const { return widget == details_ || widget == icons_; }

  int ColumnWidth(int column) const { return details_->columnWidth(column); }
  void SetColumnWidth(int column, int width) { details_->setColumnWidth(column, width); }
  // Sizes the columns but the last to their contents (the last one fills the
  // rest of the list).
  void FitColumns();

 signals:
  void entered();    // the list received the focus
  void activated();  // double-click
  void droppedFromPartner();
  void headerClicked(int column);
  void contextMenu(const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowSortOrder();

  FileListModel& model_;
  IconProxyModel proxy_;
  QTreeView* details_;
  QListView* icons_;
  FileListView* partner_ = nullptr;
  ListStyle style_ = ListStyle::Details;
};

}  // namespace lockmere
