/*
 * Shows one of the thirteen fixed tips in a modal dialog and lets the user ask for another or open
 * its help topic. Each tip in kTips pairs a help context with its text; lastTip_ records which tip
 * is on screen. SetTIP draws and shows a tip, and both "More Info..." and the next draw read
 * lastTip_. Run is the entry point: it sets the check box, seeds, shows a first tip and blocks
 * until the dialog closes.
 */
#include "ui/dialogs/tip_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/random.h"
#include "ui/center_over.h"
#include "ui/dialog_flags.h"

namespace lockmere {
namespace {

// The help contexts: 10 passwords and methods, 20 the main window, 50 the
// command line and the desktop, 60 opening encrypted files, 70 deleting.
const TTIP_Form::Tip kTips[TTIP_Form::kTipCount] = {
    {20,
     "You can encrypt file with 7(!) different ways: double-clicking on it, drag n' dropping it, "
     "choosing respective command from context menu/main menu, pressing respective tool button, "
     "using command string and via command 'Encrypt all' from directories box context sensetive "
     "menu."},
    {20,
     "Status bars in the bottom of the main screen allow you see statistics about the last "
     "encrypted/decrypted file such as average crypting speed, time of crypting etc."},
    {20,
     "You can freely resize/move status bars in the bottom of the main screen. When you next time "
     "start Lockmere these settings will be restored."},
    {20,
     "You can change the way file lists look by choosing 'View' in the main menu, as well as "
     "changing appearence of the tool bar and status bars."},
    {20,
     "You can encrypt the contents of entire folders with subfolders, using 'Encrypt all' command "
     "in the context sensetive menu of the directory box."},
    {20,
     "You can re-order files in the file lists by pressing a respective caption above a file "
     "list. To use this feature you must select 'Details'in the 'View/File lists' part of the "
     "main menu."},
    {10, "As you make your passwords longer securiry of encryption grows."},
    {10,
     "Buttons placed onto the status bar at the bottom of the window indicate an ecryption "
     "method, choosen by default"},
    {10,
     "You can move between active controls in the main window by a 'TAB'-key. When you activate "
     "a file list the respective image above the list is highlighted."},
    {10,
     "If you attempt to exit the program before closing any open crypted files Lockmere prompts "
     "you to close the respective applications before allowing you to exit."},
    {60,
     "When you open a crypted file in it's respective application and then close the "
     "application, Lockmere will attempt to re-encrypt a file automatically."},
    {70,
     "Files from the non encrypted file list are physically deleted, when you choose the "
     "'delete' command from a context-sensetive menu. The same happens when you encrypt a file. "
     "In this case the original file is wiped from the disk."},
    {50,
     "You can transfer files to Lockmere from an external environment. During the installation, "
     "Lockmere adds a desktop entry for itself, so your file manager knows it. So you can, for "
     "example, right-click on a file in your file manager and choose 'Open With' and then "
     "Lockmere. The file is then passed to Lockmere for either automatic encryption, or "
     "decryption."},
};

}  // namespace

// Expects an index from 0 to kTipCount - 1, the size of the table.
const TTIP_Form::Tip& TTIP_Form::TipAt(int index) {
  return kTips[index];
}

// The widgets are built here and wired to SetTIP, accept and openHelp; nothing is shown until Run.
TTIP_Form::TTIP_Form(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TTIP_Form"));
  setWindowTitle(QStringLiteral("Tip of the day"));
  setWindowFlags(kDialogFlags);
  setModal(true);

  auto* group = new QGroupBox(this);
  auto* groupBox = new QHBoxLayout(group);
  Image1 = new QLabel(group);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(32, 32);
  // The theme icon comes first, then the style's own information icon; if both are null the label
  // stays blank at 32 by 32.
  QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-information"));
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  if (!icon.isNull()) Image1->setPixmap(icon.pixmap(32, 32));
  TIP_Memo = new QPlainTextEdit(group);
  TIP_Memo->setObjectName(QStringLiteral("TIP_Memo"));
  TIP_Memo->setReadOnly(true);
  TIP_Memo->setMinimumSize(320, 110);
  groupBox->addWidget(Image1, 0, Qt::AlignTop);
  groupBox->addWidget(TIP_Memo, 1);

  Show_CheckBox =
      new QCheckBox(QStringLiteral("Show this window next time Lockmere is started"), this);
  Show_CheckBox->setObjectName(QStringLiteral("Show_CheckBox"));

  Ok_Button = new QPushButton(QStringLiteral("OK"), this);
  Ok_Button->setObjectName(QStringLiteral("Ok_Button"));
  // Only OK is the default button, and the other two have auto-default off, so Enter always closes
  // the dialog instead of drawing a tip or opening help.
  Ok_Button->setDefault(true);
  Button3 = new QPushButton(QStringLiteral("Next Tip"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setAutoDefault(false);
  Button2 = new QPushButton(QStringLiteral("More Info..."), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Ok_Button);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);

  auto* layout = new QVBoxLayout(this);
  // With a fixed size constraint the dialog takes the size its layout asks for and cannot be
  // resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(group, 1);
  layout->addWidget(Show_CheckBox);
  layout->addLayout(buttons);

  connect(Ok_Button, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button3, &QPushButton::clicked, this, [this] { SetTIP(); });
  connect(Button2, &QPushButton::clicked, this, [this] {
    // Uses the tip shown last, so help opens on the topic of the text now on screen; with no
    // openHelp set the button does nothing.
    if (openHelp) openHelp(kTips[lastTip_].helpContext);
  });
}

// A draw equal to lastTip_ is thrown away and drawn again; for example, with tip 4 on screen a
// draw of 4 loops, a draw of 9 shows tip 9. Since lastTip_ starts at 0, the first tip shown is
// never index 0.
void TTIP_Form::SetTIP() {
  int index;
  do {
    index = static_cast<int>(RandomBelow(kTipCount));
  } while (index == lastTip_);
  lastTip_ = index;
  TIP_Memo->setPlainText(QString::fromUtf8(kTips[index].text));
}

void TTIP_Form::Run(bool& showTip) {
  Show_CheckBox->setChecked(showTip);
  // The seed is set before the first draw of each run.
  SeedFromClock();
  SetTIP();
  Ok_Button->setFocus();
  CenterOverOwner(this);
  // Only "OK" writes the box back; closing the dialog any other way leaves `showTip` as it was
  // passed in.
  if (exec() == QDialog::Accepted) showTip = Show_CheckBox->isChecked();
}

}  // namespace lockmere
