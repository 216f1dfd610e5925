// Keeps the file lists in line with the shown directory while nothing runs:
// files that other programs create, change or remove there appear, change or
// vanish by themselves.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace lockmere {

class FileLists;
class TKV_PrgState;

class DirectoryWatcher : public QObject {
  Q_OBJECT

 public:
  DirectoryWatcher(FileLists& lists, const TKV_PrgState& state, QObject* parent = nullptr);

  // Watches `dir` from now on, in place of the directory watched before.
  void Watch(const QString& dir);
  QString Watched() const;

  // How long changes are gathered before the lists follow them, and how
  // often a busy program is asked again.
  static constexpr int kSettleMs = 200;
  static constexpr int kBusyRetryMs = 500;

 private:
  void Changed();
  void Settled();

  FileLists& lists_;
  const TKV_PrgState& state_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace lockmere
