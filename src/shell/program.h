// The program's shared objects and operations, wired together once. The
// window and the terminal front end each create one, with their own
// user-interface port and application launcher.
#pragma once

#include <QCoreApplication>
#include <memory>

#include "engine/crypt_unit.h"
#include "passwords/master_password_dialog.h"
#include "passwords/password_policy.h"
#include "passwords/password_prompts.h"
#include "passwords/pwd_table.h"
#include "platform/app_launcher.h"
#include "platform/program_options.h"
#include "platform/settings_values.h"
#include "platform/user_port.h"
#include "processing/batch_runner.h"
#include "processing/delete_command.h"
#include "processing/dir_cryptor.h"
#include "processing/file_lists.h"
#include "processing/file_operations.h"
#include "processing/prg_state.h"
#include "processing/progress_display.h"
#include "shell/command_line.h"
#include "shell/open_files.h"

namespace lockmere {

class Program {
 public:
  Program(UserPort& port, AppLauncher& launcher);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The settings file's values to and from the objects that hold them.
  void ApplySettings(const SettingsValues& values);
  void CollectSettings(SettingsValues& values) const;

  // Sets the default method (1, 3 or 4): the held file password expires.
  void SetMethod(int method);

  // Lets the message loop run: timers, the Stop button.
  static void Pump() { QCoreApplication::processEvents(); }

  UserPort& port;
  // The shared objects, in the order they are created.
  TKV_DirCryptor work;
  TKV_Pwd pwd;
  TKV_PwdTable table;
  TKV_MasterPass& master;
  TKV_PrgState state;
  ProgramOptions options;

  PasswordPolicy policy;
  MasterPasswordDialog masterDialog;
  PasswordPrompts prompts;
  ProgressDisplay progress;
  FileLists lists;
  FileOperations ops;
  BatchRunner runner;
  DeleteCommand deleter;
  OpenFiles openFiles;
  CommandLine commandLine;

 private:
  RunContext Context();
};

}  // namespace lockmere
