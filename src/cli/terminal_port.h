// The user-interface port on a terminal: messages on standard error,
// questions and passwords on the controlling terminal, and when there is no
// terminal the answer that changes nothing.
#pragma once

#include <QElapsedTimer>
#include <functional>

#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "platform/user_port.h"

namespace lockmere {

class TerminalPort : public UserPort {
 public:
  explicit TerminalPort(Terminal& terminal) : terminal_(terminal) {}

  // Without a terminal, a password given on the command line answers the
  // prompts: this returns it in clear (empty when none is held).
  std::function<SecureBytes()> heldPassword;
  // Called when a question or a password read ended without an answer
  // (Ctrl-C or the end of input).
  std::function<void()> onNoAnswer;

  MessageResult ShowMessage(const QString& text, MessageType type, unsigned buttons) override;
  int ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                     PasswordEntry* accepted) override;
  int ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) override;
  DeleteChoice ConfirmDelete(const QString& path) override;
  void SetStatusText(const QString& text) override;
  void SetToolEnabled(ToolButton, bool) override {}
  void ShowProgressBars(bool shown) override;
  void SetProgressBars(int sourceSide, int cryptedSide) override;
  void SetStatPanel(StatPanel, const QString&) override {}

 private:
  void EndProgressLine();
  int NoAnswer();

  Terminal& terminal_;
  QString activity_;  // "Encrypting file x ..." while a file is processed
  QElapsedTimer started_;
  ProgressLine progressLine_;
  bool progressShown_ = false;  // the cursor stands at the end of a progress line
};

}  // namespace lockmere
