// Watches a file over successive looks to tell when it has been left alone:
// the same version at its name, closed by every process and without an
// application's lock file beside it, continuously for a while. One look is
// not enough: an application saving a document may let go of it for a moment.
#pragma once

#include <sys/stat.h>

#include <QString>

namespace lockmere {

// Which version of a file a name holds; compared between looks.
struct FileSignature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const FileSignature& o) const;
};

// The same file with the same size and modification time; a change of its
// mode or owner alone does not make it another version.
bool SameVersion(const FileSignature& a, const FileSignature& b);

// The signature of the name itself (a symbolic link is not followed).
FileSignature SignatureOf(const QString& path);

// True when an application's lock file for the document lies beside it:
// ".~lock.NAME#" (office suites), ".NAME.swp" (vi), ".#NAME" (Emacs).
bool HasLockFile(const QString& path);

class QuietWatch {
 public:
  // One look at the file at nowMs (a monotonic clock). With checkUse, a file
  // that some process has open or that has a lock file is not quiet.
  void Look(const QString& path, qint64 nowMs, bool checkUse);
  // How long the file has been the same version, as the looks saw it.
  qint64 UnchangedMs(qint64 nowMs) const { return looked_ ? nowMs - unchangedSince_ : 0; }
  // How long it has also been closed and without a lock file.
  qint64 QuietMs(qint64 nowMs) const { return looked_ ? nowMs - quietSince_ : 0; }
  bool Exists() const { return last_.exists; }
  void Reset() { looked_ = false; }

 private:
  bool looked_ = false;
  FileSignature last_;
  qint64 unchangedSince_ = 0;
  qint64 quietSince_ = 0;
};

}  // namespace lockmere
