// The command line: files to encrypt or decrypt, and the switches "/open",
// "/print", "/encrypt", "/decrypt", "/des", "/idea", "/3xdes", "/pass:",
// "/masterpass:", "/passfile:", "/masterpassfile:" and "/usekeyfile". The
// window and the terminal front end share it.
#pragma once

#include <QString>
#include <QStringList>

#include "processing/batch_runner.h"
#include "shell/open_files.h"

namespace lockmere {

class CommandLine {
 public:
  CommandLine(RunContext context, OpenFiles& openFiles);

  struct Outcome {
    int files = 0;         // file arguments met
    int succeeded = 0;     // of them, encrypted or decrypted
    bool aborted = false;  // a directory could not be entered: the rest was not processed
    bool stopped = false;  // a stop was requested: the rest was not processed
    // Nothing is left open in an application: the program may close.
    bool mayClose = true;
  };

  // Works through the arguments (without the program name) from left to right.
  Outcome ProcessParameters(const QStringList& arguments);

  // The name on disk for an argument: its directory becomes the current
  // directory, and a pattern with wildcards becomes its first match. Sets
  // *ok false when the directory cannot be entered.
  QString ResolveFileName(const QString& argument, bool* ok);

 private:
  bool Encrypt(const QString& name, const QString& full);
  bool Decrypt(QString name, QString full, const QString& verb);

  RunContext c_;
  OpenFiles& openFiles_;
};

}  // namespace lockmere
