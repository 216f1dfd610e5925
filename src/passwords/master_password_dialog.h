// The logic of the master password dialog ("The Master password") and the
// lifetime of the master password.
#pragma once

#include <QTimer>

#include "passwords/pwd_table.h"
#include "platform/user_port.h"

namespace lockmere {

class MasterPasswordDialog {
 public:
  // `savePwdForList` is the program state's flag that "Do not use at all" clears.
  MasterPasswordDialog(TKV_PwdTable& table, UserPort& port, bool& savePwdForList);

  // Shows the dialog and sets the master password state from its result.
  void PromptForMasterPwd();
  // Validates one Submit of the dialog.
  SubmitOutcome Submit_ButtonClick(const PasswordEntry& entry);
  // "Do not use at all": the database is off from now on.
  void NotUse_ButtonClick();
  void SetMasterPwdExpired();
  void MasterPwd_TimerTimer();

  // Once a second while a kept master password has a lifetime.
  QTimer MasterPwd_Timer;

 private:
  TKV_PwdTable& table_;
  TKV_MasterPass& master_;
  UserPort& port_;
  bool& savePwdForList_;
};

}  // namespace lockmere
