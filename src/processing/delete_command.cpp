/*
 * Deletes the selected files of one list, asking for each until the user chooses Delete All or
 * Cancel All. An item leaves its list only when its file was removed; a failure is reported and
 * the item stays.
 */
#include "processing/delete_command.h"

#include "platform/paths.h"
#include "processing/list_names.h"

namespace lockmere {

DeleteCommand::DeleteCommand(TKV_PrgState& state, TKV_DirCryptor& work,
                             const ProgramOptions& options, FileLists& lists, FileOperations& ops,
                             ProgressDisplay& progress, UserPort& port)
    : state_(state),
      work_(work),
      options_(options),
      lists_(lists),
      ops_(ops),
      progress_(progress),
      port_(port) {}

void DeleteCommand::FileDel(ListKind kind) {
  FileListModel& list = lists_.List(kind);
  // An empty selection does nothing, not even the busy message.
  if (!list.Selection().hasSelection()) return;
  if (state_.Busy()) {
    progress_.UpdateStatus(QStringLiteral("Please wait until the process is finished."));
    return;
  }
  state_.Add(paDeleting);
  CollectSelection(work_, list, list.Selection(), lists_.ShownDir());
  bool deleteAll = false;
  port_.SetToolEnabled(ToolButton::Stop, true);

  const bool plain = kind == ListKind::Source;
  for (const QString& name : QStringList(work_.SelectedNames)) {
    // Captions of the encrypted list go through CryptedFileName with the ShowCry option to give
    // the file's name.
    const QString path = MakePath(
        work_.WorkDir, plain ? name : CryptedFileName(work_.WorkDir, name, options_.ShowCry));
    // Once Delete All is chosen, the remaining files are removed without a question.
    if (!deleteAll) {
      const DeleteChoice choice = port_.ConfirmDelete(path);
      if (choice == DeleteChoice::Skip) continue;
      if (choice == DeleteChoice::CancelAll) break;
      if (choice == DeleteChoice::DeleteAll) deleteAll = true;
    }
    if (ops_.RemoveFile(path, plain)) {
      lists_.RemoveListItem(kind, name);
    } else {
      port_.ShowMessage(QStringLiteral("Unable to delete file %1 .").arg(path), MessageType::Error,
                        mbOK);
    }
  }

  port_.SetToolEnabled(ToolButton::Stop, false);
  // Cleared so that a Stop pressed during this command does not carry over to the next run.
  state_.StopRequested = false;
  state_.Remove(paDeleting);
}

}  // namespace lockmere
