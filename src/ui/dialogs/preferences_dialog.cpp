/*
 * Implements the preferences dialog and its key-file chooser. The constructor builds the Security,
 * Encrypt with, External passwords store and Other groups, and wires the check boxes to handlers
 * that show, hide or enable the panels that depend on them. Exec loads a PreferencesValues with
 * Fill, runs the dialog modally over the main window, and writes the controls back with Collect
 * only when Ok ends it. ShowPreferences passes Exec to RunPreferences, which supplies the values.
 * chooseKeyFile and openHelp are hooks that can be replaced.
 */
#include "ui/dialogs/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/method.h"
#include "shell/program.h"
#include "ui/center_over.h"
#include "ui/dialog_flags.h"

namespace lockmere {
namespace {

// Upper limit of both expiry spin boxes. Their range is 0 to 600 minutes, and 0 is what "Never
// expires" sets.
constexpr int kMaxMinutes = 600;

template <typename W>
W* Named(W* widget, const char* name) {
  // Returns the same widget, so a widget can be created and named in one expression.
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// "expires in" [spin box] "minutes" [Never expires], on a panel of its own.
QWidget* ExpiryLine(QWidget* parent, const char* panelName, QSpinBox** spin, const char* spinName,
                    QPushButton** never, const char* neverName) {
  // The spin box and the button are handed back through the out-parameters, so the caller's member
  // fields are set. The panel itself is the return value.
  auto* panel = Named(new QWidget(parent), panelName);
  auto* row = new QHBoxLayout(panel);
  // The 20 px left margin indents the row under the check box it belongs to.
  row->setContentsMargins(20, 0, 0, 0);
  *spin = Named(new QSpinBox(panel), spinName);
  (*spin)->setRange(0, kMaxMinutes);
  *never = Named(new QPushButton(QStringLiteral("Never expires"), panel), neverName);
  (*never)->setAutoDefault(false);
  row->addWidget(new QLabel(QStringLiteral("expires in"), panel));
  row->addWidget(*spin);
  row->addWidget(new QLabel(QStringLiteral("minutes"), panel));
  row->addStretch(1);
  row->addWidget(*never);
  return panel;
}

}  // namespace

// chooseKeyFile starts as the file dialog below.
TPreferences::TPreferences(QWidget* parent) : QDialog(parent), chooseKeyFile(&ChooseKeyFile) {
  setObjectName(QStringLiteral("TPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  // setWindowFlags replaces whatever flags QDialog set in its constructor.
  setWindowFlags(kDialogFlags);
  setModal(true);

  auto* security = new QGroupBox(QStringLiteral("Security"), this);
  auto* securityBox = new QVBoxLayout(security);
  OnePwd_CheckBox = Named(new QCheckBox(QStringLiteral("One password for a session"), security),
                          "OnePwd_CheckBox");
  Panel1 = ExpiryLine(security, "Panel1", &ExpTime_SpinEdit, "ExpTime_SpinEdit", &Never_Button,
                      "Never_Button");
  OnePerList_CheckBox =
      Named(new QCheckBox(QStringLiteral("One password for a file list"), security),
            "OnePerList_CheckBox");
  securityBox->addWidget(OnePwd_CheckBox);
  // Only one of the two is shown at a time, in the same place.
  auto* samePlace = new QGridLayout;
  samePlace->addWidget(Panel1, 0, 0);
  // Both widgets share cell (0, 0). OnePwd_CheckBoxClick keeps exactly one of them visible.
  samePlace->addWidget(OnePerList_CheckBox, 0, 0);
  securityBox->addLayout(samePlace);

  auto* method = new QGroupBox(QStringLiteral("Encrypt with"), this);
  auto* methodBox = new QHBoxLayout(method);
  DES_RadioButton = Named(new QRadioButton(QStringLiteral("DES"), method), "DES_RadioButton");
  IDEA_RadioButton = Named(new QRadioButton(QStringLiteral("IDEA"), method), "IDEA_RadioButton");
  TDES_RadioButton =
      Named(new QRadioButton(QStringLiteral("Triple DES"), method), "TDES_RadioButton");
  methodGroup_ = new QButtonGroup(this);
  // The ids are the method values themselves, so checkedId() gives the method directly.
  methodGroup_->addButton(DES_RadioButton, Des);
  methodGroup_->addButton(IDEA_RadioButton, Idea);
  methodGroup_->addButton(TDES_RadioButton, TripleDes);
  methodBox->addWidget(DES_RadioButton);
  methodBox->addWidget(IDEA_RadioButton);
  methodBox->addWidget(TDES_RadioButton);
  methodBox->addStretch(1);

  auto* store = new QGroupBox(QStringLiteral("External passwords store"), this);
  auto* storeBox = new QVBoxLayout(store);
  Store_CheckBox =
      Named(new QCheckBox(QStringLiteral("Store passwords on disk"), store), "Store_CheckBox");
  StorePanel = Named(new QWidget(store), "StorePanel");
  auto* storePanelBox = new QVBoxLayout(StorePanel);
  storePanelBox->setContentsMargins(0, 0, 0, 0);
  auto* pathLabel = new QLabel(QStringLiteral("Path to key file:"), StorePanel);
  Path_Edit = Named(new QLineEdit(StorePanel), "Path_Edit");
  Path_Edit->setMinimumWidth(260);
  pathLabel->setBuddy(Path_Edit);
  Browse = Named(new QPushButton(QStringLiteral("Set path..."), StorePanel), "Browse");
  // Not an auto-default button, so Enter in the path field still presses Ok.
  Browse->setAutoDefault(false);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(Path_Edit, 1);
  pathRow->addWidget(Browse);
  MasterPwdExpires_CheckBox =
      Named(new QCheckBox(QStringLiteral("One master password for a session"), StorePanel),
            "MasterPwdExpires_CheckBox");
  Panel3 = ExpiryLine(StorePanel, "Panel3", &MasterPwdExpTime_SpinEdit, "MasterPwdExpTime_SpinEdit",
                      &MasterNever_Button, "MasterNever_Button");
  storePanelBox->addWidget(pathLabel);
  storePanelBox->addLayout(pathRow);
  storePanelBox->addWidget(MasterPwdExpires_CheckBox);
  storePanelBox->addWidget(Panel3);
  storeBox->addWidget(Store_CheckBox);
  storeBox->addWidget(StorePanel);

  auto* other = new QGroupBox(QStringLiteral("Other"), this);
  auto* otherBox = new QVBoxLayout(other);
  ShowCry_CheckBox =
      Named(new QCheckBox(QStringLiteral("Show \".cry\" extensions for crypted files"), other),
            "ShowCry_CheckBox");
  ShowTIP_CheckBox =
      Named(new QCheckBox(QStringLiteral("Show Tip window starting Lockmere"), other),
            "ShowTIP_CheckBox");
  otherBox->addWidget(ShowCry_CheckBox);
  otherBox->addWidget(ShowTIP_CheckBox);

  Ok_Button = Named(new QPushButton(QStringLiteral("Ok"), this), "Ok_Button");
  Ok_Button->setDefault(true);
  Cancel_Button = Named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel_Button");
  Cancel_Button->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Ok_Button);
  buttons->addWidget(Cancel_Button);

  // Panels that are hidden keep their room, so the dialog keeps one size
  // while they show and hide.
  for (QWidget* panel : {Panel1, static_cast<QWidget*>(OnePerList_CheckBox), StorePanel, Panel3}) {
    // Hidden widgets keep their space, so hiding a panel does not shrink the fixed-size dialog.
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(security);
  layout->addWidget(method);
  layout->addWidget(store);
  layout->addWidget(other);
  layout->addLayout(buttons);

  // toggled is also emitted when code calls setChecked, so Fill's changes run these handlers too.
  connect(OnePwd_CheckBox, &QCheckBox::toggled, this, [this] { OnePwd_CheckBoxClick(); });
  connect(OnePerList_CheckBox, &QCheckBox::toggled, this, [this] { OnePwd_CheckBoxClick(); });
  connect(Store_CheckBox, &QCheckBox::toggled, this, [this] { Store_CheckBoxClick(); });
  connect(MasterPwdExpires_CheckBox, &QCheckBox::toggled, this,
          [this] { MasterPwdExpires_CheckBoxClick(); });
  // "Never expires" is a value of 0 minutes.
  connect(Never_Button, &QPushButton::clicked, this, [this] { ExpTime_SpinEdit->setValue(0); });
  connect(MasterNever_Button, &QPushButton::clicked, this,
          [this] { MasterPwdExpTime_SpinEdit->setValue(0); });
  connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(Ok_Button, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel_Button, &QPushButton::clicked, this, &QDialog::reject);
  // The standard help key opens the help context, but only when openHelp has been set.
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });

  // Filled with default values so that the panels' visibility matches the check boxes before the
  // first Exec.
  Fill(PreferencesValues{});
}

void TPreferences::OnePwd_CheckBoxClick() {
  const bool session = OnePwd_CheckBox->isChecked();
  Panel1->setEnabled(session);
  Panel1->setVisible(session);
  // Unchecking OnePerList here re-enters this method through its toggled signal. OnePwd is
  // unchanged, so the second pass applies the same settings again.
  if (session) OnePerList_CheckBox->setChecked(false);
  OnePerList_CheckBox->setEnabled(!session);
  OnePerList_CheckBox->setVisible(!session);
}

void TPreferences::Store_CheckBoxClick() {
  // StorePanel keeps its space while hidden, so the dialog's size stays the same.
  StorePanel->setVisible(Store_CheckBox->isChecked());
}

void TPreferences::MasterPwdExpires_CheckBoxClick() {
  Panel3->setVisible(MasterPwdExpires_CheckBox->isChecked());
}

void TPreferences::BrowseClick() {
  // The stored path until the user has chosen another one here.
  const QString start = Path_Edit->text().isEmpty() ? storedPath_ : Path_Edit->text();
  const QString chosen = chooseKeyFile ? chooseKeyFile(this, start) : QString();
  // An empty result, from Cancel or a missing hook, leaves the field as it is. A chosen name is
  // stored as an absolute path.
  if (!chosen.isEmpty()) Path_Edit->setText(QFileInfo(chosen).absoluteFilePath());
}

void TPreferences::SetMethodButton(int method) {
  // button() returns null for an id that was never added.
  QAbstractButton* button = methodGroup_->button(method);
  if (button) {
    button->setChecked(true);
    return;
  }
  // A method that no button stands for: none is checked.
  methodGroup_->setExclusive(false);
  for (QAbstractButton* b : methodGroup_->buttons()) b->setChecked(false);
  methodGroup_->setExclusive(true);
}

void TPreferences::Fill(const PreferencesValues& v) {
  ShowCry_CheckBox->setChecked(v.showCry);
  ShowTIP_CheckBox->setChecked(v.showTip);
  OnePwd_CheckBox->setChecked(v.onePassword);
  // If onePassword and onePerList are both true, OnePwd_CheckBoxClick unchecks OnePerList again,
  // so after Fill only One password for a session is checked.
  OnePerList_CheckBox->setChecked(v.onePerList);
  ExpTime_SpinEdit->setValue(v.expire);
  // Called directly because toggled is not emitted when a check box's state did not change.
  OnePwd_CheckBoxClick();
  SetMethodButton(v.method);
  Store_CheckBox->setChecked(v.store);
  Store_CheckBoxClick();
  MasterPwdExpires_CheckBox->setChecked(v.masterExpires);
  MasterPwdExpires_CheckBoxClick();
  MasterPwdExpTime_SpinEdit->setValue(v.masterExpTime);
  // Kept so that BrowseClick can start from the saved path after the field has been emptied.
  storedPath_ = v.path;
  Path_Edit->setText(v.path);
}

void TPreferences::Collect(PreferencesValues& v) const {
  v.showCry = ShowCry_CheckBox->isChecked();
  v.showTip = ShowTIP_CheckBox->isChecked();
  v.onePassword = OnePwd_CheckBox->isChecked();
  v.expire = ExpTime_SpinEdit->value();
  v.onePerList = OnePerList_CheckBox->isChecked();
  // With no button checked, for example after Fill gave a method no button stands for, the
  // incoming method is kept unchanged.
  if (methodGroup_->checkedId() != -1) v.method = methodGroup_->checkedId();
  v.store = Store_CheckBox->isChecked();
  v.path = Path_Edit->text();
  v.masterExpires = MasterPwdExpires_CheckBox->isChecked();
  v.masterExpTime = MasterPwdExpTime_SpinEdit->value();
}

bool TPreferences::Exec(PreferencesValues& values) {
  Fill(values);
  Ok_Button->setFocus();
  // The same place every time: over the middle of the main window.
  CenterOverOwner(this);
  // On Cancel or Escape, values stays exactly as the caller passed it.
  if (exec() != QDialog::Accepted) return false;
  Collect(values);
  return true;
}

QString ChooseKeyFile(QWidget* parent, const QString& startPath) {
  QFileDialog dialog(parent, QStringLiteral("Path to key file"));
  // A save-mode dialog in AnyFile mode accepts a name for a file that does not exist yet.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The "key" suffix is added when the typed name has none.
  dialog.setDefaultSuffix(QStringLiteral("key"));
  // The key file is only named here; an existing one is opened, not replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters({QStringLiteral("All files (*)"), QStringLiteral("Key files (*.key)")});
  if (!startPath.isEmpty()) {
    const QFileInfo start(startPath);
    // Opens in the start path's directory with its file name preselected.
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  // Only the first selected file is returned. An empty selection gives an empty string.
  return files.isEmpty() ? QString() : files.first();
}

void ShowPreferences(TPreferences& dialog, Program& program) {
  // The lambda captures the dialog by reference, so RunPreferences may use it only during this
  // call.
  RunPreferences(program, [&dialog](PreferencesValues& values) { return dialog.Exec(values); });
}

}  // namespace lockmere
