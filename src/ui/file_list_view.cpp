#include "ui/file_list_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace lockmere {

IconProxyModel::IconProxyModel(QFileIconProvider& icons, QObject* parent)
    : QIdentityProxyModel(parent), icons_(icons) {}

QVariant IconProxyModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DecorationRole && index.column() == 0) {
    const QString path = QIdentityProxyModel::data(index, FileListModel::FilePathRole).toString();
    return icons_.icon(QFileInfo(path));
  }
  // A name or type cut off by its column shows whole as a tooltip.
  if (role == Qt::ToolTipRole) return QIdentityProxyModel::data(index, Qt::DisplayRole);
  return QIdentityProxyModel::data(index, role);
}

namespace {

// The widest a fitted column becomes: the name column, and the others.
constexpr int kNameColumnCap = 360;
constexpr int kOtherColumnCap = 240;

// The selection model of the list lives in the model; the proxy maps 1:1, so
// the views share a selection model on the proxy that mirrors it.
void Configure(QAbstractItemView* view) {
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setDragEnabled(true);
  view->setAcceptDrops(true);
  view->setDropIndicatorShown(false);
  view->setDragDropMode(QAbstractItemView::DragDrop);
  view->setDefaultDropAction(Qt::CopyAction);
  view->setContextMenuPolicy(Qt::DefaultContextMenu);
}

}  // namespace

FileListView::FileListView(FileListModel& model, QFileIconProvider& icons, QWidget* parent)
    : QStackedWidget(parent), model_(model), proxy_(icons, this) {
  proxy_.setSourceModel(&model_);
  details_ = new QTreeView(this);
  icons_ = new QListView(this);
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setSortingEnabled(false);
  details_->header()->setSectionsClickable(true);
  // The last column fills the rest of the list.
  details_->header()->setStretchLastSection(true);
  details_->header()->setSortIndicatorShown(true);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    view->setModel(&proxy_);
    Configure(view);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, &FileListView::activated);
  }
  // Both views use the model's own selection: the proxy is an identity, so a
  // selection model over the model serves the views when they map through it.
  auto* shared = new QItemSelectionModel(&proxy_, this);
  details_->setSelectionModel(shared);
  icons_->setSelectionModel(shared);
  auto sync = [this, shared](const QItemSelection&, const QItemSelection&) {
    const QItemSelection mapped = proxy_.mapSelectionToSource(shared->selection());
    if (mapped != model_.Selection().selection()) {
      model_.Selection().select(mapped, QItemSelectionModel::ClearAndSelect);
    }
  };
  auto back = [this, shared](const QItemSelection&, const QItemSelection&) {
    const QItemSelection mapped = proxy_.mapSelectionFromSource(model_.Selection().selection());
    if (mapped != shared->selection()) shared->select(mapped, QItemSelectionModel::ClearAndSelect);
  };
  connect(shared, &QItemSelectionModel::selectionChanged, this, sync);
  connect(&model_.Selection(), &QItemSelectionModel::selectionChanged, this, back);
  // The sort arrow shows the order the list is in. A click on a header flips
  // the arrow itself first; the list's order decides.
  connect(details_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    emit headerClicked(column);
    ShowSortOrder();
  });
  connect(&model_, &FileListModel::sortMarked, this, &FileListView::ShowSortOrder);
  ShowSortOrder();
  for (int c = 0; c < FileListModel::kColumnCount; ++c) {
    details_->setColumnWidth(c, FileListModel::ColumnWidth(model_.Kind(), c));
  }
  addWidget(details_);
  addWidget(icons_);
  SetListViewStyle(ListStyle::Details);
}

void FileListView::ShowSortOrder() {
  details_->header()->setSortIndicator(
      model_.SortedColumn(), model_.SortedDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FileListView::FitColumns() {
  QHeaderView* header = details_->header();
  for (int c = 0; c < FileListModel::kColumnCount - 1; ++c) {
    // What the column holds, at least its caption and its designed width;
    // names longer than the cap are cut and show whole as tooltips.
    const QAbstractItemView* view = details_;
    const int contents = std::max({view->sizeHintForColumn(c), header->sectionSizeHint(c),
                                   FileListModel::ColumnWidth(model_.Kind(), c)});
    const int cap = c == 0 ? kNameColumnCap : kOtherColumnCap;
    details_->setColumnWidth(c, std::min(contents, cap));
  }
}

QAbstractItemView* FileListView::Current() const {
  return style_ == ListStyle::Details ? static_cast<QAbstractItemView*>(details_) : icons_;
}

void FileListView::SetListViewStyle(ListStyle style) {
  style_ = style;
  if (style == ListStyle::Details) {
    setCurrentWidget(details_);
    return;
  }
  icons_->setViewMode(style == ListStyle::LargeIcons ? QListView::IconMode : QListView::ListMode);
  icons_->setFlow(style == ListStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
  icons_->setWrapping(true);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
  const int size = style == ListStyle::LargeIcons ? 32 : 16;
  icons_->setIconSize(QSize(size, size));
  setCurrentWidget(icons_);
}

bool FileListView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (Owns(watched)) emit entered();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // A list accepts only what comes from the other list.
      if (partner_ && partner_->Owns(drag->source())) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (partner_ && partner_->Owns(drop->source())) {
        drop->acceptProposedAction();
        emit droppedFromPartner();
      } else {
        drop->ignore();
      }
      return true;
    }
    case QEvent::ContextMenu:
      if (watched == details_->viewport() || watched == icons_->viewport()) {
        emit contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      break;
    default:
      break;
  }
  return QStackedWidget::eventFilter(watched, event);
}

}  // namespace lockmere
