/*
 * Runs the encrypt and decrypt commands through the shared RunContext, over a list's selection or
 * over every file of a directory and, when asked, its subdirectories. EncrFileList, DecrFileList
 * and DoForAll start nothing while the state reports Busy. DoForAll sets paDirectoryRun, and
 * ProcessDirectory then selects each list whole and hands it to ProcessFileList. StopRequested is
 * set by StopProcess_ButtonClick and read after each file and each subdirectory, and Pump lets
 * that click be handled between the steps.
 */
#include "processing/batch_runner.h"

#include "platform/paths.h"

namespace lockmere {
namespace {
const char kWait[] = "Please wait until the process is finished.";
const char kSearching[] = "Processing search for files...";
}  // namespace

void BatchRunner::EncrFileList() {
  if (c_.state.Busy()) {
    c_.progress.UpdateStatus(QString::fromLatin1(kWait));
    return;
  }
  ProcessFileList(false);
}

void BatchRunner::DecrFileList() {
  if (c_.state.Busy()) {
    c_.progress.UpdateStatus(QString::fromLatin1(kWait));
    return;
  }
  ProcessFileList(true);
}

// Saves and restores InPrompt instead of clearing it, so a prompt raised while the flag is already
// set leaves it set for the outer one.
int BatchRunner::Prompt(bool decrypt, const QString& name) {
  // The open-files poll keeps away while a prompt waits.
  const bool was = c_.state.InPrompt;
  c_.state.InPrompt = true;
  const int r = decrypt ? c_.prompts.PromptToDecrypt(name) : c_.prompts.PromptToEncrypt(name);
  c_.state.InPrompt = was;
  return r;
}

void BatchRunner::UpdateExpireButtons() {
  if (!c_.pwd.PasswordSet) c_.port.SetToolEnabled(ToolButton::PwdExpire, false);
  if (!c_.table.MasterPass.PasswordSet) c_.port.SetToolEnabled(ToolButton::MasterPwdExpire, false);
}

void BatchRunner::ProcessFileList(bool decrypt) {
  FileListModel& list = c_.lists.List(decrypt ? ListKind::Crypted : ListKind::Source);
  // In a directory run the Stop button, the password review and the closing steps below are left
  // to DoForAll, which does them once for the whole walk.
  const bool directoryRun = c_.state.Has(paDirectoryRun);
  const bool wasListRun = c_.state.ListRun;
  c_.state.ListRun = true;
  c_.prompts.SetCancelAllVisible(true);
  if (!directoryRun) {
    c_.port.SetToolEnabled(ToolButton::Stop, true);
    c_.state.ListsRaised = false;
    c_.policy.ReviewRememberedPwds(true);
  }
  CollectSelection(c_.work, list, list.Selection(), c_.lists.ShownDir());
  if (directoryRun) list.Selection().clearSelection();

  // Iterates over a copy, so changes made to SelectedNames while a file is processed do not
  // disturb the loop.
  for (const QString& name : QStringList(c_.work.SelectedNames)) {
    QString plainPath;
    bool retrieved = false;
    HeldPassword held(c_.pwd);
    if (decrypt) {
      plainPath = MakePath(c_.work.WorkDir, name);
      // With ShowCry the caption carries four more characters than the plain name; dropping them
      // gives the same key StorePwd received at encryption, the work directory plus the plain
      // name.
      if (c_.options.ShowCry) plainPath.chop(4);
      retrieved = c_.table.RetrievePwd(plainPath);
    }
    if (!retrieved) {
      const int r = Prompt(decrypt, name);
      // Cancel skips only this file; Cancel All ends the list and, in a directory run, also sets
      // StopRequested so that ProcessDirectory enters no further subdirectory.
      if (r == prCancel) continue;
      if (r == prCancelAll) {
        if (directoryRun) c_.state.StopRequested = true;
        break;
      }
    }
    if (!decrypt && c_.state.SavePwdForList) {
      c_.table.StorePwd(MakePath(c_.work.WorkDir, name));
    }
    if (!c_.state.ListsRaised) c_.progress.RaiseLists();
    if (decrypt) {
      c_.ops.DecrFile(name);
      if (retrieved) {
        // It leaves the database once it proved right or wrong, and leaves
        // the engine at once.
        c_.table.ForgetRetrievedPwd(plainPath, c_.ops.LastResult());
        held.Restore();
      }
    } else {
      c_.ops.EncrFile(name);
    }
    if (c_.state.StopRequested) break;
  }

  // Inside a directory run StopRequested must outlive this list so the walk stops; DoForAll clears
  // it at the end.
  if (c_.state.StopRequested && !directoryRun) c_.state.StopRequested = false;
  if (!directoryRun) c_.policy.ReviewRememberedPwds(false);
  c_.prompts.SetCancelAllVisible(false);
  c_.state.ListRun = wasListRun;
  if (directoryRun) return;
  if (c_.state.ListsRaised) c_.progress.DropLists();
  c_.port.SetToolEnabled(ToolButton::Stop, false);
  UpdateExpireButtons();
}

void BatchRunner::DoForAll(bool decrypt) {
  if (c_.state.Busy()) {
    c_.progress.UpdateStatus(QString::fromLatin1(kWait));
    return;
  }
  const MessageResult answer =
      c_.port.ShowMessage(QStringLiteral("Recurse subdirectories?"), MessageType::Confirmation,
                          mbYes | mbNo | mbCancel);
  // Cancel, or any answer other than Yes or No, starts nothing; Yes makes the walk enter
  // subdirectories.
  if (answer != mrYes && answer != mrNo) return;
  const bool recurse = answer == mrYes;

  c_.state.Add(paDirectoryRun);
  c_.policy.ReviewRememberedPwds(true);
  c_.prompts.SetCancelAllVisible(true);
  c_.progress.UpdateStatus(QString::fromLatin1(kSearching));
  // Rereads the shown directory now that paDirectoryRun is set, so the lists can be filled without
  // details as FileLists::AddingBare decides.
  c_.lists.ShowDirectory(c_.lists.ShownDir());
  c_.port.SetToolEnabled(ToolButton::Directories, false);
  c_.port.SetToolEnabled(ToolButton::Stop, true);

  ProcessDirectory(decrypt, recurse);

  c_.policy.ReviewRememberedPwds(false);
  c_.state.StopRequested = false;
  c_.state.Remove(paDirectoryRun);
  c_.prompts.SetCancelAllVisible(false);
  c_.progress.UpdateStatus(QStringLiteral("Idle."));
  c_.port.SetToolEnabled(ToolButton::Directories, true);
  if (c_.state.ListsRaised) c_.progress.DropLists();
  c_.port.SetToolEnabled(ToolButton::Stop, false);
  UpdateExpireButtons();
  // Items added bare during the run get their details now.
  if (c_.pwd.OnePerList || c_.pwd.OnePerSession || !c_.state.DetailsFilled) c_.lists.ReadFLists();
}

void BatchRunner::ProcessDirectory(bool decrypt, bool recurse) {
  if (c_.state.StopRequested) return;
  FileListModel& list = c_.lists.List(decrypt ? ListKind::Crypted : ListKind::Source);
  // Selects every row so that ProcessFileList takes the whole directory; ProcessFileList clears
  // this selection again in a directory run.
  list.Selection().select(
      QItemSelection(list.index(0, 0), list.index(list.rowCount() - 1, list.columnCount() - 1)),
      QItemSelectionModel::Select);
  ProcessFileList(decrypt);
  if (!recurse) return;

  const QStringList subdirectories = c_.lists.Subdirectories();
  for (const QString& sub : subdirectories) {
    // Read anew on each pass because ShowDirectory changes the shown directory; after a
    // subdirectory the walk returns here before the next one.
    const QString here = c_.lists.ShownDir();
    Pump();
    const bool entered = c_.lists.ShowDirectory(MakePath(here, sub));
    Pump();
    // A subdirectory that cannot be entered is skipped, and the shown directory stays as it was.
    if (entered) {
      ProcessDirectory(decrypt, recurse);
      Pump();
      c_.lists.ShowDirectory(here);
      Pump();
    }
    if (c_.state.StopRequested) break;
    c_.progress.UpdateStatus(QString::fromLatin1(kSearching));
  }
}

void BatchRunner::StopProcess_ButtonClick() {
  // Only a running encryption or decryption asks for confirmation, with the progress timer paused;
  // otherwise Stop is set without a question.
  if (c_.state.Has(paEncrypting) || c_.state.Has(paDecrypting)) {
    // The time the question stands open is not the file's.
    c_.progress.PauseProgressTimer();
    const MessageResult answer =
        c_.port.ShowMessage(QStringLiteral("Do you really want to cancel the process?"),
                            MessageType::Confirmation, mbOK | mbCancel);
    c_.progress.ResumeProgressTimer();
    if (answer != mrOk) return;
    c_.progress.UpdateStatus(QString::fromLatin1(kWait));
  }
  c_.state.StopRequested = true;
}

}  // namespace lockmere
