// The main window: the drive box and directory tree, the list of plain files
// and the list of encrypted files, the tool bar, the menus and the status
// area with the default-method buttons. It owns the program's shared objects,
// loads and saves the settings and runs the start-up step.
#pragma once

#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMainWindow>
#include <memory>

#include "platform/settings_store.h"
#include "platform/settings_values.h"
#include "platform/xdg_launcher.h"
#include "shell/program.h"
#include "ui/directory_tree.h"
#include "ui/elided_label.h"
#include "ui/file_list_view.h"
#include "ui/widget_port.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;

namespace lockmere {

class OpenFilesPanel;

class TPreferences;
class TComboChange;
class TTIP_Form;
class TAbout;
class HelpWindow;
class DirectoryWatcher;

// What a start needs besides the program itself; tests point it elsewhere.
struct StartOptions {
  QString settingsPath;             // empty: the user's settings file
  QStringList arguments;            // the command line, without the program name
  QString startDirectory;           // empty: the current directory
  AppLauncher* launcher = nullptr;  // null: the desktop's
};

// The modal dialogs, created after the main window in the order the program uses.
struct Dialogs {
  TEncrypt* encrypt = nullptr;
  TDecrypt* decrypt = nullptr;
  TAbout* about = nullptr;
  TPreferences* preferences = nullptr;
  TDelDialog* del = nullptr;
  TComboChange* comboChange = nullptr;
  TMasterPwd_Form* masterPwd = nullptr;
  TTIP_Form* tip = nullptr;
};

class TMainWin : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainWin(const StartOptions& options = {});
  ~TMainWin() override;

  void SetDialogs(const Dialogs& dialogs);
  Program& Prog() { return *program_; }
  const SettingsValues& Values() const { return values_; }

  // Method selection: the method in effect, the pressed button, and the held
  // password expires.
  void SetDES();
  void SetIDEA();
  void SetTripleDES();
  void SelectMethod(int method);

  // Shows the help window at the topic of a help context, or says that the
  // help page is missing.
  void OpenHelp(int context);
  HelpWindow* Help();
  // A termination signal (SIGTERM, SIGHUP): stops what runs as the Stop
  // button does, encrypts again the files that are out in applications (for
  // a few seconds at most) and ends the program with status 128 + signo.
  void Terminate(int signo);
  int TerminatingSignal() const { return terminatingSignal_; }
  ElidedLabel* StatusLine() const { return statusLine_; }
  ElidedLabel* StatLabel(StatPanel panel) const;

  // Controls, by the names the program uses for them.
  QAction* Encrypt_Button;
  QAction* Decrypt_Button;
  QAction* MasterPwdExpire_Button;
  QAction* PwdExpire_Button;
  QAction* StopProcess_Button;
  QAction* Help_Button;
  QAction* EncryptMenu;  // "&Encrypt"
  QAction* DecryptMenu;  // "&Decrypt"
  QAction* StatusBarsMenu;
  QAction* ToolBarMenu;
  QAction* Refresh_Menu;  // "&Refresh": the lists follow the directory (F5)
  QComboBox* DriveComboBox1;
  DirectoryTree* User_DirectoryListBox;
  QMenu* PopupMenu1;
  ElidedLabel* Path_Line;  // the shown directory
  QLabel* Avail_Label;
  QLabel* Crypted_Label;
  QLabel* Open_Image;
  QLabel* Open_Image_Hl;
  QLabel* Closed_Image;
  QLabel* Closed_Image_Hl;
  FileListView* Source_ListView;
  FileListView* Crypted_ListView;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  QToolBar* ToolBar1;
  QToolBar* StatusBar1;
  QToolBar* StatusBar2;
  QToolBar* StatusBar3;
  QToolBar* Method_Panel;
  OpenFilesPanel* OpenFiles_Panel = nullptr;
  QToolButton* DES_Button;
  QToolButton* TDES_Button;
  QToolButton* IDEA_Button;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildUi();
  void BuildMenus();
  void BuildStatusArea();
  void Connect();
  void LoadSettings();
  void SaveSettings();
  void ApplyWindowLayout(const WindowLayout& layout);
  WindowLayout CurrentWindowLayout() const;
  void ApplyViewState(const ViewState& view);
  ViewState CurrentViewState() const;
  void StartUp();
  void SetStatusBars();
  // While something runs, shows the wait text and answers true.
  bool TurnedAway();
  void Source_ListViewEnter();
  void Crypted_ListViewEnter();
  void ChangeView(ListStyle style);
  void ShowListMenu(ListKind kind, const QPoint& at);
  void DriveChanged(int index);
  void TreeDirectoryChosen(const QModelIndex& index);
  void FollowDirectory(const QString& dir, bool whileLoading = false);
  void EnterTree();
  // Closes (or ends, after a signal) once the stopped run has come to rest.
  void CloseWhenIdle();
  void FinishTermination();

  StartOptions options_;
  WidgetPort port_;
  XdgLauncher desktopLauncher_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<SettingsStore> store_;
  SettingsValues values_;
  Dialogs dialogs_;
  HelpWindow* help_ = nullptr;
  DirectoryWatcher* watcher_ = nullptr;
  QSplitter* splitter_ = nullptr;
  bool fitColumns_ = false;
  QFileIconProvider iconProvider_;
  QFileSystemModel dirModel_;
  ElidedLabel* statusLine_ = nullptr;
  ElidedLabel* statLabels_[6] = {};
  QActionGroup* viewGroup_ = nullptr;
  bool started_ = false;
  bool followingDirectory_ = false;
  bool closeAfterStop_ = false;
  int terminatingSignal_ = 0;
  bool choosingInTree_ = false;
};

}  // namespace lockmere
