// The directory tree of the main window. A click never moves the clicked row
// away from the pointer, the row under the pointer looks different from the
// selected one, and deep folders can be scrolled into view sideways.
#pragma once

#include <QTimer>
#include <QTreeView>

namespace lockmere {

class DirectoryTree : public QTreeView {
  Q_OBJECT

 public:
  explicit DirectoryTree(QWidget* parent = nullptr);

  // Makes `index` the current folder: its parents are opened, and the view
  // moves only when the folder is out of sight.
  void Follow(const QModelIndex& index);

  // Keeps the sideways position unless the folder's name would be out of
  // sight; the base class jumps back to the left edge.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  void setModel(QAbstractItemModel* model) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The one column is as wide as its widest shown name, and at least as wide
  // as the view.
  void FitColumn();

  QTimer fit_;
};

}  // namespace lockmere
