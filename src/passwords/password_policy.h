// When a typed file password may be reused, when held passwords are dropped,
// and the lifetime of a session password.
#pragma once

#include <QTimer>

#include "engine/crypt_unit.h"
#include "passwords/master_pass.h"
#include "platform/user_port.h"

namespace lockmere {

class PasswordPolicy {
 public:
  PasswordPolicy(TKV_Pwd& pwd, TKV_MasterPass& master, UserPort& port);

  // A prompt proceeds without showing itself when this holds. Expiry is not
  // consulted: an expired password serves until the run ends.
  bool MayReuse() const { return pwd_.PasswordSet && (pwd_.OnePerSession || pwd_.OnePerList); }
  // A typed password was accepted: restarts the session lifetime.
  void StartSessionLifetime();
  // The review at the start and at the end of every run.
  void ReviewRememberedPwds(bool atStart);
  void SetPwdExpired();
  void PwdExpire_ButtonClick() { SetPwdExpired(); }
  void PwdTimerTimer();
  // The default method was set: the held password must not serve it.
  void NotifyOfMethodChange();

  // Hand-over from the command line: "/pass:" and "/masterpass:" with the
  // text after the switch (UTF-8), letter case kept. A text with a character
  // that a password cannot hold is refused with a message, and no password
  // is held afterwards, so none that the person did not mean is used; the
  // result is then false. `source` names the switch in that message.
  bool HandOverPass(const QByteArray& text, const QString& source = QStringLiteral("/pass:"));
  bool HandOverMasterPass(const QByteArray& text,
                          const QString& source = QStringLiteral("/masterpass:"));

  // Once a second while a session password has a lifetime.
  QTimer PwdTimer;

 private:
  TKV_Pwd& pwd_;
  TKV_MasterPass& master_;
  UserPort& port_;
};

}  // namespace lockmere
