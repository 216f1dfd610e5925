// The terminal's side of files handed to their applications: says what
// happened to them, offers Enter to encrypt now a file that an application
// passed on to a running instance.
#pragma once

#include <QSocketNotifier>
#include <memory>

#include "cli/terminal.h"
#include "shell/open_files.h"

namespace lockmere {

class OpenFilesWait {
 public:
  OpenFilesWait(OpenFiles& files, Terminal& terminal);

 private:
  void Show(const OpenFileNotice& notice);
  void EnterPressed();

  OpenFiles& files_;
  Terminal& terminal_;
  std::unique_ptr<QSocketNotifier> enter_;
};

}  // namespace lockmere
