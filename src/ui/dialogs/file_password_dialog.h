// The two file password dialogs, "Encryption procedure" and "Decryption
// procedure", and the behaviour every password dialog shares: the Submit round
// trip with the prompt logic, Enter in the password fields, the step to the
// verification field and the emptying of the fields.
//
// The dialogs decide nothing themselves. They show what the logic set up,
// hand each Submit to its handler and do what the handler answers; the
// handler shows any message.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/user_port.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;
class QVBoxLayout;

namespace lockmere {

class PasswordDialogBase : public QDialog {
  Q_OBJECT

 public:
  // Closing the dialog in any way empties the password fields.
  void done(int result) override;
  // Escape and closing the window: result 2.
  void reject() override;

  QLineEdit* MaskEdit1 = nullptr;
  QPushButton* Submit_Button = nullptr;

 protected:
  explicit PasswordDialogBase(QWidget* parent);

  // A password field that echoes "*"; Enter in it submits.
  QLineEdit* NewPasswordEdit(const QString& name);
  // The verification field, for the dialogs that have one.
  void SetSecondField(QLineEdit* edit) { second_ = edit; }
  // A click on `box` while it has the focus gives the focus back to MaskEdit1,
  // so the person can go on typing.
  void ReturnFocusOnClick(QCheckBox* box);
  // Empties the fields, focuses MaskEdit1 and shows the dialog modally. Calls
  // onSubmit for every Submit; *accepted (when given) receives the entry the
  // handler accepted. Returns a PromptResult: prOk only after an accepted Submit.
  int RunModal(const SubmitHandler& onSubmit, PasswordEntry* accepted);
  // Adds the states of the dialog's check boxes to an entry.
  virtual void FillEntry(PasswordEntry& entry) const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Submit(bool focusInFirst);
  void WipeFields();

  QStyle* starEcho_ = nullptr;  // owned by the dialog, shared by its fields
  QLineEdit* second_ = nullptr;
  const SubmitHandler* onSubmit_ = nullptr;
  PasswordEntry* accepted_ = nullptr;
  bool submitting_ = false;
  bool submitAccepted_ = false;
};

// What "Encryption procedure" and "Decryption procedure" have in common.
class FilePasswordDialog : public PasswordDialogBase {
  Q_OBJECT

 public:
  // Resets the dialog from `setup`, shows it modally and returns a PromptResult.
  int Run(const FilePromptSetup& setup, const SubmitHandler& onSubmit, PasswordEntry* accepted);

  QLabel* FName_Label = nullptr;
  QLabel* Method_Label = nullptr;
  QLabel* Enter_Label = nullptr;
  QCheckBox* OnePwdList_CheckBox = nullptr;
  QPushButton* Cancel_Button = nullptr;
  QPushButton* CancelAll = nullptr;

 protected:
  FilePasswordDialog(QWidget* parent, const QString& caption, const QString& intro,
                     const QString& methodCaption);

  virtual void Reset(const FilePromptSetup& setup);
  void FillEntry(PasswordEntry& entry) const override;

  // Rows of a caption and a password field, and the column of check boxes,
  // for the dialogs to add their own.
  QGridLayout* Fields() const { return fields_; }
  QVBoxLayout* CheckBoxes() const { return checkBoxes_; }

 private:
  QGridLayout* fields_ = nullptr;
  QVBoxLayout* checkBoxes_ = nullptr;
};

// "Encryption procedure": the password twice, "One password for a file list"
// and "Save password on disk".
class TEncrypt final : public FilePasswordDialog {
  Q_OBJECT

 public:
  explicit TEncrypt(QWidget* parent = nullptr);

  QLineEdit* MaskEdit2 = nullptr;
  QCheckBox* SavePwd_CheckBox = nullptr;

 protected:
  void Reset(const FilePromptSetup& setup) override;
  void FillEntry(PasswordEntry& entry) const override;
};

// "Decryption procedure": the password once and "One password for a file list".
class TDecrypt final : public FilePasswordDialog {
  Q_OBJECT

 public:
  explicit TDecrypt(QWidget* parent = nullptr);
};

}  // namespace lockmere
