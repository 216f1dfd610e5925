/*
 * Tracks a file across looks with lstat snapshots and two clocks: when its version last changed,
 * and when it was last changed, open or locked. Callers pass a monotonic nowMs; the first look
 * after construction or Reset restarts both clocks.
 */
#include "platform/quiet_watch.h"

#include <QFile>
#include <QFileInfo>

#include "platform/open_file_check.h"

namespace lockmere {
namespace {

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Present(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

// Unlike SameVersion this also compares ctime, so a mode change alone makes signatures unequal;
// two missing files are equal.
bool FileSignature::operator==(const FileSignature& o) const {
  if (exists != o.exists) return false;
  if (!exists) return true;
  return dev == o.dev && ino == o.ino && size == o.size && Same(mtime, o.mtime) &&
         Same(ctime, o.ctime);
}

bool SameVersion(const FileSignature& a, const FileSignature& b) {
  if (a.exists != b.exists) return false;
  return !a.exists ||
         (a.dev == b.dev && a.ino == b.ino && a.size == b.size && Same(a.mtime, b.mtime));
}

FileSignature SignatureOf(const QString& path) {
  FileSignature s;
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

bool HasLockFile(const QString& path) {
  const QFileInfo info(path);
  // info.path() is "." for a bare name, so lock files are then sought in the current directory.
  const QString dir = info.path() + QLatin1Char('/');
  const QString name = info.fileName();
  return Present(dir + QStringLiteral(".~lock.") + name + QLatin1Char('#')) ||
         Present(dir + QLatin1Char('.') + name + QStringLiteral(".swp")) ||
         Present(dir + QStringLiteral(".#") + name);
}

void QuietWatch::Look(const QString& path, qint64 nowMs, bool checkUse) {
  const FileSignature now = SignatureOf(path);
  // Modes may change (the encryption itself sets them); the content may not.
  if (!looked_ || !SameVersion(now, last_)) {
    unchangedSince_ = nowMs;
    quietSince_ = nowMs;
  }
  // Use and lock files are checked only while the file exists, and they restart only the quiet
  // clock.
  if (checkUse && now.exists && (HasLockFile(path) || IsFileOpenByAnyProcess(path))) {
    quietSince_ = nowMs;
  }
  last_ = now;
  looked_ = true;
}

}  // namespace lockmere
