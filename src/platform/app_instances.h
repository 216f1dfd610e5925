// The running processes of a program: which processes run the same
// executable (or, for a script, the same script) as a command that was
// started, and which of them were already running before it. Used when an
// application hands a document to an instance of itself and ends at once.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/app_launcher.h"

namespace lockmere {

// What a process runs: its executable file and, for an interpreter, the
// script it was given. Files are told apart by device and inode, so links
// and different spellings of a path match.
struct ProgramIdentity {
  dev_t exeDev = 0;
  ino_t exeIno = 0;
  // The interpreter's name without its version ("python" for python3.11),
  // for an interpreter that could not be resolved to a file (a wrapper).
  QString exeFamily;
  bool hasScript = false;
  dev_t scriptDev = 0;
  ino_t scriptIno = 0;
};

// The identity of a command about to be started: program (an absolute path)
// with args. A program that begins with "#!" is a script of the interpreter
// named there; a known interpreter (sh, python, perl, ...) run on a file
// other than `document` runs that file as its script. Null when the program
// cannot be read.
std::optional<ProgramIdentity> IdentityOfCommand(const QString& program, const QStringList& args,
                                                 const QString& document);

// True when the process pid runs the program of `identity`.
bool ProcessRuns(pid_t pid, const ProgramIdentity& identity);

// A process, told apart from a later one that gets the same id by its start
// time (clock ticks after boot).
struct ProcessRef {
  pid_t pid = 0;
  unsigned long long startTime = 0;
};

// Clock ticks since boot now, on the scale of process start times.
unsigned long long TicksSinceBoot();

// The processes that run `identity` and started before `startedBy`
// (clock ticks after boot), other than `except`.
std::vector<ProcessRef> ProcessesOf(const ProgramIdentity& identity, unsigned long long startedBy,
                                    pid_t except);

// A process that has not ended (a zombie has) and is still the one of ref.
bool ProcessAlive(const ProcessRef& ref);

// Several processes watched as one: running while any of them runs.
class ProcessGroup : public AppProcess {
 public:
  ProcessGroup(std::vector<ProcessRef> members, QString name);
  bool Running() override;
  qint64 LifetimeMs() override;
  QString Name() const override { return name_; }

 private:
  std::vector<ProcessRef> members_;
  QString name_;
  qint64 startMs_;
  qint64 endMs_ = -1;
};

}  // namespace lockmere
