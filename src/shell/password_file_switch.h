// The switches "/passfile:PATH" and "/masterpassfile:PATH": the file password
// or the master password from the first line of PATH ("-": standard input),
// handed over as "/pass:" and "/masterpass:" hand over their text.
#pragma once

#include <unistd.h>

#include <QString>

#include "processing/batch_runner.h"

namespace lockmere {

class PasswordFileSwitch {
 public:
  // `lower` is the argument in lower case.
  static bool Matches(const QString& lower);

  // Reads the file and hands the password over. On a refusal (of the file,
  // or of a character a password cannot hold) the reason is shown and false
  // returned; no password from the file is held then.
  static bool Apply(const QString& argument, RunContext& context, int stdinFd = STDIN_FILENO);
};

}  // namespace lockmere
