#include "passwords/password_policy.h"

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

void PasswordPolicy::HandOverPass(const QByteArray& text) {
  pwd_.SetClearPassword(text.constData(), static_cast<std::size_t>(text.size()));
  pwd_.FromCommandLine = true;
  if (text.size() > 5) pwd_.PasswordSet = true;
}

void PasswordPolicy::HandOverMasterPass(const QByteArray& text) {
  master_.SetClearPassword(text.constData(), static_cast<std::size_t>(text.size()));
  if (text.size() > 5) master_.PasswordSet = true;
}

}  // namespace lockmere
