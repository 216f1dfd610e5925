#include "shell/command_line.h"

#include <QDir>
#include <QFileInfo>

#include "platform/paths.h"
#include "processing/list_names.h"

namespace lockmere {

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
  // A pattern (or a plain name) is looked up in the directory; the first
  // match in name order is taken, as it is stored on disk.
  const QStringList found = QDir(dir).entryList(
      {name}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Name);
  return MakePath(dir, found.isEmpty() ? name : found.first());
}

bool CommandLine::Encrypt(const QString& name, const QString& full) {
  if (c_.prompts.PromptToEncrypt(name) != prOk) return false;
  const bool done = c_.ops.EncrFile(name, c_.options.EncryptMethod());
  if (c_.state.SavePwdForList) c_.table.StorePwd(full);
  return done;
}

bool CommandLine::Decrypt(QString name, QString full, const QString& verb) {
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
  const bool done = c_.ops.DecrFile(name);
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
    const QString lower = argument.toLower();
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
      c_.policy.HandOverPass(argument.mid(6).toUtf8());
    } else if (lower.startsWith(QLatin1String("/masterpass:"))) {
      c_.policy.HandOverMasterPass(argument.mid(12).toUtf8());
      c_.table.MasterPass.Store = true;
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

  // The switches never reach the stored settings, also after an early end.
  options.Method = savedMethod;
  c_.table.MasterPass.Store = savedStore;
  c_.state.InPrompt = wasInPrompt;
  c_.state.ListRun = wasListRun;
  outcome.mayClose = !outcome.aborted && openFiles_.Count() == 0;
  return outcome;
}

}  // namespace lockmere
