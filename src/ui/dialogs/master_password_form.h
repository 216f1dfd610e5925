// "The Master password": asks for the password that locks the database of
// file passwords. The master password logic validates each Submit.
#pragma once

#include "ui/dialogs/file_password_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lockmere {

class TMasterPwd_Form final : public PasswordDialogBase {
  Q_OBJECT

 public:
  explicit TMasterPwd_Form(QWidget* parent = nullptr);

  // Shows the dialog modally with empty fields. Returns prOk after a Submit
  // that onSubmit accepted; prCancel after "Do not use now", Escape or closing
  // the window, and after "Do not use at all", which calls onNotUse first.
  int Run(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse);

  QLabel* Enter_Label = nullptr;
  QLineEdit* MaskEdit2 = nullptr;
  QPushButton* SubmitLater_Button = nullptr;
  QPushButton* NotUse_Button = nullptr;

 private:
  const NotUseHandler* onNotUse_ = nullptr;
};

}  // namespace lockmere
