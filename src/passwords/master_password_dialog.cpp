/*
 * Runs the master password dialog. The port shows it and calls back Submit_ButtonClick for each
 * Submit and NotUse_ButtonClick for "Do not use at all", and the dialog's result sets PasswordSet.
 * An accepted password kept for the session may start a one-second timer. Its ticks count
 * ElapsedSeconds up to ExpireMinutes, and then SetMasterPwdExpired stops the timer and disables
 * the expire button.
 */
#include "passwords/master_password_dialog.h"

#include <cstring>

#include "passwords/password_text.h"

namespace lockmere {

MasterPasswordDialog::MasterPasswordDialog(TKV_PwdTable& table, UserPort& port,
                                           bool& savePwdForList)
    : table_(table), master_(table.MasterPass), port_(port), savePwdForList_(savePwdForList) {
  MasterPwd_Timer.setInterval(1000);
  QObject::connect(&MasterPwd_Timer, &QTimer::timeout, [this] { MasterPwd_TimerTimer(); });
}

void MasterPasswordDialog::PromptForMasterPwd() {
  const int result =
      port_.ShowMasterPrompt([this](const PasswordEntry& e) { return Submit_ButtonClick(e); },
                             [this] { NotUse_ButtonClick(); });
  if (result != prOk) {
    master_.PasswordSet = false;
    return;
  }
  master_.PasswordSet = true;
  if (master_.KeepForSession) {
    master_.Expired = false;
    // With ExpireMinutes zero or less no timer runs, so a kept master password does not expire by
    // time.
    if (master_.ExpireMinutes > 0) {
      master_.ElapsedSeconds = 0;
      MasterPwd_Timer.start();
    }
    port_.SetToolEnabled(ToolButton::MasterPwdExpire, true);
  }
}

SubmitOutcome MasterPasswordDialog::Submit_ButtonClick(const PasswordEntry& entry) {
  // Enter in the first field moves to the verification field without any check.
  if (entry.focusInFirst) return SubmitOutcome::MoveFocusToSecond;
  // Lengths count characters: the key bytes of the password.
  SecureBytes bytes;
  const bool usable = EncodePasswordText(entry.first, &bytes);
  const std::size_t length = bytes.size();
  QString error;
  if (!usable) {
    error = UnusablePasswordMessage();
  } else if (length < 6) {
    error = QStringLiteral("Too few characters in password.");
  } else if (length > 16) {
    error = QStringLiteral("Too many characters in password.");
  } else if (entry.first.size() != entry.second.size() ||
             std::memcmp(entry.first.data(), entry.second.data(), entry.first.size()) != 0) {
    error = QStringLiteral("Verification failed.");
  }
  // The rules are tried in order and only the first failure is shown; verification compares the
  // two typed texts, not their encoded bytes.
  if (!error.isEmpty()) {
    port_.ShowMessage(error, MessageType::Error, mbOK);
    return SubmitOutcome::StayOpen;
  }
  master_.SetClearPassword(bytes.data(), length);
  // A database that is missing or cannot be read does not stop the password
  // from being accepted; only a key check that does not match does.
  if (table_.ReadTable(false) == crBadPassword) {
    port_.ShowMessage(QStringLiteral("Invalid password."), MessageType::Error, mbOK);
    return SubmitOutcome::StayOpen;
  }
  return SubmitOutcome::Accept;
}

void MasterPasswordDialog::NotUse_ButtonClick() {
  master_.Store = false;
  savePwdForList_ = false;
}

void MasterPasswordDialog::SetMasterPwdExpired() {
  MasterPwd_Timer.stop();
  master_.Expired = true;
  port_.SetToolEnabled(ToolButton::MasterPwdExpire, false);
}

void MasterPasswordDialog::MasterPwd_TimerTimer() {
  ++master_.ElapsedSeconds;
  // Example: with ExpireMinutes 5 it expires on the 300th tick, as soon as the count reaches the
  // lifetime, one tick earlier than the file password's greater-than rule.
  if (master_.ElapsedSeconds >= master_.ExpireMinutes * 60) SetMasterPwdExpired();
}

}  // namespace lockmere
