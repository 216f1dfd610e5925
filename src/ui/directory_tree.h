// The directory tree of the main window. A click never moves the clicked row
// away from the pointer, the row under the pointer looks different from the
// selected one, and deep folders can be scrolled into view sideways.
#pragma once

#include <QPersistentModelIndex>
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
  // While the tree is still being read: the folder is kept in the middle of
  // the view, until the person takes the tree in hand.
  void KeepFollowing(const QModelIndex& index);

  // Moves up and down only; sideways the view stays where it is.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  void setModel(QAbstractItemModel* model) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The one column is as wide as its widest shown name, and at least as wide
  // as the view.
  void FitColumn();
  // Scrolls sideways so that the folder's name can be read.
  void RevealSideways(const QModelIndex& index);

  // Keep the row at the top of the view in its place while rows are
  // inserted or removed above it: noted before a change, put back after it.
  void HoldPlace();
  void PutBack();
  // Notes which row is at the top of the view, and where.
  void RememberTop();

  QTimer fit_;
  QPersistentModelIndex anchor_;
  int anchorY_ = 0;
  bool holding_ = false;
  bool touched_ = false;  // the person clicked, scrolled or typed in the tree
};

}  // namespace lockmere
