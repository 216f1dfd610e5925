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
