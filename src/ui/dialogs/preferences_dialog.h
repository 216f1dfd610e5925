// "Preferences": the password policy, the default method, the password
// database and two display options. The dialog only shows and edits the
// values; shell/preferences.h decides what they do.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "shell/preferences.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lockmere {

class Program;

class TPreferences : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 80;

  explicit TPreferences(QWidget* parent = nullptr);

  // Shows `values` modally. On "Ok" the controls' values are written back into
  // `values` and the result is true; on "Cancel" `values` is left as it was.
  bool Exec(PreferencesValues& values);
  // Sets the controls from `values`, with the dependent parts shown, hidden
  // and enabled accordingly.
  void Fill(const PreferencesValues& values);
  // The controls' values; `values` supplies the method when no method button
  // is checked.
  void Collect(PreferencesValues& values) const;

  // "Set path...": the save-file dialog, given the path it starts with;
  // returns the file the user confirmed, or an empty string. Tests replace it.
  std::function<QString(QWidget* parent, const QString& startPath)> chooseKeyFile;
  // Opens the help at a context (F1).
  std::function<void(int context)> openHelp;

  // "Security"
  QCheckBox* OnePwd_CheckBox;
  QWidget* Panel1;
  QSpinBox* ExpTime_SpinEdit;
  QPushButton* Never_Button;
  QCheckBox* OnePerList_CheckBox;
  // "Encrypt with"
  QRadioButton* DES_RadioButton;
  QRadioButton* IDEA_RadioButton;
  QRadioButton* TDES_RadioButton;
  // "External passwords store"
  QCheckBox* Store_CheckBox;
  QWidget* StorePanel;
  QLineEdit* Path_Edit;
  QPushButton* Browse;
  QCheckBox* MasterPwdExpires_CheckBox;
  QWidget* Panel3;
  QSpinBox* MasterPwdExpTime_SpinEdit;
  QPushButton* MasterNever_Button;
  // "Other"
  QCheckBox* ShowCry_CheckBox;
  QCheckBox* ShowTIP_CheckBox;

  QPushButton* Ok_Button;
  QPushButton* Cancel_Button;

  // The control actions.
  void OnePwd_CheckBoxClick();
  void Store_CheckBoxClick();
  void MasterPwdExpires_CheckBoxClick();
  void BrowseClick();

 private:
  void SetMethodButton(int method);

  QButtonGroup* methodGroup_;
  QString storedPath_;  // the database path the dialog was filled with
};

// The save-file dialog of "Set path...": default extension "key"; an
// existing file may be chosen without being asked to replace it.
QString ChooseKeyFile(QWidget* parent, const QString& startPath);

// "&Options...": fills the dialog from the program, shows it, and applies the
// values on "Ok"; the current directory is restored in any case.
void ShowPreferences(TPreferences& dialog, Program& program);

}  // namespace lockmere
