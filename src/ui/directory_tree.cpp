#include "ui/directory_tree.h"

#include <QHeaderView>
#include <QScrollBar>

namespace lockmere {
namespace {

// The row under the pointer gets a light tint of the selection colour, so it
// cannot be taken for the selected row.
QString ItemStyle(const QPalette& palette) {
  const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
  return QStringLiteral(
             "QTreeView::item:hover:!selected { background-color: rgba(%1, %2, %3, 48); }"
             "QTreeView::item:selected { background-color: palette(highlight);"
             " color: palette(highlighted-text); }")
      .arg(highlight.red())
      .arg(highlight.green())
      .arg(highlight.blue());
}

}  // namespace

DirectoryTree::DirectoryTree(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  // A small step per level, so deep folders need less sideways room.
  setIndentation(14);
  setUniformRowHeights(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(false);
  setStyleSheet(ItemStyle(palette()));
  setMouseTracking(true);
  fit_.setSingleShot(true);
  fit_.setInterval(0);
  connect(&fit_, &QTimer::timeout, this, &DirectoryTree::FitColumn);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!holding_) RememberTop();
  });
  connect(this, &QTreeView::expanded, &fit_, qOverload<>(&QTimer::start));
  connect(this, &QTreeView::collapsed, &fit_, qOverload<>(&QTimer::start));
}

void DirectoryTree::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  if (!model) return;
  for (int c = 1; c < model->columnCount(); ++c) hideColumn(c);
  connect(model, &QAbstractItemModel::rowsInserted, &fit_, qOverload<>(&QTimer::start));
  connect(model, &QAbstractItemModel::layoutChanged, &fit_, qOverload<>(&QTimer::start));
  // Folders appear and vanish while the tree is read and while other
  // programs work; the rows in view stay where they are.
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &DirectoryTree::HoldPlace);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DirectoryTree::HoldPlace);
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &DirectoryTree::HoldPlace);
  // After the view itself has taken the change in.
  connect(model, &QAbstractItemModel::rowsInserted, this, &DirectoryTree::PutBack);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &DirectoryTree::PutBack);
  connect(model, &QAbstractItemModel::layoutChanged, this, &DirectoryTree::PutBack);
}

void DirectoryTree::RememberTop() {
  // Until the person takes the tree in hand the shown folder keeps its
  // place; after that, the row at the top of the view.
  const QModelIndex top =
      !touched_ && currentIndex().isValid() ? currentIndex() : indexAt(QPoint(1, 1));
  if (!top.isValid()) return;
  anchor_ = top;
  anchorY_ = visualRect(top).top();
}

void DirectoryTree::HoldPlace() {
  if (holding_) return;
  // While the view is being laid out anew it may find no row at its top:
  // the row remembered last stands in.
  RememberTop();
  holding_ = anchor_.isValid();
}

void DirectoryTree::PutBack() {
  if (!holding_) return;
  holding_ = false;
  if (!anchor_.isValid()) return;
  const QRect now = visualRect(anchor_);
  if (now.isValid() && now.top() != anchorY_) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + now.top() - anchorY_);
  }
  RememberTop();
}

void DirectoryTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  fit_.start();
}

void DirectoryTree::FitColumn() {
  const int wanted = std::max(viewport()->width(), sizeHintForColumn(0));
  if (columnWidth(0) != wanted) setColumnWidth(0, wanted);
}

void DirectoryTree::KeepFollowing(const QModelIndex& index) {
  if (touched_ || !index.isValid()) return;
  Follow(index);
  scrollTo(index, PositionAtCenter);
}

void DirectoryTree::mousePressEvent(QMouseEvent* event) {
  touched_ = true;
  QTreeView::mousePressEvent(event);
}

void DirectoryTree::wheelEvent(QWheelEvent* event) {
  touched_ = true;
  QTreeView::wheelEvent(event);
}

void DirectoryTree::keyPressEvent(QKeyEvent* event) {
  touched_ = true;
  QTreeView::keyPressEvent(event);
}

void DirectoryTree::Follow(const QModelIndex& index) {
  if (!index.isValid()) return;
  touched_ = false;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
  // A folder already in sight stays where it is: the person may have just
  // clicked it. One out of sight is brought to the middle.
  const QRect shown = visualRect(index);
  const bool inSight =
      shown.isValid() && shown.top() >= 0 && shown.bottom() <= viewport()->height();
  if (currentIndex() != index) setCurrentIndex(index);
  if (!inSight) scrollTo(index, PositionAtCenter);
  RevealSideways(index);
}

void DirectoryTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // The base class moves sideways to the left edge whenever the column is
  // wider than the view: a click would shift the tree under the pointer.
  QScrollBar* sideways = horizontalScrollBar();
  const int keep = sideways->value();
  QTreeView::scrollTo(index, hint);
  sideways->setValue(keep);
}

void DirectoryTree::RevealSideways(const QModelIndex& index) {
  // The whole name in view if it fits, with as much of the levels above it
  // as there is room for.
  FitColumn();  // the column's width first: it sets how far the view can go
  QScrollBar* sideways = horizontalScrollBar();
  const int room = viewport()->width();
  const int start = visualRect(index).left() + sideways->value();  // after the indentation
  const int name = sizeHintForIndex(index).width();
  const int wanted = std::min(start + name + 8 - room, start - indentation());
  sideways->setValue(std::max(0, wanted));
}

}  // namespace lockmere
