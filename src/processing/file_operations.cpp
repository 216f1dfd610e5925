#include "processing/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "engine/method.h"
#include "engine/wipe.h"
#include "platform/paths.h"
#include "platform/stale_outputs.h"
#include "processing/file_lists.h"
#include "processing/list_names.h"

namespace lockmere {
namespace {

std::string Native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The file's mode bits, or -1 when it does not exist.
int ModeOf(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Modes are set through a descriptor of the file itself, never through a
// symbolic link, and (when `read` is known) only while the name still holds
// the file that was read.
void SetMode(const QString& path, int mode, const FileIdentity* read = nullptr) {
  if (mode >= 0) SetModeNoFollow(DefaultFileIo(), Native(path), static_cast<mode_t>(mode), read);
}

// "Archive only": the owner may read and write the file, so the program can
// read, rewrite and remove it.
void MakeArchiveOnly(const QString& path, int mode) {
  if (mode >= 0) SetMode(path, mode | S_IRUSR | S_IWUSR);
}

int MethodOfFile(const QString& path) {
  const std::string name = ReadMethodName(Native(path));
  if (name == "IDEA") return Idea;
  if (name == "3xDES") return TripleDes;
  return Des;  // the legacy DES layouts are written again as DES
}

}  // namespace

FileOperations::FileOperations(TKV_Pwd& pwd, TKV_PrgState& state, TKV_DirCryptor& work,
                               const ProgramOptions& options, ProgressDisplay& progress,
                               UserPort& port, FileLists* lists)
    : pwd_(pwd),
      state_(state),
      work_(work),
      options_(options),
      progress_(progress),
      port_(port),
      lists_(lists) {}

void FileOperations::WipeLeftoversIn(const QString& dir) {
  if (!cleanedDirs_.insert(dir).second) return;
  WipeStaleTempOutputs(Native(dir));
}

bool FileOperations::ListsShowWorkDir() const {
  return lists_ && lists_->ShownDir() == work_.WorkDir;
}

bool FileOperations::RefuseMissingOrLink(const QString& path) {
  // A name whose bytes are not UTF-8 reaches here with replacement
  // characters: its bytes are lost, and another file could answer to it.
  if (path.contains(QChar::ReplacementCharacter)) {
    port_.ShowMessage(
        QStringLiteral("The name of file %1 is not valid UTF-8; it was left as it is.").arg(path),
        MessageType::Error, mbOK);
    return true;
  }
  struct stat st;
  if (::lstat(Native(path).c_str(), &st) != 0) {
    port_.ShowMessage(QStringLiteral("File %1 not found.").arg(path), MessageType::Error, mbOK);
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    port_.ShowMessage(QStringLiteral("File %1 is a symbolic link and was left as it is.").arg(path),
                      MessageType::Error, mbOK);
    return true;
  }
  return false;
}

bool FileOperations::ConfirmOverwrite(const QString& target, const char* listName,
                                      const QString& newerLine) {
  state_.TargetExisted = ModeOf(target) >= 0;
  if (!state_.TargetExisted) return true;
  QString question = QStringLiteral("File %1 already exist in the list of %2 files. Overwrite?")
                         .arg(target, QLatin1String(listName));
  if (!newerLine.isEmpty()) question += QLatin1Char('\n') + newerLine;
  return port_.ShowMessage(question, MessageType::Information, mbOK | mbCancel) == mrOk;
}

namespace {

// A plain file written after its encrypted copy holds edits that the
// encrypted copy lacks.
QString NewerPlainLine(const QString& plain, const QString& encrypted) {
  struct stat p, e;
  if (::lstat(Native(plain).c_str(), &p) != 0 || !S_ISREG(p.st_mode) ||
      ::stat(Native(encrypted).c_str(), &e) != 0) {
    return {};
  }
  const bool newer = p.st_mtim.tv_sec > e.st_mtim.tv_sec || (p.st_mtim.tv_sec == e.st_mtim.tv_sec &&
                                                             p.st_mtim.tv_nsec > e.st_mtim.tv_nsec);
  return newer ? QStringLiteral(
                     "The existing file %1 is newer than the encrypted file: "
                     "overwriting it loses the changes made since.")
                     .arg(plain)
               : QString();
}

}  // namespace

void FileOperations::RunEngine(ActivityFlag activity, const QString& status,
                               const std::function<CryptResult()>& run) {
  progress_.UpdateStatus(status);
  state_.Add(activity);
  progress_.StartProgressTimer();
  lastResult_ = run();
  progress_.StopProgressTimer();
  state_.Remove(activity);
  progress_.UpdateStatus(QStringLiteral("Idle."));
  port_.SetProgressBars(0, 0);
}

bool FileOperations::EncrFile(const QString& name, int method, bool replaceCrypted) {
  lastResult_ = crOpenFailed;  // until the engine has run
  const QString source = MakePath(work_.WorkDir, name);
  const QString target = MakePath(work_.WorkDir, name + QLatin1String(kCryExtension));
  const QString targetCaption = options_.ShowCry ? name + QLatin1String(kCryExtension) : name;

  if (RefuseMissingOrLink(source)) return false;
  if (replaceCrypted) {
    state_.TargetExisted = ModeOf(target) >= 0;
  } else if (!ConfirmOverwrite(target, "encrypted")) {
    return false;
  }

  WipeLeftoversIn(work_.WorkDir);
  const int mode = ModeOf(source);
  MakeArchiveOnly(source, mode);
  const int use = method ? method : options_.EncryptMethod();
  RunEngine(paEncrypting, QStringLiteral("Encrypting file %1 ...").arg(name),
            [&] { return pwd_.EncryptFile(Native(source), use, mode); });
  const FileIdentity read = pwd_.LastSource();
  if (lastResult_ != crOk) {
    // A failure leaves the source, and any target, as they were.
    SetMode(source, mode, read.known ? &read : nullptr);
    ReportEngineResult(lastResult_, name);
    return false;
  }
  const bool showsWorkDir = ListsShowWorkDir();
  if (state_.TargetExisted && showsWorkDir) {
    lists_->RemoveListItem(ListKind::Crypted, targetCaption);
  }
  const int removal = RemoveSource(source, true, &read);
  const bool removed = removal == 0;
  if (removal == kWipeNotSameFile) {
    ReportReplaced(name, true);
  } else if (!removed) {
    port_.ShowMessage(
        QStringLiteral("Unable to delete file %1 from the list of non encrypted files.").arg(name),
        MessageType::Error, mbOK);
  }
  if (showsWorkDir) lists_->UpdateFLists(name, true, !removed);
  return true;
}

bool FileOperations::DecrFile(const QString& name, const QString& onDisk) {
  lastResult_ = crOpenFailed;  // until the engine has run
  const QString encName =
      onDisk.isEmpty() ? CryptedFileName(work_.WorkDir, name, options_.ShowCry) : onDisk;
  const QString plainName = PlainNameOf(name, options_.ShowCry);
  const QString source = MakePath(work_.WorkDir, encName);
  const QString target = MakePath(work_.WorkDir, plainName);

  if (RefuseMissingOrLink(source)) return false;
  if (!ConfirmOverwrite(target, "non encrypted", NewerPlainLine(target, source))) return false;

  WipeLeftoversIn(work_.WorkDir);
  const int mode = ModeOf(source);
  const int method = MethodOfFile(source);
  MakeArchiveOnly(source, mode);
  // The engine writes the path without its last four characters: the source
  // is always the plain name and a four-character extension.
  RunEngine(paDecrypting, QStringLiteral("Decrypting file %1 ...").arg(name),
            [&] { return pwd_.DecryptFile(Native(source), mode); });
  const FileIdentity read = pwd_.LastSource();
  if (lastResult_ != crOk) {
    SetMode(source, mode, read.known ? &read : nullptr);
    // A password that the file's key check refused is not kept for the next
    // files, where it would encrypt them under a password the person was
    // just told is wrong. A password given on the command line stays: the
    // person chose it explicitly.
    if (lastResult_ == crBadPassword && pwd_.LastKeyCheckFailed() && !pwd_.FromCommandLine) {
      pwd_.ForgetPassword();
      port_.SetToolEnabled(ToolButton::PwdExpire, false);
    }
    ReportEngineResult(lastResult_, name);
    return false;
  }
  if (record_) decrypted_[target] = DecryptedWith{pwd_.Password, method};
  const bool showsWorkDir = ListsShowWorkDir();
  if (state_.TargetExisted && showsWorkDir) lists_->RemoveListItem(ListKind::Source, plainName);
  const int removal = RemoveSource(source, false, &read);
  const bool removed = removal == 0;
  if (removal == kWipeNotSameFile) {
    ReportReplaced(encName, false);
  } else if (!removed) {
    port_.ShowMessage(
        QStringLiteral("Unable to delete file %1 from the list of encrypted files.").arg(source),
        MessageType::Error, mbOK);
  }
  if (showsWorkDir) lists_->UpdateFLists(name, false, !removed);
  return true;
}

void FileOperations::ReportEngineResult(int code, const QString& name) {
  const char* text = CryptResultMessage(static_cast<CryptResult>(code));
  if (!text || (code <= -3 && code >= -8)) return;
  QString message = QString::fromLatin1(text);
  message.replace(QLatin1String("%s"), name);
  if (code == crBadPassword) {
    if (port_.ShowMessage(message, MessageType::Error, mbOK | mbAll) == mrAll) {
      state_.StopRequested = true;
    }
    return;
  }
  port_.ShowMessage(message, MessageType::Error, mbOK);
}

int FileOperations::RemoveSource(const QString& path, bool wipe, const FileIdentity* read) {
  int result;
  if (wipe) {
    progress_.UpdateStatus(QStringLiteral("Wiping out the file %1 ...").arg(path));
    result = WipeFile(Native(path), pwd_.Io(), read);
    // A file that cannot be wiped (another hard link, a failed step) is at
    // least removed from this name.
    if (result == kWipeFailed) result = UnlinkIfSame(Native(path), pwd_.Io(), read);
  } else {
    progress_.UpdateStatus(QStringLiteral("Deleting the file %1 ...").arg(path));
    SetMode(path, ModeOf(path) | S_IRUSR | S_IWUSR, read);
    result = UnlinkIfSame(Native(path), pwd_.Io(), read);
  }
  progress_.UpdateStatus(QStringLiteral("Idle."));
  return result;
}

void FileOperations::ReportReplaced(const QString& name, bool encrypting) {
  ++state_.Incomplete;
  const QString text =
      encrypting ? QStringLiteral(
                       "File %1 was replaced by another program while it was encrypted. The "
                       "new file was left as it is, not encrypted; the encrypted file holds "
                       "the version that was read.")
                 : QStringLiteral(
                       "File %1 was replaced by another program while it was decrypted. The "
                       "new file was left as it is.");
  port_.ShowMessage(text.arg(name), MessageType::Error, mbOK);
}

bool FileOperations::TakeDecryptedWith(const QString& plainPath, DecryptedWith* out) {
  auto it = decrypted_.find(plainPath);
  if (it == decrypted_.end()) return false;
  *out = std::move(it->second);
  decrypted_.erase(it);
  return true;
}

}  // namespace lockmere
