/*
 * Implements UserPort for the main window. Message boxes are built from a set of button flags. The
 * file, master-password and delete prompts go to the dialogs handed over through SetDialogs, while
 * status, progress and tool updates go straight to the window's widgets. SetDialogs must have run
 * before any prompt or ConfirmDelete, because those calls go through the stored pointers. Once
 * SetClosing(true) has been called, the message box, the prompts and ConfirmDelete return a
 * cancelling answer without showing anything.
 */
#include "ui/widget_port.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include "ui/dialogs/delete_dialog.h"
#include "ui/dialogs/file_password_dialog.h"
#include "ui/dialogs/master_password_form.h"
#include "ui/main_win.h"

namespace lockmere {
namespace {

struct ButtonSpec {
  MessageButton button;
  MessageResult result;
  QMessageBox::StandardButton standard;
};
// The table's order sets the order in which buttons are added and which one is the default, namely
// the first one requested. For example, mbYes|mbNo makes Yes the default.
const ButtonSpec kButtons[] = {{mbOK, mrOk, QMessageBox::Ok},
                               {mbYes, mrYes, QMessageBox::Yes},
                               {mbNo, mrNo, QMessageBox::No},
                               {mbCancel, mrCancel, QMessageBox::Cancel},
                               {mbAbort, mrAbort, QMessageBox::Abort},
                               {mbRetry, mrRetry, QMessageBox::Retry},
                               {mbIgnore, mrIgnore, QMessageBox::Ignore}};

}  // namespace

MessageResult WidgetPort::ShowMessage(const QString& text, MessageType type, unsigned buttons) {
  // Parenting to the active modal dialog, when there is one, puts the box above a password or
  // delete dialog instead of behind it.
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = &window_;
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("Message_Box"));
  box.setText(text);
  switch (type) {
    case MessageType::Error:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(QStringLiteral("Error"));
      break;
    case MessageType::Warning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle(QStringLiteral("Warning"));
      break;
    case MessageType::Information:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle(QStringLiteral("Information"));
      break;
    case MessageType::Confirmation:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle(QStringLiteral("Confirm"));
      break;
  }
  std::vector<std::pair<QAbstractButton*, MessageResult>> map;
  QAbstractButton* first = nullptr;
  for (const ButtonSpec& b : kButtons) {
    if (!(buttons & b.button)) continue;
    QAbstractButton* button = box.addButton(b.standard);
    map.emplace_back(button, b.result);
    if (!first) first = button;
  }
  if (buttons & mbAll) {
    // "All" is a button of its own.
    QPushButton* all = box.addButton(QStringLiteral("&All"), QMessageBox::DestructiveRole);
    all->setObjectName(QStringLiteral("All_Button"));
    map.emplace_back(all, mrAll);
    if (!first) first = all;
  }
  if (auto* push = qobject_cast<QPushButton*>(first)) box.setDefaultButton(push);
  // While closing, the answer is chosen without showing the box: Cancel if offered, else No, else
  // Ok. For example, mbYes|mbNo gives mrNo.
  if (closing_) return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
  box.exec();
  // The clicked button is matched by pointer against the buttons this call added.
  for (const auto& [button, result] : map) {
    if (box.clickedButton() == button) return result;
  }
  // When the box is closed without any listed button, for example with Escape, the result is
  // mrCancel if Cancel was offered and mrNone otherwise.
  return (buttons & mbCancel) ? mrCancel : mrNone;
}

int WidgetPort::ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                               PasswordEntry* accepted) {
  if (closing_) return prCancel;
  // setup.encrypting chooses between the encrypt and the decrypt dialog; both receive the same
  // handler and out-parameter.
  return setup.encrypting ? encrypt_->Run(setup, onSubmit, accepted)
                          : decrypt_->Run(setup, onSubmit, accepted);
}

int WidgetPort::ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) {
  if (closing_) return prCancel;
  return master_->Run(onSubmit, onNotUse);
}

DeleteChoice WidgetPort::ConfirmDelete(const QString& path) {
  if (closing_) return DeleteChoice::CancelAll;
  return delete_->Run(path);
}

void WidgetPort::SetStatusText(const QString& text) {
  window_.StatusLine()->setText(text);
}

void WidgetPort::SetToolEnabled(ToolButton button, bool enabled) {
  switch (button) {
    case ToolButton::PwdExpire:
      window_.PwdExpire_Button->setEnabled(enabled);
      break;
    case ToolButton::MasterPwdExpire:
      window_.MasterPwdExpire_Button->setEnabled(enabled);
      break;
    case ToolButton::Stop:
      window_.StopProcess_Button->setEnabled(enabled);
      break;
    case ToolButton::Directories:
      // Directories switches the drive box and the directory tree together.
      window_.DriveComboBox1->setEnabled(enabled);
      window_.User_DirectoryListBox->setEnabled(enabled);
      break;
  }
}

void WidgetPort::ShowProgressBars(bool shown) {
  window_.ProgressBar1->setVisible(shown);
  window_.ProgressBar2->setVisible(shown);
}

void WidgetPort::SetProgressBars(int sourceSide, int cryptedSide) {
  window_.ProgressBar1->setValue(sourceSide);
  window_.ProgressBar2->setValue(cryptedSide);
}

void WidgetPort::SetStatPanel(StatPanel panel, const QString& text) {
  window_.StatLabel(panel)->setText(text);
}

}  // namespace lockmere
