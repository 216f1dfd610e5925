#include "processing/directory_watcher.h"

#include "processing/file_lists.h"
#include "processing/prg_state.h"

namespace lockmere {

DirectoryWatcher::DirectoryWatcher(FileLists& lists, const TKV_PrgState& state, QObject* parent)
    : QObject(parent), lists_(lists), state_(state) {
  settle_.setSingleShot(true);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DirectoryWatcher::Changed);
  connect(&settle_, &QTimer::timeout, this, &DirectoryWatcher::Settled);
}

void DirectoryWatcher::Watch(const QString& dir) {
  if (Watched() == dir) return;
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  settle_.stop();
  if (!dir.isEmpty()) watcher_.addPath(dir);
}

QString DirectoryWatcher::Watched() const {
  const QStringList dirs = watcher_.directories();
  return dirs.isEmpty() ? QString() : dirs.first();
}

void DirectoryWatcher::Changed() {
  // A burst of changes (a copy, an unpacked archive) is followed once.
  settle_.start(kSettleMs);
}

void DirectoryWatcher::Settled() {
  // While something runs, the program changes the lists itself and works on
  // a selection taken from them: they follow the directory once it is done.
  if (state_.Busy()) {
    settle_.start(kBusyRetryMs);
    return;
  }
  if (lists_.ShownDir() != Watched()) return;
  lists_.Resync(false);
}

}  // namespace lockmere
