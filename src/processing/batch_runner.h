// Runs the encrypt and decrypt commands over the selection of a list, a whole
// directory or a directory tree, with the busy guard and the Stop command.
#pragma once

#include <functional>

#include "passwords/password_policy.h"
#include "passwords/password_prompts.h"
#include "passwords/pwd_table.h"
#include "platform/program_options.h"
#include "platform/user_port.h"
#include "processing/dir_cryptor.h"
#include "processing/file_lists.h"
#include "processing/file_operations.h"
#include "processing/prg_state.h"
#include "processing/progress_display.h"

namespace lockmere {

// Everything a run works with; owned by the program.
struct RunContext {
  TKV_Pwd& pwd;
  TKV_PwdTable& table;
  TKV_PrgState& state;
  TKV_DirCryptor& work;
  ProgramOptions& options;
  PasswordPolicy& policy;
  PasswordPrompts& prompts;
  FileOperations& ops;
  ProgressDisplay& progress;
  FileLists& lists;
  UserPort& port;
  // Lets the message loop run (timers, the Stop button) at the walk's steps.
  std::function<void()> pump;
};

class BatchRunner {
 public:
  explicit BatchRunner(RunContext context) : c_(std::move(context)) {}

  // The commands of the window: turned away while something runs.
  void EncrFileList();
  void DecrFileList();
  void ProcessFileList(bool decrypt);
  // "Encrypt All" / "Decrypt All" on the shown directory.
  void DoForAll(bool decrypt);
  void ProcessDirectory(bool decrypt, bool recurse);
  // "Stop current process!"
  void StopProcess_ButtonClick();

 private:
  // The prompt of one file; PromptResult.
  int Prompt(bool decrypt, const QString& name);
  void UpdateExpireButtons();
  void Pump() {
    if (c_.pump) c_.pump();
  }

  RunContext c_;
};

}  // namespace lockmere
