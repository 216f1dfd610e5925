/*
 * Keeps the file password's session rules. StartSessionLifetime starts a one-second timer when
 * OnePerSession and a lifetime are both set; each tick counts ElapsedSeconds, and SetPwdExpired
 * stops the timer and disables the expire button. ReviewRememberedPwds drops held passwords that
 * may no longer serve. The hand-over functions set a password from command-line text.
 */
#include "passwords/password_policy.h"

#include "passwords/password_text.h"

namespace lockmere {

PasswordPolicy::PasswordPolicy(TKV_Pwd& pwd, TKV_MasterPass& master, UserPort& port)
    : pwd_(pwd), master_(master), port_(port) {
  PwdTimer.setInterval(1000);
  QObject::connect(&PwdTimer, &QTimer::timeout, [this] { PwdTimerTimer(); });
}

void PasswordPolicy::StartSessionLifetime() {
  if (!pwd_.OnePerSession) return;
  pwd_.Expired = false;
  if (pwd_.ExpireMinutes > 0) {
    pwd_.ElapsedSeconds = 0;
    PwdTimer.start();
  }
  port_.SetToolEnabled(ToolButton::PwdExpire, true);
}

void PasswordPolicy::ReviewRememberedPwds(bool atStart) {
  if (atStart) pwd_.OnePerList = false;
  // A file password stays set only as an unexpired one-per-session password, while the master
  // password only has to be unexpired; for example a password held through OnePerList alone is
  // dropped here.
  pwd_.PasswordSet = pwd_.PasswordSet && pwd_.OnePerSession && !pwd_.Expired;
  master_.PasswordSet = master_.PasswordSet && !master_.Expired;
}

void PasswordPolicy::SetPwdExpired() {
  pwd_.Expired = true;
  PwdTimer.stop();
  port_.SetToolEnabled(ToolButton::PwdExpire, false);
}

void PasswordPolicy::PwdTimerTimer() {
  ++pwd_.ElapsedSeconds;
  // Greater-than: the password expires on the tick after its full lifetime.
  if (pwd_.ElapsedSeconds > pwd_.ExpireMinutes * 60) SetPwdExpired();
}

void PasswordPolicy::NotifyOfMethodChange() {
  SetPwdExpired();
  port_.SetStatusText(QStringLiteral(
      "Since your default encryption method has changed, you will be prompted to assign a new "
      "password."));
}

namespace {

// Holds a password handed over by a switch; a short one is held but not set.
bool HandOver(TKV_Pwd& holder, UserPort& port, const QByteArray& text, const QString& source) {
  SecureBytes bytes;
  if (!EncodePasswordText(text.constData(), static_cast<std::size_t>(text.size()), &bytes)) {
    holder.ForgetPassword();
    port.ShowMessage(UnusablePasswordMessage(source), MessageType::Error, mbOK);
    return false;
  }
  holder.SetClearPassword(bytes.data(), bytes.size());
  // Example: a five-byte password is held but PasswordSet stays false, so the prompt still shows;
  // six bytes or more mark it set.
  if (bytes.size() > 5) holder.PasswordSet = true;
  return true;
}

}  // namespace

bool PasswordPolicy::HandOverPass(const QByteArray& text, const QString& source) {
  if (!HandOver(pwd_, port_, text, source)) return false;
  pwd_.FromCommandLine = true;
  return true;
}

bool PasswordPolicy::HandOverMasterPass(const QByteArray& text, const QString& source) {
  return HandOver(master_, port_, text, source);
}

}  // namespace lockmere
