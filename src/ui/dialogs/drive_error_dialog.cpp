/*
 * Shows a modal "Device is not ready" prompt that keeps the user until a usable volume is picked.
 * Run refills the combo box from the listVolumes hook, with each item holding a volume's root path
 * as its data, and then runs exec(). Ok_ButtonClick accepts only when the volumeReady hook
 * confirms the chosen root path. Escape and the window manager's close are swallowed, so exec()
 * ends only through accept() or a reject() called by the program. On a reject, Run returns an
 * empty string.
 */
#include "ui/dialogs/drive_error_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog_flags.h"

namespace lockmere {

TComboChange::TComboChange(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TComboChange"));
  setWindowTitle(QStringLiteral("Error!"));
  // setWindowFlags replaces the flags QDialog set up in its constructor.
  setWindowFlags(kDialogFlags);
  setModal(true);

  Label1 = new QLabel(QStringLiteral("Device is not ready. "), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);
  Another_Label = new QLabel(QStringLiteral("Please specify another"), this);
  Another_Label->setObjectName(QStringLiteral("Another_Label"));
  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  DriveComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Another_Label->setBuddy(DriveComboBox1);
  Ok_Button = new QPushButton(QStringLiteral("Ok"), this);
  Ok_Button->setObjectName(QStringLiteral("Ok_Button"));
  Ok_Button->setDefault(true);

  auto* choice = new QHBoxLayout;
  choice->addWidget(Another_Label);
  choice->addSpacing(30);
  choice->addWidget(DriveComboBox1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(Label1);
  layout->addLayout(choice);
  layout->addWidget(Ok_Button, 0, Qt::AlignHCenter);

  connect(Ok_Button, &QPushButton::clicked, this, [this] { Ok_ButtonClick(); });
}

void TComboChange::ReadVolumes() {
  DriveComboBox1->clear();
  const QList<Volume> volumes = listVolumes ? listVolumes() : QList<Volume>();
  // The display name is shown, and the root path is stored as item data for ChosenVolume to read
  // back.
  for (const Volume& v : volumes) DriveComboBox1->addItem(v.displayName, v.rootPath);
  // With no volumes, index -1 leaves nothing chosen, so ChosenVolume returns an empty string and
  // Ok does nothing.
  DriveComboBox1->setCurrentIndex(volumes.isEmpty() ? -1 : 0);
}

QString TComboChange::ChosenVolume() const {
  return DriveComboBox1->currentData().toString();
}

void TComboChange::Ok_ButtonClick() {
  const QString chosen = ChosenVolume();
  // No path chosen, no readiness hook, or a volume that is not ready: the dialog stays open and
  // shows no message.
  if (chosen.isEmpty() || !volumeReady || !volumeReady(chosen)) return;
  accept();
}

void TComboChange::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // The key is consumed and QDialog::keyPressEvent is skipped, so Escape never reaches reject().
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TComboChange::closeEvent(QCloseEvent* event) {
  // Ignoring the close event keeps the window open.
  event->ignore();
}

QString TComboChange::Run() {
  ReadVolumes();
  DriveComboBox1->setFocus();
  // Only an accepted dialog returns a path, and it is one that volumeReady has confirmed.
  return exec() == QDialog::Accepted ? ChosenVolume() : QString();
}

}  // namespace lockmere
