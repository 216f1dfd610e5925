// The logic of the two file password dialogs, "Encryption procedure" and
// "Decryption procedure": whether to show them, what they show, how a Submit
// is validated and what an accepted password changes.
#pragma once

#include <QString>
#include <QStringList>

#include "engine/crypt_unit.h"
#include "passwords/master_pass.h"
#include "passwords/password_policy.h"
#include "platform/program_options.h"
#include "platform/user_port.h"

namespace lockmere {

// What the prompts see of the current run; the fields belong to the working
// set and the program state.
struct RunView {
  const QString* workDir;
  const QStringList* selectedNames;
  bool* savePwdForList;
};

class PasswordPrompts {
 public:
  PasswordPrompts(TKV_Pwd& pwd, const TKV_MasterPass& master, const ProgramOptions& options,
                  PasswordPolicy& policy, RunView run, UserPort& port);

  // Name is the plain file's name in the working directory. Returns a PromptResult.
  int PromptToEncrypt(const QString& name);
  // Name is the encrypted file's name as the list shows it.
  int PromptToDecrypt(const QString& name);

  SubmitOutcome EncryptSubmit_ButtonClick(const PasswordEntry& entry);
  SubmitOutcome DecryptSubmit_ButtonClick(const PasswordEntry& entry);

  // The list runs show "Cancel All" while they go on.
  void SetCancelAllVisible(bool visible) { cancelAllVisible_ = visible; }

  // The label suffix and the longest password the encryption prompt accepts
  // for a method.
  static QString LengthSuffix(const QString& methodName);
  static int MaxEncryptLength(int method);

 private:
  FilePromptSetup Setup(bool encrypting, const QString& name) const;
  void TakePassword(const PasswordEntry& entry);

  TKV_Pwd& pwd_;
  const TKV_MasterPass& master_;
  const ProgramOptions& options_;
  PasswordPolicy& policy_;
  RunView run_;
  UserPort& port_;
  bool cancelAllVisible_ = false;
};

}  // namespace lockmere
