/*
 * Keeps decrypted files that were handed to their applications in the state's table of twenty
 * slots. It encrypts each again once its application has ended or the person releases it, and the
 * file has been left alone. ProcessDecrCmd decrypts, launches and records a slot through
 * CreateFileObject. A 200 ms timer calls NotifyOpenFiles, which checks each slot with
 * ReadyForEncryption and encrypts it with EncryptSlot while no other operation is busy or
 * prompting. After a re-encryption the path is kept in watched_, so a plain copy saved there again
 * is encrypted by PollWatched. UpdateTimer runs the poll only while slots or watches exist.
 */
#include "shell/open_files.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include "engine/method.h"
#include "platform/paths.h"
#include "platform/side_copies.h"
#include "processing/list_names.h"

namespace lockmere {
namespace {

// The name shown in messages: the process's own name, else "lp" when printing, else a generic
// phrase.
QString AppNameOf(const OpenFileInfoR& slot) {
  const QString name = slot.Process ? slot.Process->Name() : QString();
  if (!name.isEmpty()) return name;
  return slot.Verb == u"print" ? QStringLiteral("lp") : QStringLiteral("its application");
}

// Milliseconds since the first call, from a QElapsedTimer, so changes to the system time do not
// shorten or stretch the quiet periods measured with it.
qint64 MonotonicMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

}  // namespace

OpenFiles::OpenFiles(RunContext context, BatchRunner& runner, AppLauncher& launcher)
    : Clock(&MonotonicMs), c_(std::move(context)), runner_(runner), launcher_(launcher) {
  // 200 ms between polls of the slots and the watches.
  NotifyOpenFiles_Timer.setInterval(200);
  QObject::connect(&NotifyOpenFiles_Timer, &QTimer::timeout, [this] { NotifyOpenFiles(); });
}

std::unique_ptr<AppProcess> OpenFiles::OpenAssociatedApp(const QString& path, const QString& dir,
                                                         const QString& verb) {
  // The status line shows the launch only while Launch runs; callers treat a null result as a
  // start that failed.
  c_.progress.UpdateStatus(QStringLiteral("Executing associated application..."));
  auto process = launcher_.Launch(path, dir, verb);
  c_.progress.UpdateStatus(QStringLiteral("Idle."));
  return process;
}

bool OpenFiles::EncryptAgain(const QString& name, const DecryptedWith& with, bool replace) {
  // The file goes back under its own password, whatever password is current.
  SecureBytes current = c_.pwd.Password;
  const int32_t currentLength = c_.pwd.PasswordLength;
  c_.pwd.Password = with.Password;
  c_.pwd.PasswordLength = static_cast<int32_t>(with.Password.size());
  // replace comes from the caller: false from EncryptSlot and ProcessDecrCmd, true from
  // PollWatched.
  const bool done = c_.ops.EncrFile(name, with.Method, replace);
  c_.pwd.Password = std::move(current);
  c_.pwd.PasswordLength = currentLength;
  return done;
}

void OpenFiles::ReportLeftPlain(const QString& full) {
  // A plain file that no longer exists is not reported, since nothing was left decrypted.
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
    // Recording makes each decryption of this run available to TakeDecryptedWith below.
    c_.ops.SetRecordDecrypted(true);
    runner_.ProcessFileList(true);
  } else {
    // A command-line file becomes the only entry of the working set, so the loop handles just it.
    c_.work.WorkDir = DirectoryPart(path);
    c_.work.SelectedNames = QStringList{NamePart(path)};
  }
  const QStringList entries = c_.work.SelectedNames;
  for (const QString& entry : entries) {
    // Entries are list names; a shown ".cry" is dropped to reach the plain file.
    const QString name = PlainNameOf(entry, c_.options.ShowCry);
    const QString full = MakePath(c_.work.WorkDir, name);
    DecryptedWith with;
    // A file that was not decrypted in this run has no record and is skipped.
    if (!c_.ops.TakeDecryptedWith(full, &with)) continue;  // skipped or failed
    if (!QFileInfo::exists(full)) continue;
    // The table may have filled during this loop, or a command-line file arrived with it full;
    // then no application is started.
    const bool full20 = table.Count >= kOpenFileSlots;
    auto process = full20 ? nullptr : OpenAssociatedApp(full, c_.work.WorkDir, verb);
    if (process) {
      CreateFileObject(full, std::move(process), std::move(with), verb);
    } else {
      // Not handed over: the file goes back under its password at once.
      c_.progress.RaiseLists();
      // The result is not checked here: ReportLeftPlain below looks at the disk to see whether the
      // plain file survived.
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
      // Counted even when the encryption succeeded, since the file was not opened as asked;
      // ReportLeftPlain adds one more if the plain file remains.
      ++c_.state.Incomplete;
      ReportLeftPlain(full);
    }
  }
  // Recording ends on both paths, also when the table was full.
  c_.ops.SetRecordDecrypted(false);
}

void OpenFiles::ProcessCmd(const QString& verb) {
  // A selection of its own: this command may come while a run holds the
  // shared working set, and nothing of it is recorded.
  FileListModel& list = c_.lists.List(ListKind::Source);
  TKV_DirCryptor selection;
  CollectSelection(selection, list, list.Selection(), c_.lists.ShownDir());
  // Files are opened as they are: nothing is decrypted or recorded, and the returned process is
  // not kept.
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
                                 DecryptedWith with, const QString& verb) {
  OpFilesR& table = c_.state.OpenFiles;
  bool recorded = false;
  // The first free slot is taken; with every slot in use, nothing is recorded and false comes
  // back.
  for (OpenFileInfoR& slot : table.Files) {
    if (slot.InUse) continue;
    // The slot is reset first, so no flag, instance or quiet watch of its earlier file carries
    // over.
    slot = OpenFileInfoR{};
    slot.InUse = true;
    slot.Running = true;
    slot.Process = std::move(process);
    slot.FileName = path;
    slot.Password = std::move(with.Password);
    slot.Method = with.Method;
    slot.Verb = verb;
    // Wall-clock time, which AfterEncrypted uses to find editor backups made since the decryption.
    slot.DecryptedAtMs = QDateTime::currentMSecsSinceEpoch();
    ++table.Count;
    recorded = true;
    break;
  }
  // A name that is out again is no longer watched as encrypted.
  std::erase_if(watched_, [&](const Watched& w) { return w.path == path; });
  // Starts the poll once Count is above zero.
  UpdateTimer();
  return recorded;
}

void OpenFiles::Notify(OpenFileNotice::Kind kind, const QString& path, const QString& app,
                       const QString& text) {
  // onNotice is optional; without a handler the notice is dropped.
  if (onNotice) onNotice(OpenFileNotice{kind, path, app, text});
}

void OpenFiles::NoteHandOver(OpenFileInfoR& slot) {
  slot.HandedOver = true;
  // EarlierInstances may give null; the file then waits until the person releases it.
  slot.Instance = slot.Process->EarlierInstances();
  const QString app = AppNameOf(slot);
  if (slot.Instance) {
    Notify(OpenFileNotice::HandedToRunning, slot.FileName, app,
           QStringLiteral("%1 was handed to a running %2 and will be encrypted again when %2 ends.")
               .arg(slot.FileName, app));
  } else {
    Notify(OpenFileNotice::HandedToUnknown, slot.FileName, app,
           QStringLiteral("%1 was handed to %2, which passed it on to another program and ended. "
                          "That program cannot be followed: the file stays decrypted until you "
                          "choose to encrypt it now.")
               .arg(slot.FileName, app));
  }
}

bool OpenFiles::ReadyForEncryption(OpenFileInfoR& slot) {
  // A print job is with the print system once lp has ended.
  if (slot.Verb == u"print") return true;
  // Only a start that has ended can have handed its document on.
  if (!slot.HandOverChecked && !slot.Running) {
    slot.HandOverChecked = true;
    // A start that ended within kHandOverMs is taken as having passed the document to another
    // instance. This is checked once, on the first poll after the start ended.
    if (slot.Process->LifetimeMs() < kHandOverMs) NoteHandOver(slot);
  }
  // The instance that received the document may show and save it until it ends.
  if (slot.HandedOver && !slot.Released && (!slot.Instance || slot.Instance->Running())) {
    return false;
  }
  // Then the file must have been left alone for a while, so that a save in
  // progress is never cut. Asked for now, it need only stop changing.
  const qint64 now = Clock();
  slot.Quiet.Look(slot.FileName, now, !slot.Released);
  // A released file needs only kQuietMs without change; otherwise the quiet time as QuietWatch
  // measures it must reach kQuietMs.
  return (slot.Released ? slot.Quiet.UnchangedMs(now) : slot.Quiet.QuietMs(now)) >= kQuietMs;
}

bool OpenFiles::EncryptInPoll(const QString& path, const DecryptedWith& with, bool replace) {
  // The working set is borrowed and restored. Activity goes back to 0 rather than to an earlier
  // value, because both callers come here only when nothing is busy.
  const TKV_DirCryptor saved = c_.work;
  c_.state.Activity = paEncrypting;
  c_.work.SelectedNames.clear();
  c_.work.WorkDir = DirectoryPart(path);
  // A stop asked for before this encryption began is not meant for it.
  c_.state.StopRequested = false;
  c_.progress.RaiseLists();
  const bool done = EncryptAgain(NamePart(path), with, replace);
  c_.progress.DropLists();
  c_.state.Activity = 0;
  c_.work = saved;
  return done;
}

void OpenFiles::NotifyOpenFiles() {
  OpFilesR& table = c_.state.OpenFiles;
  for (OpenFileInfoR& slot : table.Files) {
    if (!slot.InUse) continue;
    // Running follows the process only downwards: once false it is never set true again.
    if (slot.Running && !slot.Process->Running()) slot.Running = false;
    // A running application keeps its file unless the person released it.
    if (slot.Running && !slot.Released) continue;
    if (!ReadyForEncryption(slot)) continue;
    // Another operation holds the working set, or waits in a prompt.
    if (c_.state.Busy() || c_.state.InPrompt) continue;
    EncryptSlot(slot);
  }
  // Watches are polled after the slots, so a path encrypted in this tick is already among them.
  PollWatched();
  UpdateTimer();
}

void OpenFiles::EncryptAllNow(int withinMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer deadline;
  deadline.setSingleShot(true);
  // At the deadline StopRequested is set, which the engine reads to abort the file in progress.
  QObject::connect(&deadline, &QTimer::timeout, [this] { c_.state.StopRequested = true; });
  deadline.start(withinMs);
  for (OpenFileInfoR& slot : c_.state.OpenFiles.Files) {
    if (!slot.InUse) continue;
    if (clock.elapsed() >= withinMs) break;
    // Cleared before each file, so only the deadline, not an earlier stop, aborts it.
    c_.state.StopRequested = false;
    // EncryptSlot returns false only on an aborted encryption; that slot stays recorded and the
    // loop ends.
    if (!EncryptSlot(slot)) break;  // out of time
  }
  c_.state.StopRequested = false;
  UpdateTimer();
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
  const QString path = slot.FileName;
  const QString app = AppNameOf(slot);
  const qint64 decryptedAt = slot.DecryptedAtMs;
  DecryptedWith with{slot.Password, slot.Method};
  // The plain file's signature before encryption lets AfterEncrypted tell this version from a
  // later save.
  const FileSignature before = SignatureOf(path);
  // The slot is freed while the encryption runs, with its password copied into `with`, and taken
  // back on abort.
  slot.InUse = false;
  --table.Count;
  const bool done = EncryptInPoll(path, with, false);
  if (c_.ops.LastResult() == crAborted) {
    // Stopped: the file is still plain, so it stays recorded and is tried
    // again on a later tick rather than left decrypted for good.
    c_.state.StopRequested = false;
    slot.InUse = true;
    ++table.Count;
    return false;
  }
  // Whether it succeeded or failed, the slot is cleared, which drops its password copy.
  slot = OpenFileInfoR{};
  if (done) {
    AfterEncrypted(path, with, app, decryptedAt, before);
  } else {
    ReportLeftPlain(path);
  }
  return true;
}

void OpenFiles::AfterEncrypted(const QString& path, const DecryptedWith& with, const QString& app,
                               qint64 decryptedAtMs, const FileSignature& encryptedVersion) {
  RemoveThumbnails(path);
  // A plain backup that an editor made since the decryption is announced once; WipeSideCopy can
  // later remove it.
  const QString backup = EditorBackupSince(path, decryptedAtMs);
  if (!backup.isEmpty() && !sideCopies_.contains(backup)) {
    sideCopies_ << backup;
    Notify(OpenFileNotice::BackupLeft, backup, app,
           QStringLiteral("%1 is a plain backup copy of %2 that an editor left beside it.")
               .arg(backup, path));
  }
  std::erase_if(watched_, [&](const Watched& w) { return w.path == path; });
  Watched w;
  w.path = path;
  // The watch is tied to this ".cry" file's device and inode; without a ".cry" file no watch is
  // kept.
  w.encrypted = SignatureOf(path + QLatin1String(kCryExtension));
  w.Password = with.Password;
  w.Method = with.Method;
  w.app = app;
  w.decryptedAtMs = decryptedAtMs;
  // The version just encrypted, if it could not be removed, is not new.
  const FileSignature left = SignatureOf(path);
  // ignore holds the plain version just encrypted, if it still exists, so PollWatched does not
  // take it for a new save.
  if (left.exists && SameVersion(left, encryptedVersion)) w.ignore = left;
  if (w.encrypted.exists) watched_.push_back(std::move(w));
}

void OpenFiles::PollWatched() {
  const qint64 now = Clock();
  // i advances only when the watch stays; an erase moves the next watch into place. AfterEncrypted
  // also erases this one and appends its successor at the end.
  for (size_t i = 0; i < watched_.size();) {
    Watched& w = watched_[i];
    const FileSignature plain = SignatureOf(w.path);
    // With no plain file, or only the version already encrypted, the quiet watch starts over.
    if (!plain.exists || (w.ignore.exists && SameVersion(plain, w.ignore))) {
      w.quiet.Reset();
      ++i;
      continue;
    }
    // The ".cry" file was decrypted, removed or replaced since: the plain
    // file there now is none of this watch's business.
    const FileSignature cry = SignatureOf(w.path + QLatin1String(kCryExtension));
    if (!cry.exists || cry.dev != w.encrypted.dev || cry.ino != w.encrypted.ino) {
      watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    w.quiet.Look(w.path, now, true);
    // A new plain save waits for kQuietMs of quiet and until no other operation or prompt is under
    // way.
    if (w.quiet.QuietMs(now) < kQuietMs || c_.state.Busy() || c_.state.InPrompt) {
      ++i;
      continue;
    }
    const QString path = w.path;
    const QString app = w.app;
    const qint64 decryptedAt = w.decryptedAtMs;
    const DecryptedWith with{w.Password, w.Method};
    const bool done = EncryptInPoll(path, with, true);
    // Stopped: the watch is kept and tried again on a later tick.
    if (c_.ops.LastResult() == crAborted) {
      c_.state.StopRequested = false;
      ++i;
      continue;
    }
    // Failed: reported and no longer watched.
    if (!done) {
      ReportLeftPlain(path);
      watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    Notify(
        OpenFileNotice::SavedAgain, path, app,
        QStringLiteral("%1 was saved again in plain text and has been encrypted again.").arg(path));
    // AfterEncrypted replaces this watch with a fresh one at the end.
    AfterEncrypted(path, with, app, decryptedAt, plain);
  }
}

void OpenFiles::UpdateTimer() {
  if (c_.state.OpenFiles.Count > 0 || !watched_.empty()) {
    if (!NotifyOpenFiles_Timer.isActive()) NotifyOpenFiles_Timer.start();
  } else {
    NotifyOpenFiles_Timer.stop();
  }
}

// One entry per slot in use. The state text is chosen in this order: released, still running, held
// by a known instance, passed on to an unknown program, waiting for quiet.
std::vector<OutFile> OpenFiles::FilesOut() const {
  std::vector<OutFile> out;
  for (const OpenFileInfoR& slot : c_.state.OpenFiles.Files) {
    if (!slot.InUse) continue;
    OutFile f;
    f.path = slot.FileName;
    f.app = AppNameOf(slot);
    f.handedOver = slot.HandedOver;
    if (slot.Released) {
      f.state = QStringLiteral("encrypted as soon as it stops changing");
    } else if (slot.Running) {
      f.state = slot.Verb == u"print" ? QStringLiteral("being printed")
                                      : QStringLiteral("open in %1").arg(f.app);
    } else if (slot.HandedOver && slot.Instance) {
      f.state = QStringLiteral("open in the running %1 until it ends").arg(f.app);
    } else if (slot.HandedOver) {
      f.state = QStringLiteral("passed on by %1; waiting for \"Encrypt now\"").arg(f.app);
    } else {
      f.state = QStringLiteral("encrypted once it is left alone");
    }
    out.push_back(f);
  }
  return out;
}

// Only marks the slot: the next polls encrypt it once it stops changing, even while its
// application runs. A path not in the table gives false.
bool OpenFiles::EncryptNow(const QString& path) {
  for (OpenFileInfoR& slot : c_.state.OpenFiles.Files) {
    if (!slot.InUse || slot.FileName != path) continue;
    slot.Released = true;
    return true;
  }
  return false;
}

bool OpenFiles::WipeSideCopy(const QString& path) {
  // Only copies noticed by AfterEncrypted can be wiped; a copy already gone counts as wiped and is
  // forgotten.
  if (!sideCopies_.contains(path)) return false;
  const bool gone = !QFileInfo::exists(path) || c_.ops.RemoveFile(path, true);
  if (gone) sideCopies_.removeAll(path);
  return gone;
}

bool OpenFiles::FormCloseQuery() {
  // No closing while an operation or run is busy; with nothing open the program closes without
  // asking, otherwise only on OK.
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
