#include "shell/open_files.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "platform/open_file_check.h"
#include "platform/paths.h"
#include "processing/list_names.h"

namespace lockmere {

OpenFiles::OpenFiles(RunContext context, BatchRunner& runner, AppLauncher& launcher)
    : c_(std::move(context)), runner_(runner), launcher_(launcher) {
  NotifyOpenFiles_Timer.setInterval(200);
  QObject::connect(&NotifyOpenFiles_Timer, &QTimer::timeout, [this] { NotifyOpenFiles(); });
}

std::unique_ptr<AppProcess> OpenFiles::OpenAssociatedApp(const QString& path, const QString& dir,
                                                         const QString& verb) {
  c_.progress.UpdateStatus(QStringLiteral("Executing associated application..."));
  auto process = launcher_.Launch(path, dir, verb);
  c_.progress.UpdateStatus(QStringLiteral("Idle."));
  return process;
}

void OpenFiles::EncryptAgain(const QString& name, const DecryptedWith& with) {
  // The file goes back under its own password, whatever password is current.
  SecureBytes current = c_.pwd.Password;
  const int32_t currentLength = c_.pwd.PasswordLength;
  c_.pwd.Password = with.Password;
  c_.pwd.PasswordLength = static_cast<int32_t>(with.Password.size());
  c_.ops.EncrFile(name, with.Method);
  c_.pwd.Password = std::move(current);
  c_.pwd.PasswordLength = currentLength;
}

void OpenFiles::ReportLeftPlain(const QString& full) {
  if (!QFileInfo::exists(full)) return;
  ++c_.state.Incomplete;
  c_.port.ShowMessage(
      QStringLiteral("File %1 could not be encrypted again and was left decrypted.").arg(full),
      MessageType::Error, mbOK);
}

void OpenFiles::ProcessDecrCmd(const QString& verb, const QString& path) {
  OpFilesR& table = c_.state.OpenFiles;
  // A full table: nothing is decrypted from the lists. A file of the command
  // line is decrypted already, and goes back below.
  if (table.Count >= kOpenFileSlots && path.isEmpty()) return;
  if (path.isEmpty()) {
    c_.ops.SetRecordDecrypted(true);
    runner_.ProcessFileList(true);
  } else {
    c_.work.WorkDir = DirectoryPart(path);
    c_.work.SelectedNames = QStringList{NamePart(path)};
  }
  const QStringList entries = c_.work.SelectedNames;
  for (const QString& entry : entries) {
    const QString name = PlainNameOf(entry, c_.options.ShowCry);
    const QString full = MakePath(c_.work.WorkDir, name);
    DecryptedWith with;
    if (!c_.ops.TakeDecryptedWith(full, &with)) continue;  // skipped or failed
    if (!QFileInfo::exists(full)) continue;
    const bool full20 = table.Count >= kOpenFileSlots;
    auto process = full20 ? nullptr : OpenAssociatedApp(full, c_.work.WorkDir, verb);
    if (process) {
      CreateFileObject(full, std::move(process), std::move(with));
    } else {
      // Not handed over: the file goes back under its password at once.
      c_.progress.RaiseLists();
      EncryptAgain(name, with);
      c_.progress.DropLists();
      c_.port.ShowMessage(
          full20 ? QStringLiteral("No more than %1 files can be open in applications at once; "
                                  "file %2 was not opened.")
                       .arg(kOpenFileSlots)
                       .arg(full)
                 : QStringLiteral("Unable to shell the respective application for the file %1 .")
                       .arg(full),
          MessageType::Error, mbOK);
      ++c_.state.Incomplete;
      ReportLeftPlain(full);
    }
  }
  c_.ops.SetRecordDecrypted(false);
}

void OpenFiles::ProcessCmd(const QString& verb) {
  // A selection of its own: this command may come while a run holds the
  // shared working set, and nothing of it is recorded.
  FileListModel& list = c_.lists.List(ListKind::Source);
  TKV_DirCryptor selection;
  CollectSelection(selection, list, list.Selection(), c_.lists.ShownDir());
  for (const QString& entry : selection.SelectedNames) {
    const QString full = MakePath(selection.WorkDir, entry);
    if (!OpenAssociatedApp(full, selection.WorkDir, verb)) {
      c_.port.ShowMessage(
          QStringLiteral("Unable to shell the respective application for the file %1 .").arg(full),
          MessageType::Error, mbOK);
    }
  }
}

bool OpenFiles::CreateFileObject(const QString& path, std::unique_ptr<AppProcess> process,
                                 DecryptedWith with) {
  OpFilesR& table = c_.state.OpenFiles;
  for (OpenFileInfoR& slot : table.Files) {
    if (slot.InUse) continue;
    slot.InUse = true;
    slot.Running = true;
    slot.Process = std::move(process);
    slot.FileName = path;
    slot.Password = std::move(with.Password);
    slot.Method = with.Method;
    ++table.Count;
    break;
  }
  if (table.Count > 0) NotifyOpenFiles_Timer.start();
  return true;
}

bool OpenFiles::ReadyForEncryption(OpenFileInfoR& slot) {
  if (slot.Running && !slot.Process->Running()) slot.Running = false;
  if (slot.Running) return false;
  if (slot.Process->LifetimeMs() >= kHandOverMs) return true;
  // Handed to an instance that was already running: wait until nobody has
  // the file open and it has been left alone for a while.
  if (IsFileOpenByAnyProcess(slot.FileName)) return false;
  const qint64 quiet = MsSinceLastWrite(slot.FileName);
  return quiet < 0 || quiet >= kQuietMs;
}

void OpenFiles::NotifyOpenFiles() {
  OpFilesR& table = c_.state.OpenFiles;
  for (OpenFileInfoR& slot : table.Files) {
    if (!slot.InUse) continue;
    if (slot.Running && !slot.Process->Running()) slot.Running = false;
    // Another operation holds the working set, or waits in a prompt.
    if (slot.Running || c_.state.Busy() || c_.state.InPrompt) continue;
    if (!ReadyForEncryption(slot)) continue;
    EncryptSlot(slot);
  }
  if (table.Count == 0) NotifyOpenFiles_Timer.stop();
}

void OpenFiles::EncryptAllNow(int withinMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [this] { c_.state.StopRequested = true; });
  deadline.start(withinMs);
  for (OpenFileInfoR& slot : c_.state.OpenFiles.Files) {
    if (!slot.InUse) continue;
    if (clock.elapsed() >= withinMs) break;
    c_.state.StopRequested = false;
    if (!EncryptSlot(slot)) break;  // out of time
  }
  c_.state.StopRequested = false;
  if (c_.state.OpenFiles.Count == 0) NotifyOpenFiles_Timer.stop();
}

QStringList OpenFiles::NamesOut() const {
  QStringList names;
  for (const OpenFileInfoR& slot : c_.state.OpenFiles.Files) {
    if (slot.InUse) names << slot.FileName;
  }
  return names;
}

bool OpenFiles::EncryptSlot(OpenFileInfoR& slot) {
  OpFilesR& table = c_.state.OpenFiles;
  {
    const TKV_DirCryptor saved = c_.work;
    c_.state.Activity = paEncrypting;
    c_.work.SelectedNames.clear();
    c_.work.WorkDir = DirectoryPart(slot.FileName);
    const QString name = NamePart(slot.FileName);
    slot.InUse = false;
    --table.Count;
    // A stop asked for before this encryption began is not meant for it.
    c_.state.StopRequested = false;
    c_.progress.RaiseLists();
    EncryptAgain(name, DecryptedWith{slot.Password, slot.Method});
    c_.progress.DropLists();
    c_.state.Activity = 0;
    c_.work = saved;
    if (c_.ops.LastResult() == crAborted) {
      // Stopped: the file is still plain, so it stays recorded and is tried
      // again on a later tick rather than left decrypted for good.
      c_.state.StopRequested = false;
      slot.InUse = true;
      ++table.Count;
      return false;
    }
    slot.Process.reset();
    slot.Password.Clear();
    ReportLeftPlain(slot.FileName);
    slot.FileName.clear();
  }
  return true;
}

bool OpenFiles::FormCloseQuery() {
  if (c_.state.Busy()) return false;
  if (c_.state.OpenFiles.Count == 0) return true;
  return c_.port.ShowMessage(
             QStringLiteral(
                 "Some crypted files have been decrypted  and opened in their associated "
                 "applications. If you press 'OK' then program will exit without re-encrypting "
                 "the opened files. Press 'Cancel' button to ensure that all such files are "
                 "closed. Terminate respective applications."),
             MessageType::Information, mbOK | mbCancel) == mrOk;
}

}  // namespace lockmere
