/*
 * Builds the master password dialog on PasswordDialogBase, with two password fields, the second
 * registered as the verification field, and three buttons. The dialog does not judge the password
 * itself: the SubmitHandler given to Run decides each Submit. Run wraps RunModal, keeps a pointer
 * to the onNotUse handler only while the dialog runs, and passes no entry slot, so no accepted
 * entry is handed back from here.
 */
#include "ui/dialogs/master_password_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

TMasterPwd_Form::TMasterPwd_Form(QWidget* parent) : PasswordDialogBase(parent) {
  setObjectName(QStringLiteral("TMasterPwd_Form"));
  setWindowTitle(QStringLiteral("The Master password"));

  auto* upper = new QGroupBox(this);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->addWidget(new QLabel(
      QStringLiteral("Please enter the Master Password to access the database of file passwords."),
      upper));
  upperLayout->addWidget(
      new QLabel(QStringLiteral("Note: case of characters is meaningful"), upper));

  auto* fields = new QGridLayout;
  Enter_Label = new QLabel(QStringLiteral("Enter the password ( 6 - 16 symbols )"), upper);
  Enter_Label->setObjectName(QStringLiteral("Enter_Label"));
  Enter_Label->setBuddy(MaskEdit1);
  fields->addWidget(Enter_Label, 0, 0);
  fields->addWidget(MaskEdit1, 0, 1);
  auto* reenter = new QLabel(QStringLiteral("Reenter the password for verification"), upper);
  MaskEdit2 = NewPasswordEdit(QStringLiteral("MaskEdit2"));
  reenter->setBuddy(MaskEdit2);
  fields->addWidget(reenter, 1, 0);
  fields->addWidget(MaskEdit2, 1, 1);
  // Makes Submit read MaskEdit2 into entry.second and lets the handler move the focus there.
  SetSecondField(MaskEdit2);
  upperLayout->addLayout(fields);

  SubmitLater_Button = new QPushButton(QStringLiteral("Do not use now"), this);
  SubmitLater_Button->setObjectName(QStringLiteral("SubmitLater_Button"));
  // "Do not use now" only closes the dialog, with the same result as Escape.
  connect(SubmitLater_Button, &QPushButton::clicked, this, [this] { done(prCancel); });
  NotUse_Button = new QPushButton(QStringLiteral("Do not use at all"), this);
  NotUse_Button->setObjectName(QStringLiteral("NotUse_Button"));
  connect(NotUse_Button, &QPushButton::clicked, this, [this] {
    // onNotUse_ is null outside Run, and a handler that tests false is not called.
    if (onNotUse_ && *onNotUse_) (*onNotUse_)();
    // Ends the same way as "Do not use now". Only the handler's call tells the two buttons apart.
    done(prCancel);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Submit_Button);
  buttons->addWidget(SubmitLater_Button);
  buttons->addWidget(NotUse_Button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(upper);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Both fields come before the buttons in the tab order.
  setTabOrder(MaskEdit1, MaskEdit2);
  setTabOrder(MaskEdit2, Submit_Button);
  setTabOrder(Submit_Button, SubmitLater_Button);
  setTabOrder(SubmitLater_Button, NotUse_Button);
}

int TMasterPwd_Form::Run(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) {
  onNotUse_ = &onNotUse;
  // Passes nullptr, so an accepted entry is not stored anywhere by the dialog.
  const int result = RunModal(onSubmit, nullptr);
  // Cleared so that the pointer does not outlive the handler passed to this call.
  onNotUse_ = nullptr;
  return result;
}

}  // namespace lockmere
