#include "shell/command_line.h"

#include <QDir>
#include <QFileInfo>

#include "engine/secure_memory.h"
#include "engine/temp_output.h"
#include "platform/paths.h"
#include "processing/list_names.h"
#include "shell/name_pattern.h"
#include "shell/password_file_switch.h"

namespace lockmere {
namespace {

// Hands the text after a switch to `take`, and zeroes the copies made on the
// way before their memory is released.
template <class Take>
void HandOverSecret(const QString& argument, qsizetype skip, Take take) {
  QString tail = argument.mid(skip);
  QByteArray text = tail.toUtf8();
  take(text);
  SecureZero(text.data(), static_cast<std::size_t>(text.size()));
  SecureZero(tail.data(), static_cast<std::size_t>(tail.size()) * sizeof(QChar));
}

}  // namespace

CommandLine::CommandLine(RunContext context, OpenFiles& openFiles)
    : c_(std::move(context)), openFiles_(openFiles) {}

QString CommandLine::ResolveFileName(const QString& argument, bool* ok) {
  *ok = true;
  const QFileInfo info(argument);
  const QString dir = info.absolutePath();
  if (!QDir::setCurrent(dir)) {
    *ok = false;
    return argument;
  }
  const QString name = info.fileName();
  // A name without "*" or "?" is that entry and no other, whatever other
  // characters it holds.
  if (!HasWildcards(name)) return MakePath(dir, name);
  // A pattern is looked up in the directory; the first match in name order
  // is taken, as it is stored on disk. Names whose bytes are not UTF-8 (they
  // come back with replacement characters) and the program's own temporary
  // files never match.
  const QStringList entries =
      QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& entry : entries) {
    if (entry.contains(QChar::ReplacementCharacter)) continue;
    if (IsTempOutputName(QFile::encodeName(entry).toStdString())) continue;
    if (MatchesPattern(name, entry)) return MakePath(dir, entry);
  }
  return MakePath(dir, name);
}

bool CommandLine::Encrypt(const QString& name, const QString& full) {
  if (c_.prompts.PromptToEncrypt(name) != prOk) return false;
  // The person asked for the password to be kept in the database: without
  // the master password it cannot be, and the file must not end up under a
  // password that only their memory holds.
  if (c_.state.SavePwdForList && !c_.table.EnsureMasterPwd()) {
    c_.port.ShowMessage(QStringLiteral("The password of %1 cannot be stored in the database "
                                       "without the master password; the file was left as it is.")
                            .arg(full),
                        MessageType::Error, mbOK);
    return false;
  }
  const bool done = c_.ops.EncrFile(name, c_.options.EncryptMethod());
  if (c_.state.SavePwdForList) c_.table.StorePwd(full);
  return done;
}

bool CommandLine::Decrypt(QString name, QString full, const QString& verb) {
  const QString onDisk = name;
  if (!c_.options.ShowCry) {
    name.chop(4);
    full.chop(4);
  }
  // The database knows the plain file's path, whatever the list shows.
  const QString plainPath = c_.options.ShowCry ? full.left(full.size() - 4) : full;
  HeldPassword held(c_.pwd);
  const bool retrieved = c_.table.MasterPass.Store && c_.table.RetrievePwd(plainPath);
  if (!retrieved && c_.prompts.PromptToDecrypt(name) != prOk) return false;
  if (c_.table.MasterPass.PasswordSet) c_.port.SetToolEnabled(ToolButton::MasterPwdExpire, true);
  if (c_.pwd.PasswordSet) c_.port.SetToolEnabled(ToolButton::PwdExpire, true);

  const bool handOver = verb == QLatin1String("/open") || verb == QLatin1String("/print");
  c_.ops.SetRecordDecrypted(handOver);
  const bool done = c_.ops.DecrFile(name, onDisk);
  if (retrieved) {
    c_.table.ForgetRetrievedPwd(plainPath, c_.ops.LastResult());
    held.Restore();
  }
  if (handOver) openFiles_.ProcessDecrCmd(verb.mid(1), full);
  c_.ops.SetRecordDecrypted(false);
  return done;
}

CommandLine::Outcome CommandLine::ProcessParameters(const QStringList& arguments) {
  Outcome outcome;
  if (arguments.isEmpty()) return outcome;
  QString verb;
  const int savedMethod = c_.options.Method;
  const bool savedStore = c_.table.MasterPass.Store;
  // The open-files poll keeps away while the command line works, prompts included.
  // Relative names are relative to the directory the program was started in,
  // not to the directory of the file before them.
  const QDir startDir = QDir::current();
  const bool wasInPrompt = c_.state.InPrompt;
  const bool wasListRun = c_.state.ListRun;
  c_.state.InPrompt = true;
  // Busy for the whole run: between files the message loop runs (database
  // reads), and no second run may start there.
  c_.state.ListRun = true;
  ProgramOptions& options = c_.options;

  for (const QString& argument : arguments) {
    QString lower = argument.toLower();
    // The lower-case copy may hold a password: zeroed when this step ends.
    struct Zero {
      QString& s;
      ~Zero() { SecureZero(s.data(), static_cast<std::size_t>(s.size()) * sizeof(QChar)); }
    } zeroLower{lower};
    if (lower == QLatin1String("/open") || lower == QLatin1String("/print") ||
        lower == QLatin1String("/encrypt") || lower == QLatin1String("/decrypt")) {
      verb = lower;
    } else if (lower == QLatin1String("/des") || lower == QLatin1String("/idea") ||
               lower == QLatin1String("/3xdes")) {
      const QChar second = lower.at(1);
      options.Method = second == QLatin1Char('3')   ? TripleDes
                       : second == QLatin1Char('d') ? Des
                                                    : Idea;
    } else if (lower.startsWith(QLatin1String("/pass:"))) {
      HandOverSecret(argument, 6, [&](const QByteArray& text) { c_.policy.HandOverPass(text); });
    } else if (lower.startsWith(QLatin1String("/masterpass:"))) {
      HandOverSecret(argument, 12,
                     [&](const QByteArray& text) { c_.policy.HandOverMasterPass(text); });
      c_.table.MasterPass.Store = true;
    } else if (PasswordFileSwitch::Matches(lower)) {
      // A password file that cannot be used ends the run: the files after it
      // were meant for that password.
      if (!PasswordFileSwitch::Apply(argument, c_)) {
        outcome.aborted = true;
        break;
      }
    } else if (lower == QLatin1String("/usekeyfile")) {
      c_.table.MasterPass.Store = true;
      c_.state.SavePwdForList = true;
    } else {
      ++outcome.files;
      bool ok = true;
      const QString resolved = ResolveFileName(startDir.absoluteFilePath(argument), &ok);
      if (!ok) {
        c_.port.ShowMessage(QStringLiteral("Cannot open the directory of %1 .").arg(argument),
                            MessageType::Error, mbOK);
        outcome.aborted = true;
        break;
      }
      c_.work.WorkDir = DirectoryPart(resolved);
      const QString name = NamePart(resolved);
      c_.work.SelectedNames = QStringList{name};
      const QString full = MakePath(c_.work.WorkDir, name);
      const bool done = HasCryExtension(name) ? Decrypt(name, full, verb) : Encrypt(name, full);
      if (done) ++outcome.succeeded;
      // The Stop command, or "All" on a wrong password, ends the run.
      if (c_.state.StopRequested) {
        outcome.stopped = true;
        break;
      }
    }
  }
  c_.state.StopRequested = false;
  // Each file's directory became the current one; the program goes back to
  // where it was (in the window: the directory the lists show).
  QDir::setCurrent(startDir.absolutePath());

  // The switches never reach the stored settings, also after an early end.
  options.Method = savedMethod;
  c_.table.MasterPass.Store = savedStore;
  c_.state.InPrompt = wasInPrompt;
  c_.state.ListRun = wasListRun;
  outcome.mayClose = !outcome.aborted && openFiles_.Count() == 0;
  return outcome;
}

}  // namespace lockmere
