// Hands a file to the application the desktop associates with its type, and
// tracks the process started for it.
#pragma once

#include <QString>
#include <memory>

namespace lockmere {

// A started application.
class AppProcess {
 public:
  virtual ~AppProcess() = default;
  // False once the process has been seen to end.
  virtual bool Running() = 0;
  // Milliseconds from the start to the end of the process (or to now while
  // it runs).
  virtual qint64 LifetimeMs() = 0;
  // The application's name as the desktop shows it; empty when unknown.
  virtual QString Name() const { return {}; }
  // For a process that ended at once after handing its document over: the
  // processes of the same program that were already running when it
  // started, watched as one. Null when none can be found.
  virtual std::unique_ptr<AppProcess> EarlierInstances() { return nullptr; }
};

class AppLauncher {
 public:
  virtual ~AppLauncher() = default;
  // verb is "open" or "print"; dir is the working directory. Returns the
  // started process, or null when no application could be started.
  virtual std::unique_ptr<AppProcess> Launch(const QString& path, const QString& dir,
                                             const QString& verb) = 0;
};

}  // namespace lockmere
