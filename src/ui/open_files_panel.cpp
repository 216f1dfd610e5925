/*
 * Builds a dock that mirrors the OpenFiles table: a tree of files out in applications with an
 * "Encrypt now" button, a notice label, and a list of plain side copies with a "Wipe" button. A
 * 500 ms timer, each button click and each notice call Refresh. Refresh rebuilds the tree from
 * FilesOut, keeps the selection by path, updates the side-copy list only when it differs, and
 * shows or hides the dock itself. files_ is held by reference, so the OpenFiles object must
 * outlive the panel.
 */
#include "ui/open_files_panel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/open_files.h"

namespace lockmere {

OpenFilesPanel::OpenFilesPanel(OpenFiles& files, QWidget* parent)
    : QDockWidget(QStringLiteral("Files open in applications"), parent), files_(files) {
  setObjectName(QStringLiteral("OpenFiles_Dock"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);

  Files_TreeWidget = new QTreeWidget(body);
  Files_TreeWidget->setColumnCount(3);
  Files_TreeWidget->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Application"), QStringLiteral("State")});
  Files_TreeWidget->setRootIsDecorated(false);
  Files_TreeWidget->header()->setStretchLastSection(true);
  layout->addWidget(Files_TreeWidget);

  auto* fileButtons = new QHBoxLayout;
  EncryptNow_Button = new QPushButton(QStringLiteral("Encrypt now"), body);
  EncryptNow_Button->setToolTip(
      QStringLiteral("Encrypt the selected file again without waiting for its application"));
  fileButtons->addWidget(EncryptNow_Button);
  fileButtons->addStretch();
  layout->addLayout(fileButtons);

  Notice_Label = new QLabel(body);
  Notice_Label->setWordWrap(true);
  layout->addWidget(Notice_Label);

  SideCopies_ListWidget = new QListWidget(body);
  SideCopies_ListWidget->setToolTip(
      QStringLiteral("Plain backup copies that editors left beside files encrypted again"));
  layout->addWidget(SideCopies_ListWidget);
  auto* copyButtons = new QHBoxLayout;
  Wipe_Button = new QPushButton(QStringLiteral("Wipe"), body);
  copyButtons->addWidget(Wipe_Button);
  copyButtons->addStretch();
  layout->addLayout(copyButtons);
  setWidget(body);

  connect(EncryptNow_Button, &QPushButton::clicked, this, &OpenFilesPanel::EncryptNowClick);
  connect(Wipe_Button, &QPushButton::clicked, this, &OpenFilesPanel::WipeClick);
  // Assigning onNotice replaces any handler set on this OpenFiles before. A notice then sets the
  // label and refreshes at once instead of waiting for the timer.
  files_.onNotice = [this](const OpenFileNotice& notice) { ShowNotice(notice); };
  refresh_.setInterval(500);
  connect(&refresh_, &QTimer::timeout, this, &OpenFilesPanel::Refresh);
  refresh_.start();
  // The first Refresh sets the dock's visibility and contents before the first timer tick, which
  // comes 500 ms later.
  Refresh();
}

void OpenFilesPanel::Refresh() {
  // The selection is remembered by the full path kept in UserRole, not by item, because clear()
  // below deletes every item.
  const QString selected = Files_TreeWidget->currentItem()
                               ? Files_TreeWidget->currentItem()->data(0, Qt::UserRole).toString()
                               : QString();
  Files_TreeWidget->clear();
  for (const OutFile& f : files_.FilesOut()) {
    auto* item =
        new QTreeWidgetItem(Files_TreeWidget, {QFileInfo(f.path).fileName(), f.app, f.state});
    item->setData(0, Qt::UserRole, f.path);
    item->setToolTip(0, f.path);
    // If the same path is listed twice, the later row becomes current.
    if (f.path == selected) Files_TreeWidget->setCurrentItem(item);
  }
  // When the remembered file has gone, the first row becomes current. This way "Encrypt now" has a
  // target whenever any row exists.
  if (!Files_TreeWidget->currentItem() && Files_TreeWidget->topLevelItemCount() > 0) {
    Files_TreeWidget->setCurrentItem(Files_TreeWidget->topLevelItem(0));
  }
  EncryptNow_Button->setEnabled(Files_TreeWidget->topLevelItemCount() > 0);

  const QStringList copies = files_.SideCopies();
  QStringList shown;
  for (int i = 0; i < SideCopies_ListWidget->count(); ++i) {
    shown << SideCopies_ListWidget->item(i)->text();
  }
  // The list is rebuilt only when its texts differ, so the user's selection in it survives the 500
  // ms refresh.
  if (shown != copies) {
    SideCopies_ListWidget->clear();
    SideCopies_ListWidget->addItems(copies);
  }
  SideCopies_ListWidget->setVisible(!copies.isEmpty());
  Wipe_Button->setVisible(!copies.isEmpty());

  // A non-empty notice alone is enough to keep the dock shown, even with no files and no copies.
  const bool anything = Files_TreeWidget->topLevelItemCount() > 0 || !copies.isEmpty() ||
                        !Notice_Label->text().isEmpty();
  if (anything && isHidden()) show();
  if (!anything && !isHidden()) hide();
}

void OpenFilesPanel::ShowNotice(const OpenFileNotice& notice) {
  Notice_Label->setText(notice.text);
  Refresh();
}

void OpenFilesPanel::EncryptNowClick() {
  QTreeWidgetItem* item = Files_TreeWidget->currentItem();
  if (!item) return;
  files_.EncryptNow(item->data(0, Qt::UserRole).toString());
  Refresh();
}

void OpenFilesPanel::WipeClick() {
  QListWidgetItem* item = SideCopies_ListWidget->currentItem();
  // With no current item the first copy is wiped; for example, with copies a and b and nothing
  // selected, a is wiped.
  if (!item && SideCopies_ListWidget->count() > 0) item = SideCopies_ListWidget->item(0);
  if (!item) return;
  files_.WipeSideCopy(item->text());
  Refresh();
}

}  // namespace lockmere
