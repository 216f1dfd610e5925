// The one way the middle layers talk to the person. The window implements it
// with dialogs, the terminal front end with the terminal, and tests with a
// scripted fake. The logic decides what is shown; the port only renders it and
// reports the person's answers.
#pragma once

#include <QString>
#include <functional>

#include "engine/secure_memory.h"

namespace lockmere {

enum class MessageType { Error, Warning, Information, Confirmation };

// Buttons of a message box; a set is an OR of these.
enum MessageButton : unsigned {
  mbOK = 1u << 0,
  mbCancel = 1u << 1,
  mbYes = 1u << 2,
  mbNo = 1u << 3,
  mbAll = 1u << 4,
  mbAbort = 1u << 5,
  mbRetry = 1u << 6,
  mbIgnore = 1u << 7,
};

// The button that closed a message box (mrNone when none could be shown).
enum MessageResult { mrNone = 0, mrOk, mrCancel, mrYes, mrNo, mrAll, mrAbort, mrRetry, mrIgnore };

// Results of the password dialogs.
enum PromptResult { prOk = 1, prCancel = 2, prCancelAll = 3 };

// What the person has typed and ticked in a password dialog when pressing Submit.
struct PasswordEntry {
  SecureBytes first;   // the password field (UTF-8)
  SecureBytes second;  // the verification field, where the dialog has one
  bool onePerList = false;
  bool savePassword = false;
  bool focusInFirst = false;  // the first field had the focus (Enter pressed there)
};

// What the dialog does after a Submit: the logic has already shown any message.
enum class SubmitOutcome { MoveFocusToSecond, StayOpen, Accept };
using SubmitHandler = std::function<SubmitOutcome(const PasswordEntry&)>;

// The file password dialogs, "Encryption procedure" and "Decryption procedure".
struct FilePromptSetup {
  bool encrypting = true;
  QString directory;  // shown shortened, joined with the name
  QString fileName;
  QString methodLabel;  // Method_Label
  QString enterLabel;   // Enter_Label
  bool onePwdListEnabled = false;
  bool onePwdListChecked = false;
  bool savePwdEnabled = false;  // encryption only
  bool savePwdChecked = false;
  bool cancelAllVisible = false;
};

// The "Do not use at all" button of the master password dialog.
using NotUseHandler = std::function<void()>;

// Controls whose enabled state the logic decides: the tool buttons, and the
// drive and directory boxes, which a directory run moves itself.
enum class ToolButton { PwdExpire, MasterPwdExpire, Stop, Directories };

// Answers of the delete confirmation "Please confirm this action".
enum class DeleteChoice { Delete, Skip, DeleteAll, CancelAll };

// The six statistics panels of the progress display.
enum class StatPanel { Elapsed, Remaining, Throughput, Estimated, Done, Size };

class UserPort {
 public:
  virtual ~UserPort() = default;

  virtual MessageResult ShowMessage(const QString& text, MessageType type, unsigned buttons) = 0;
  // Shows the dialog modally; calls onSubmit for every Submit until it answers
  // Accept; fills *accepted with the entry accepted. Returns a PromptResult.
  virtual int ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                             PasswordEntry* accepted) = 0;
  // The master password dialog: Submit as above, "Do not use now" (2),
  // "Do not use at all" (calls onNotUse, then 2).
  virtual int ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) = 0;
  // "Are you sure to delete the file" with the full path.
  virtual DeleteChoice ConfirmDelete(const QString& path) = 0;
  // One write of the status line.
  virtual void SetStatusText(const QString& text) = 0;
  virtual void SetToolEnabled(ToolButton button, bool enabled) = 0;

  // The progress display: the bars under the two lists (0 to 100), shown
  // while a run processes files, and the statistics panels.
  virtual void ShowProgressBars(bool shown) = 0;
  virtual void SetProgressBars(int sourceSide, int cryptedSide) = 0;
  virtual void SetStatPanel(StatPanel panel, const QString& text) = 0;
};

}  // namespace lockmere
