// The Delete command on either list: plain files are always wiped,
// encrypted files deleted plainly.
#pragma once

#include "platform/program_options.h"
#include "platform/user_port.h"
#include "processing/dir_cryptor.h"
#include "processing/file_lists.h"
#include "processing/file_operations.h"
#include "processing/prg_state.h"
#include "processing/progress_display.h"

namespace lockmere {

class DeleteCommand {
 public:
  DeleteCommand(TKV_PrgState& state, TKV_DirCryptor& work, const ProgramOptions& options,
                FileLists& lists, FileOperations& ops, ProgressDisplay& progress, UserPort& port);

  void FileDel(ListKind kind);

 private:
  TKV_PrgState& state_;
  TKV_DirCryptor& work_;
  const ProgramOptions& options_;
  FileLists& lists_;
  FileOperations& ops_;
  ProgressDisplay& progress_;
  UserPort& port_;
};

}  // namespace lockmere
