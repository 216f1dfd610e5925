/*
 * Holds the behaviour shared by the password dialogs and the two file dialogs built on it.
 * PasswordDialogBase owns the first password field and Submit. RunModal keeps the caller's handler
 * and result slot only while exec() runs. Each Submit, whether from the button or from Enter in a
 * field, reads the fields into a PasswordEntry, lets subclasses add check-box states through
 * FillEntry, and then does what the handler's SubmitOutcome says. Every close goes through done(),
 * which empties the fields. FilePasswordDialog adds the path, the method and the check boxes, and
 * is reset from a FilePromptSetup before each run. TEncrypt adds a verification field and a save
 * box.
 */
#include "ui/dialogs/file_password_dialog.h"

#include <QByteArray>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

#include "platform/paths.h"

namespace lockmere {
namespace {

// The directory in FName_Label is shortened at its start to about this many
// average characters, so that a deep directory does not widen the dialog.
constexpr int kDirectoryChars = 40;
// The whole path shown is at most about this many average characters wide.
constexpr int kPathChars = 60;

// Password fields echo "*" whatever the desktop style would draw, and never
// show the last typed character.
class StarEchoStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // The character is returned as its int code, which is how this style hint is answered.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    // A delay of 0 masks each character at once instead of briefly showing it.
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The text of a password field as UTF-8, without leaving a plain copy behind.
SecureBytes ReadSecret(const QLineEdit* edit) {
  // The UTF-8 bytes are copied into SecureBytes, and then this temporary array is zeroed before it
  // is freed.
  QByteArray utf8 = edit->text().toUtf8();
  SecureBytes secret(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  SecureZero(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}

// Links each widget to the next. For example, {A, B, C} sets A→B and B→C. A list of one widget
// sets nothing.
void SetTabChain(std::initializer_list<QWidget*> chain) {
  QWidget* previous = nullptr;
  for (QWidget* widget : chain) {
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace

// PasswordDialogBase

PasswordDialogBase::PasswordDialogBase(QWidget* parent) : QDialog(parent) {
  starEcho_ = new StarEchoStyle;
  // The style is created without a parent and then given to the dialog, so it is deleted with the
  // dialog. Each field only uses it.
  starEcho_->setParent(this);
  // Made in the base constructor, after starEcho_ exists, so that derived constructors can place
  // MaskEdit1 in their own layouts.
  MaskEdit1 = NewPasswordEdit(QStringLiteral("MaskEdit1"));
  Submit_Button = new QPushButton(QStringLiteral("Submit"), this);
  Submit_Button->setObjectName(QStringLiteral("Submit_Button"));
  Submit_Button->setDefault(true);
  // A click on the button passes focusInFirst as false. Only Enter in MaskEdit1 passes true.
  connect(Submit_Button, &QPushButton::clicked, this, [this] { Submit(false); });
}

QLineEdit* PasswordDialogBase::NewPasswordEdit(const QString& name) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyle(starEcho_);
  // The dialog filters the field's events, which is how eventFilter sees Enter pressed in it.
  edit->installEventFilter(this);
  return edit;
}

void PasswordDialogBase::ReturnFocusOnClick(QCheckBox* box) {
  connect(box, &QCheckBox::clicked, this, [this, box] {
    // The dialog's focus child, not hasFocus(): that also needs the window
    // to be active, which it may not be yet when the click arrives.
    if (focusWidget() == box) MaskEdit1->setFocus(Qt::OtherFocusReason);
  });
}

int PasswordDialogBase::RunModal(const SubmitHandler& onSubmit, PasswordEntry* accepted) {
  // Emptied before showing, so no text remains from an earlier run of the same dialog.
  WipeFields();
  MaskEdit1->setFocus(Qt::OtherFocusReason);
  // Only the address is kept. onSubmit is a parameter of this call and exec() returns before the
  // call does, so the pointer is cleared while the handler still exists.
  onSubmit_ = &onSubmit;
  accepted_ = accepted;
  // Reset for each run, so an accepted Submit from an earlier run cannot make this one return
  // prOk.
  submitAccepted_ = false;
  const int result = exec();
  onSubmit_ = nullptr;
  accepted_ = nullptr;
  // A done(prOk) that did not come from an accepted Submit still gives prCancel. Any other code
  // apart from prCancelAll is also reported as prCancel.
  if (result == prOk) return submitAccepted_ ? prOk : prCancel;
  return result == prCancelAll ? prCancelAll : prCancel;
}

// The base adds nothing. TMasterPwd_Form keeps this version.
void PasswordDialogBase::FillEntry(PasswordEntry&) const {}

bool PasswordDialogBase::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the password fields are handled. Events from other widgets pass through
  // unchanged.
  if (event->type() == QEvent::KeyPress && (watched == MaskEdit1 || watched == second_)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Taken here so that the dialog does not also press its default button.
      Submit(watched == MaskEdit1);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PasswordDialogBase::Submit(bool focusInFirst) {
  // A second Submit while the handler's message box is up is not a new one.
  if (!onSubmit_ || submitting_) return;
  PasswordEntry entry;
  entry.first = ReadSecret(MaskEdit1);
  // A dialog without a verification field leaves entry.second as constructed.
  if (second_) entry.second = ReadSecret(second_);
  entry.focusInFirst = focusInFirst;
  // Virtual, so each dialog adds the states of its own check boxes.
  FillEntry(entry);

  submitting_ = true;
  const SubmitOutcome outcome = (*onSubmit_)(entry);
  submitting_ = false;

  switch (outcome) {
    case SubmitOutcome::MoveFocusToSecond:
      // With no verification field, MoveFocusToSecond does nothing.
      if (second_) second_->setFocus(Qt::OtherFocusReason);
      break;
    case SubmitOutcome::StayOpen:
      break;
    case SubmitOutcome::Accept:
      // accepted_ may be null, as with the master password form, and then the entry is dropped.
      if (accepted_) *accepted_ = std::move(entry);
      submitAccepted_ = true;
      // Goes through the overriding done(), so the fields are emptied. The entry already holds its
      // own copies.
      done(prOk);
      break;
  }
}

void PasswordDialogBase::WipeFields() {
  // Replacing the whole text also drops the field's undo history, which
  // would otherwise keep the typed characters.
  MaskEdit1->setText(QString());
  // setText replaces the whole text, which also clears the field's undo history.
  if (second_) second_->setText(QString());
}

void PasswordDialogBase::done(int result) {
  // Every ending passes here, including Cancel, Cancel All, Escape through reject() and an
  // accepted Submit, so the fields are always emptied before exec() returns.
  WipeFields();
  QDialog::done(result);
}

void PasswordDialogBase::reject() {
  // QDialog sends Escape and the window's close to reject(), so both end as prCancel.
  done(prCancel);
}

// FilePasswordDialog

FilePasswordDialog::FilePasswordDialog(QWidget* parent, const QString& caption,
                                       const QString& intro, const QString& methodCaption)
    : PasswordDialogBase(parent) {
  setWindowTitle(caption);

  auto* upper = new QGroupBox(this);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->addWidget(new QLabel(intro, upper));

  FName_Label = new QLabel(upper);
  FName_Label->setObjectName(QStringLiteral("FName_Label"));
  // Plain text, so a file name containing markup characters is shown literally.
  FName_Label->setTextFormat(Qt::PlainText);
  upperLayout->addWidget(FName_Label);

  auto* methodRow = new QHBoxLayout;
  methodRow->addWidget(new QLabel(methodCaption, upper));
  Method_Label = new QLabel(upper);
  Method_Label->setObjectName(QStringLiteral("Method_Label"));
  Method_Label->setTextFormat(Qt::PlainText);
  methodRow->addWidget(Method_Label);
  methodRow->addStretch();
  upperLayout->addLayout(methodRow);

  upperLayout->addWidget(
      new QLabel(QStringLiteral("Note: case of characters is meaningful"), upper));

  // Kept as a member so that subclasses can add their own caption and field rows, as TEncrypt does
  // with row 1.
  fields_ = new QGridLayout;
  Enter_Label = new QLabel(upper);
  Enter_Label->setObjectName(QStringLiteral("Enter_Label"));
  Enter_Label->setTextFormat(Qt::PlainText);
  Enter_Label->setBuddy(MaskEdit1);
  fields_->addWidget(Enter_Label, 0, 0);
  fields_->addWidget(MaskEdit1, 0, 1);
  upperLayout->addLayout(fields_);

  checkBoxes_ = new QVBoxLayout;
  OnePwdList_CheckBox = new QCheckBox(QStringLiteral("One password for a file list"), upper);
  OnePwdList_CheckBox->setObjectName(QStringLiteral("OnePwdList_CheckBox"));
  // A click on the box while it has the focus hands the focus back to the password field.
  ReturnFocusOnClick(OnePwdList_CheckBox);
  checkBoxes_->addWidget(OnePwdList_CheckBox);
  upperLayout->addLayout(checkBoxes_);

  Cancel_Button = new QPushButton(QStringLiteral("Cancel"), this);
  Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
  // Cancel ends with prCancel and Cancel All with prCancelAll. RunModal passes both on unchanged.
  connect(Cancel_Button, &QPushButton::clicked, this, [this] { done(prCancel); });
  CancelAll = new QPushButton(QStringLiteral("Cancel All"), this);
  CancelAll->setObjectName(QStringLiteral("CancelAll"));
  connect(CancelAll, &QPushButton::clicked, this, [this] { done(prCancelAll); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Submit_Button);
  buttons->addWidget(Cancel_Button);
  buttons->addWidget(CancelAll);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(upper);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // TEncrypt replaces this chain after its constructor adds its own widgets.
  SetTabChain({MaskEdit1, OnePwdList_CheckBox, Submit_Button, Cancel_Button, CancelAll});
}

int FilePasswordDialog::Run(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                            PasswordEntry* accepted) {
  // Reset is virtual and is called here, after construction, so TEncrypt's override also applies
  // its save box.
  Reset(setup);
  return RunModal(onSubmit, accepted);
}

void FilePasswordDialog::Reset(const FilePromptSetup& setup) {
  const QFontMetrics metrics = FName_Label->fontMetrics();
  // The directory is cut at its start to 40 average characters, and then the whole path is cut in
  // its middle to 60. With a 7 px average that gives 280 px for the directory and 420 px for the
  // path.
  const QString directory = metrics.elidedText(setup.directory, Qt::ElideLeft,
                                               metrics.averageCharWidth() * kDirectoryChars);
  // A long name is shortened too, in its middle.
  FName_Label->setText(metrics.elidedText(MakePath(directory, setup.fileName), Qt::ElideMiddle,
                                          metrics.averageCharWidth() * kPathChars));
  // The tooltip keeps the full path, built from the unshortened directory.
  FName_Label->setToolTip(MakePath(setup.directory, setup.fileName));
  Method_Label->setText(setup.methodLabel);
  Enter_Label->setText(setup.enterLabel);
  OnePwdList_CheckBox->setEnabled(setup.onePwdListEnabled);
  OnePwdList_CheckBox->setChecked(setup.onePwdListChecked);
  // Cancel All is hidden when the setup says so, for example when there is no file list to cancel.
  CancelAll->setVisible(setup.cancelAllVisible);
}

void FilePasswordDialog::FillEntry(PasswordEntry& entry) const {
  // Records whether one password should serve the whole file list.
  entry.onePerList = OnePwdList_CheckBox->isChecked();
}

// TEncrypt

TEncrypt::TEncrypt(QWidget* parent)
    : FilePasswordDialog(parent, QStringLiteral("Encryption procedure"),
                         QStringLiteral("Please assign a password for the file"),
                         QStringLiteral("Encryption method:")) {
  setObjectName(QStringLiteral("TEncrypt"));

  auto* reenter = new QLabel(QStringLiteral("Reenter the password for verification"), this);
  // Made through NewPasswordEdit, so it also echoes '*' and submits on Enter.
  MaskEdit2 = NewPasswordEdit(QStringLiteral("MaskEdit2"));
  reenter->setBuddy(MaskEdit2);
  // Row 1, below MaskEdit1's row 0.
  Fields()->addWidget(reenter, 1, 0);
  Fields()->addWidget(MaskEdit2, 1, 1);
  // Registered as the verification field, so Submit reads it into entry.second, WipeFields empties
  // it, and MoveFocusToSecond targets it.
  SetSecondField(MaskEdit2);

  SavePwd_CheckBox = new QCheckBox(QStringLiteral("Save password on disk"), this);
  SavePwd_CheckBox->setObjectName(QStringLiteral("SavePwd_CheckBox"));
  ReturnFocusOnClick(SavePwd_CheckBox);
  CheckBoxes()->addWidget(SavePwd_CheckBox);

  // Replaces the base chain so that MaskEdit2 and the save box fall between the other widgets in
  // order.
  SetTabChain({MaskEdit1, MaskEdit2, OnePwdList_CheckBox, SavePwd_CheckBox, Submit_Button,
               Cancel_Button, CancelAll});
}

void TEncrypt::Reset(const FilePromptSetup& setup) {
  // The shared fields are set first, then the save box's own state.
  FilePasswordDialog::Reset(setup);
  SavePwd_CheckBox->setEnabled(setup.savePwdEnabled);
  SavePwd_CheckBox->setChecked(setup.savePwdChecked);
}

void TEncrypt::FillEntry(PasswordEntry& entry) const {
  FilePasswordDialog::FillEntry(entry);
  // The save box's state is added after the base class has added the list box's state.
  entry.savePassword = SavePwd_CheckBox->isChecked();
}

// TDecrypt

TDecrypt::TDecrypt(QWidget* parent)
    : FilePasswordDialog(parent, QStringLiteral("Decryption procedure"),
                         QStringLiteral("Please enter a valid password for the file"),
                         QStringLiteral("Encrypted by: ")) {
  // The decryption dialog has no verification field, so entry.second is never read and
  // MoveFocusToSecond does nothing.
  setObjectName(QStringLiteral("TDecrypt"));
}

}  // namespace lockmere
