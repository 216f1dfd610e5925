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
  setUniformRowHeights(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(false);
  setStyleSheet(ItemStyle(palette()));
  setMouseTracking(true);
  fit_.setSingleShot(true);
  fit_.setInterval(0);
  connect(&fit_, &QTimer::timeout, this, &DirectoryTree::FitColumn);
  connect(this, &QTreeView::expanded, &fit_, qOverload<>(&QTimer::start));
  connect(this, &QTreeView::collapsed, &fit_, qOverload<>(&QTimer::start));
}

void DirectoryTree::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  if (!model) return;
  for (int c = 1; c < model->columnCount(); ++c) hideColumn(c);
  connect(model, &QAbstractItemModel::rowsInserted, &fit_, qOverload<>(&QTimer::start));
  connect(model, &QAbstractItemModel::layoutChanged, &fit_, qOverload<>(&QTimer::start));
}

void DirectoryTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  fit_.start();
}

void DirectoryTree::FitColumn() {
  const int wanted = std::max(viewport()->width(), sizeHintForColumn(0));
  if (columnWidth(0) != wanted) setColumnWidth(0, wanted);
}

void DirectoryTree::Follow(const QModelIndex& index) {
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
  // A folder already in sight stays where it is: the person may have just
  // clicked it. One out of sight is brought to the middle.
  const QRect shown = visualRect(index);
  const bool inSight =
      shown.isValid() && shown.top() >= 0 && shown.bottom() <= viewport()->height();
  if (currentIndex() != index) setCurrentIndex(index);
  if (!inSight) scrollTo(index, PositionAtCenter);
}

void DirectoryTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QScrollBar* sideways = horizontalScrollBar();
  const int keep = sideways->value();
  QTreeView::scrollTo(index, hint);
  sideways->setValue(keep);
  if (!index.isValid()) return;
  // The name starts at the row's left edge after its indentation.
  const int left = visualRect(index).left();
  const int room = viewport()->width();
  if (left < 0 || left + room / 3 > room) sideways->setValue(keep + left - indentation());
}

}  // namespace lockmere
