// The user-interface port of the window: message boxes, the password and
// delete dialogs, the status line, the progress display and the tool buttons.
#pragma once

#include "platform/user_port.h"

namespace lockmere {

class TMainWin;
class TEncrypt;
class TDecrypt;
class TMasterPwd_Form;
class TDelDialog;

class WidgetPort : public UserPort {
 public:
  explicit WidgetPort(TMainWin& window) : window_(window) {}

  // The dialogs are created after the main window and handed over here.
  void SetDialogs(TEncrypt* encrypt, TDecrypt* decrypt, TMasterPwd_Form* master, TDelDialog* del) {
    encrypt_ = encrypt;
    decrypt_ = decrypt;
    master_ = master;
    delete_ = del;
  }
  // Once the program has been asked to end, dialogs close at once as cancelled.
  void SetClosing(bool closing) { closing_ = closing; }

  MessageResult ShowMessage(const QString& text, MessageType type, unsigned buttons) override;
  int ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                     PasswordEntry* accepted) override;
  int ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) override;
  DeleteChoice ConfirmDelete(const QString& path) override;
  void SetStatusText(const QString& text) override;
  void SetToolEnabled(ToolButton button, bool enabled) override;
  void ShowProgressBars(bool shown) override;
  void SetProgressBars(int sourceSide, int cryptedSide) override;
  void SetStatPanel(StatPanel panel, const QString& text) override;

 private:
  TMainWin& window_;
  TEncrypt* encrypt_ = nullptr;
  TDecrypt* decrypt_ = nullptr;
  TMasterPwd_Form* master_ = nullptr;
  TDelDialog* delete_ = nullptr;
  bool closing_ = false;
};

}  // namespace lockmere
