/*
 * Builds and runs the main window: a tool bar, a directory tree beside two file lists with their
 * progress bars, four movable status bands and the menus, all wired to the Program object that
 * does the work. The constructor's order matters: BuildUi makes the widgets, Program is created on
 * the window's port, LoadSettings places the bands, Connect makes the two list views on Program's
 * models and wires every action, and ApplyViewState needs both views and the View menu. The real
 * start (method, first directory, command line, prompts) is queued by the first show. Closing
 * waits for a running file, and a termination signal ends the program through FinishTermination,
 * which polls until nothing runs.
 */
#include "ui/main_win.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/system_info.h"
#include "processing/directory_watcher.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/drive_error_dialog.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/tip_dialog.h"
#include "ui/directory_tree.h"
#include "ui/help_window.h"
#include "ui/open_files_panel.h"

// The images live in this library's resources, which a static library must
// register itself.
static void InitImages() {
  // Runs from the constructor, before BuildUi uses any ":/lockmere/images/" path.
  Q_INIT_RESOURCE(images);
}

namespace lockmere {
namespace {

// Style of the heading over the list that has the focus; kNavy is the other heading's.
const char kBlue[] = "color: blue; font-weight: bold;";
// The first start's window size.
constexpr int kFirstWidth = 1100;
constexpr int kFirstHeight = 720;
const char kNavy[] = "color: navy; font-weight: bold;";

// The pixmap is fixed at 24 by 24, the tool bar's icon size, and the label keeps the given object
// name.
QLabel* Image(const char* name, const QString& file, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(QIcon(file).pixmap(24, 24));
  return label;
}

// cleanPath folds the "..": a program in "/usr/bin" gives "/usr/share/lockmere".
QString DataDirectory() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/lockmere"));
}

}  // namespace

// port_ is bound to the window before anything else, since Program and the settings store both
// take it.
TMainWin::TMainWin(const StartOptions& options) : options_(options), port_(*this) {
  InitImages();
  setObjectName(QStringLiteral("TMainWin"));
  setWindowTitle(QStringLiteral("Lockmere 95 ( IDEA )"));
  BuildUi();
  // The creation step: the shared objects, the settings, the file icons.
  program_ =
      std::make_unique<Program>(port_, options_.launcher ? *options_.launcher : desktopLauncher_);
  // The files out in applications, shown while there are any.
  OpenFiles_Panel = new OpenFilesPanel(program_->openFiles, this);
  addDockWidget(Qt::BottomDockWidgetArea, OpenFiles_Panel);
  // Runs before Connect, so the list views do not exist yet; ApplyWindowLayout defers their column
  // widths for that reason.
  LoadSettings();
  Connect();
  // Needs Source_ListView from Connect and viewGroup_ from BuildMenus, so it comes last of the
  // steps.
  ApplyViewState(values_.view);
  // Set last; EnterTree, run from StartUp, shows QDir::currentPath() as the first directory. An
  // empty start directory keeps the current one.
  QDir::setCurrent(options_.startDirectory.isEmpty() ? QDir::currentPath()
                                                     : options_.startDirectory);
}

TMainWin::~TMainWin() = default;

// Null entries are skipped for the tip and the preferences. StartUp, queued by the first show,
// reads dialogs_.tip, so this belongs before the window is shown.
void TMainWin::SetDialogs(const Dialogs& dialogs) {
  dialogs_ = dialogs;
  // The tip's "More Info..." and F1 in the preferences open the help window.
  if (dialogs.tip) dialogs.tip->openHelp = [this](int context) { OpenHelp(context); };
  if (dialogs.preferences) {
    dialogs.preferences->openHelp = [this](int context) { OpenHelp(context); };
  }
  // The port gets the dialogs it opens for the program logic: the password questions and the
  // delete question.
  port_.SetDialogs(dialogs.encrypt, dialogs.decrypt, dialogs.masterPwd, dialogs.del);
}

void TMainWin::BuildUi() {
  ToolBar1 = addToolBar(QStringLiteral("ToolBar"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(24, 24));
  ToolBar1->setMovable(false);
  // Each tool bar action takes its icon from the image resources and uses the hint both as its
  // text and as its tooltip.
  auto action = [this](const char* name, const char* hint, const char* image) {
    QAction* a = ToolBar1->addAction(
        QIcon(QStringLiteral(":/lockmere/images/") + QString::fromLatin1(image)),
        QString::fromLatin1(hint));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromLatin1(hint));
    return a;
  };
  Encrypt_Button = action("Encrypt_Button", "Encrypt", "encrypt.svg");
  Decrypt_Button = action("Decrypt_Button", "Decrypt", "decrypt.svg");
  ToolBar1->addSeparator();
  MasterPwdExpire_Button =
      action("MasterPwdExpire_Button", "Make master password expire now!", "master_expire.svg");
  PwdExpire_Button = action("PwdExpire_Button", "Make password expire now!", "pwd_expire.svg");
  StopProcess_Button = action("StopProcess_Button", "Stop current process!", "stop.svg");
  ToolBar1->addSeparator();
  Help_Button = action("Help_Button", "Help", "help.svg");
  // Only Encrypt starts enabled; the ListViewEnter handlers switch Encrypt and Decrypt as the
  // focus moves between the lists.
  Decrypt_Button->setEnabled(false);
  MasterPwdExpire_Button->setEnabled(false);
  PwdExpire_Button->setEnabled(false);
  StopProcess_Button->setEnabled(false);

  // Kept in splitter_ so the divider position can be saved and restored with the view state.
  auto* splitter = splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setHandleWidth(6);
  auto* dirPanel = new QWidget(splitter);
  dirPanel->setObjectName(QStringLiteral("Dir_Panel"));
  auto* dirLayout = new QVBoxLayout(dirPanel);
  dirLayout->setContentsMargins(4, 4, 4, 4);
  DriveComboBox1 = new QComboBox(dirPanel);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  User_DirectoryListBox = new DirectoryTree(dirPanel);
  User_DirectoryListBox->setObjectName(QStringLiteral("User_DirectoryListBox"));
  // Directories only, without "." and ".."; setting the root path starts the model's background
  // reading at "/".
  dirModel_.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirModel_.setRootPath(QStringLiteral("/"));
  User_DirectoryListBox->setModel(&dirModel_);
  // The context menu comes from the customContextMenuRequested connection made in Connect, which
  // pops up PopupMenu1.
  User_DirectoryListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  dirLayout->addWidget(DriveComboBox1);
  dirLayout->addWidget(User_DirectoryListBox);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));

  auto* grid = new QWidget(splitter);
  grid->setObjectName(QStringLiteral("Grid_Panel"));
  auto* gridLayout = new QVBoxLayout(grid);
  gridLayout->setContentsMargins(4, 4, 4, 4);
  // One heading row: the plain image, its highlighted twin, the label (handed back through the
  // reference) and a stretch.
  auto heading = [grid](QLabel*& label, const char* name, const char* text, QLabel* normal,
                        QLabel* highlighted) {
    auto* row = new QHBoxLayout;
    label = new QLabel(QString::fromLatin1(text), grid);
    label->setObjectName(QString::fromLatin1(name));
    row->addWidget(normal);
    row->addWidget(highlighted);
    row->addWidget(label);
    row->addStretch();
    return row;
  };
  // The highlighted images are hidden below until one of the lists takes the focus.
  Open_Image = Image("Open_Image", QStringLiteral(":/lockmere/images/open.svg"), grid);
  Open_Image_Hl = Image("Open_Image_Hl", QStringLiteral(":/lockmere/images/open_hl.svg"), grid);
  Closed_Image = Image("Closed_Image", QStringLiteral(":/lockmere/images/closed.svg"), grid);
  Closed_Image_Hl =
      Image("Closed_Image_Hl", QStringLiteral(":/lockmere/images/closed_hl.svg"), grid);
  // The full path of the shown directory, shortened in the middle.
  Path_Line = new ElidedLabel(QString(), Qt::ElideMiddle, grid);
  Path_Line->setObjectName(QStringLiteral("Path_Line"));
  Path_Line->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  Path_Line->setPreferredWidth(200);
  // Ignored horizontally so that a long path is elided in the middle instead of widening the
  // window.
  Path_Line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  gridLayout->addWidget(Path_Line);
  gridLayout->addLayout(
      heading(Avail_Label, "Avail_Label", "Available for encryption", Open_Image, Open_Image_Hl));
  // Connect checks nothing here, but ApplyWindowLayout's deferred lambda tests these for null.
  Source_ListView = nullptr;  // created with the program's models in Connect
  Crypted_ListView = nullptr;
  ProgressBar1 = new QProgressBar(grid);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new QProgressBar(grid);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setMaximumHeight(12);
    bar->hide();
  }
  // Connect inserts each list just above its progress bar, giving: path, first heading, source
  // list, first bar, second heading, crypted list, second bar.
  gridLayout->addWidget(ProgressBar1);  // placed under the lists in Connect
  gridLayout->addLayout(
      heading(Crypted_Label, "Crypted_Label", "Crypted files", Closed_Image, Closed_Image_Hl));
  gridLayout->addWidget(ProgressBar2);
  Open_Image_Hl->hide();
  Closed_Image_Hl->hide();
  splitter->addWidget(dirPanel);
  splitter->addWidget(grid);
  // The file list side takes all extra width when the window grows; the tree keeps its size.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({190, 393});
  setCentralWidget(splitter);

  BuildStatusArea();
  BuildMenus();
}

void TMainWin::BuildStatusArea() {
  // The bands are allowed only in the bottom area and are not added to the window here;
  // ApplyWindowLayout places them in the stored order.
  auto bar = [this](QToolBar*& toolbar, const char* name) {
    toolbar = new QToolBar(QString::fromLatin1(name), this);
    toolbar->setObjectName(QString::fromLatin1(name));
    toolbar->setMovable(true);
    toolbar->setFloatable(false);
    toolbar->setAllowedAreas(Qt::BottomToolBarArea);
    toolbar->setMinimumHeight(20);
  };
  bar(StatusBar2, "StatusBar2");
  bar(StatusBar1, "StatusBar1");
  bar(Method_Panel, "Method_Panel");
  bar(StatusBar3, "StatusBar3");
  // Panels shrink with the window; a text cut off shows whole as a tooltip.
  auto panel = [](QToolBar* toolbar, const char* text) {
    auto* label = new ElidedLabel(QString::fromLatin1(text), Qt::ElideRight, toolbar);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    toolbar->addWidget(label);
    return label;
  };
  // statLabels_ is indexed by StatPanel; SetStatusBars gives these six panels their widths and
  // StatLabel hands them out.
  statLabels_[static_cast<int>(StatPanel::Elapsed)] = panel(StatusBar2, "Elapsed: ");
  statLabels_[static_cast<int>(StatPanel::Remaining)] = panel(StatusBar2, "Remaining: ");
  statLabels_[static_cast<int>(StatPanel::Throughput)] = panel(StatusBar2, "Throughout: ");
  statLabels_[static_cast<int>(StatPanel::Estimated)] = panel(StatusBar1, "Estimated: ");
  statLabels_[static_cast<int>(StatPanel::Done)] = panel(StatusBar1, "Done: ");
  statLabels_[static_cast<int>(StatPanel::Size)] = panel(StatusBar1, "Size: ");
  statusLine_ = panel(StatusBar3, "Idle");
  statusLine_->setObjectName(QStringLiteral("Status_Line"));
  statusLine_->setPreferredWidth(240);
  // The status line alone expands, filling whatever its row leaves.
  statusLine_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  Method_Panel->setToolTip(QStringLiteral("Select encryption method by default"));
  auto method = [this](QToolButton*& button, const char* name, const char* text, const char* hint) {
    button = new QToolButton(Method_Panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(text));
    button->setToolTip(QString::fromLatin1(hint));
    button->setCheckable(true);
    // Auto-exclusive among their common parent, the method panel, so the three buttons act like
    // radio buttons.
    button->setAutoExclusive(true);
    Method_Panel->addWidget(button);
  };
  method(DES_Button, "DES_Button", "DES", "DES (56 bit/ CBC)");
  method(TDES_Button, "TDES_Button", "3xDES", "Triple DES (EDE3/ 56 x 3 bit/ outer CBC)");
  method(IDEA_Button, "IDEA_Button", "IDEA", "IDEA (128 bit/ CBC)");
}

void TMainWin::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  EncryptMenu = file->addAction(QStringLiteral("&Encrypt"));
  DecryptMenu = file->addAction(QStringLiteral("&Decrypt"));
  DecryptMenu->setEnabled(false);
  QAction* options = file->addAction(QStringLiteral("&Options..."));
  options->setObjectName(QStringLiteral("Options_Menu"));
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("E&xit"));
  exit->setShortcut(QKeySequence::Quit);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // Refused while a file is processed; afterwards SelectMethod(0) re-reads the stored method so
  // the buttons show what the preferences chose.
  connect(options, &QAction::triggered, this, [this] {
    if (TurnedAway()) return;
    if (dialogs_.preferences) ShowPreferences(*dialogs_.preferences, *program_);
    SelectMethod(0);  // the buttons follow a method the preferences chose
  });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  QMenu* lists = view->addMenu(QStringLiteral("File lists"));
  viewGroup_ = new QActionGroup(this);
  // The entries follow the ListStyle order (LargeIcons, SmallIcons, List, Details); ApplyViewState
  // picks the checked action by that integer, so the order must match.
  const std::pair<const char*, ListStyle> styles[] = {{"Lar&ge icons", ListStyle::LargeIcons},
                                                      {"S&mall icons", ListStyle::SmallIcons},
                                                      {"&List", ListStyle::List},
                                                      {"&Details", ListStyle::Details}};
  for (const auto& [text, style] : styles) {
    QAction* a = lists->addAction(QString::fromLatin1(text));
    a->setCheckable(true);
    // Details starts checked, matching a FileListView's default style.
    a->setChecked(style == ListStyle::Details);
    viewGroup_->addAction(a);
    // The style is copied into the capture so each action keeps its own value.
    connect(a, &QAction::triggered, this, [this, s = style] { ChangeView(s); });
  }
  StatusBarsMenu = view->addAction(QStringLiteral("Status Bars"));
  StatusBarsMenu->setCheckable(true);
  StatusBarsMenu->setChecked(true);
  // One switch for all four status bands, the method panel included.
  connect(StatusBarsMenu, &QAction::toggled, this, [this](bool on) {
    for (QToolBar* b : {StatusBar1, StatusBar2, StatusBar3, Method_Panel}) b->setVisible(on);
  });
  ToolBarMenu = view->addAction(QStringLiteral("ToolBar"));
  ToolBarMenu->setCheckable(true);
  ToolBarMenu->setChecked(true);
  connect(ToolBarMenu, &QAction::toggled, ToolBar1, &QToolBar::setVisible);
  view->addSeparator();
  Refresh_Menu = view->addAction(QStringLiteral("&Refresh"));
  Refresh_Menu->setShortcut(QKeySequence::Refresh);
  connect(Refresh_Menu, &QAction::triggered, this, [this] {
    if (TurnedAway()) return;
    program_->lists.Resync(true);
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* contents = help->addAction(QStringLiteral("&Contents"));
  contents->setShortcut(QKeySequence::HelpContents);
  // Opens the same help topic as the tool bar's Help button.
  connect(contents, &QAction::triggered, this, [this] { OpenHelp(20); });
  connect(help->addAction(QStringLiteral("&Tips")), &QAction::triggered, this, [this] {
    if (dialogs_.tip) dialogs_.tip->Run(program_->options.ShowTIP);
  });
  connect(help->addAction(QStringLiteral("&About...")), &QAction::triggered, this, [this] {
    if (dialogs_.about) dialogs_.about->Run();
  });
}

// The list views are made here, not in BuildUi, because they are built on Program's list models.
void TMainWin::Connect() {
  Program& p = *program_;
  auto* grid = ProgressBar1->parentWidget();
  auto* layout = static_cast<QVBoxLayout*>(grid->layout());
  Source_ListView = new FileListView(p.lists.Source, iconProvider_, grid);
  Source_ListView->setObjectName(QStringLiteral("Source_ListView"));
  Crypted_ListView = new FileListView(p.lists.Crypted, iconProvider_, grid);
  Crypted_ListView->setObjectName(QStringLiteral("Crypted_ListView"));
  // Each list names the other as its partner, the only list whose items it accepts as a drop.
  Source_ListView->SetPartner(Crypted_ListView);
  Crypted_ListView->SetPartner(Source_ListView);
  // Inserted with stretch 1 just above each progress bar, so the two lists share the spare height.
  layout->insertWidget(layout->indexOf(ProgressBar1), Source_ListView, 1);
  layout->insertWidget(layout->indexOf(ProgressBar2), Crypted_ListView, 1);

  // Enter works on the selection of the list that has the focus, Delete
  // deletes it; the menus show the keys.
  for (QAction* a : {EncryptMenu, DecryptMenu}) {
    a->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  Source_ListView->addAction(EncryptMenu);
  Crypted_ListView->addAction(DecryptMenu);
  for (const auto& [list, kind] : {std::pair{Source_ListView, ListKind::Source},
                                   std::pair{Crypted_ListView, ListKind::Crypted}}) {
    // Parented to its list and active only inside it, so Delete removes files of the focused list
    // only.
    auto* del = new QAction(QStringLiteral("Delete"), list);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list->addAction(del);
    connect(del, &QAction::triggered, this, [&p, k = kind] { p.deleter.FileDel(k); });
  }
  // Watches the directory the lists show; onDirectoryShown below points it at each new directory.
  watcher_ = new DirectoryWatcher(p.lists, p.state, this);

  connect(Encrypt_Button, &QAction::triggered, this, [&p] { p.runner.EncrFileList(); });
  connect(EncryptMenu, &QAction::triggered, this, [&p] { p.runner.EncrFileList(); });
  connect(Decrypt_Button, &QAction::triggered, this, [&p] { p.runner.DecrFileList(); });
  connect(DecryptMenu, &QAction::triggered, this, [&p] { p.runner.DecrFileList(); });
  connect(MasterPwdExpire_Button, &QAction::triggered, this,
          [&p] { p.masterDialog.SetMasterPwdExpired(); });
  connect(PwdExpire_Button, &QAction::triggered, this, [&p] { p.policy.PwdExpire_ButtonClick(); });
  connect(StopProcess_Button, &QAction::triggered, this,
          [&p] { p.runner.StopProcess_ButtonClick(); });
  connect(Help_Button, &QAction::triggered, this, [this] { OpenHelp(20); });
  connect(DES_Button, &QToolButton::clicked, this, &TMainWin::SetDES);
  connect(TDES_Button, &QToolButton::clicked, this, &TMainWin::SetTripleDES);
  connect(IDEA_Button, &QToolButton::clicked, this, &TMainWin::SetIDEA);

  connect(Source_ListView, &FileListView::entered, this, &TMainWin::Source_ListViewEnter);
  connect(Crypted_ListView, &FileListView::entered, this, &TMainWin::Crypted_ListViewEnter);
  // A double-click encrypts in the source list and decrypts in the crypted list.
  connect(Source_ListView, &FileListView::activated, this, [&p] { p.runner.EncrFileList(); });
  connect(Crypted_ListView, &FileListView::activated, this, [&p] { p.runner.DecrFileList(); });
  // Crossed on purpose: items dropped on the crypted list come from the source list and are
  // encrypted, and items dropped on the source list are decrypted.
  connect(Crypted_ListView, &FileListView::droppedFromPartner, this,
          [&p] { p.runner.EncrFileList(); });
  connect(Source_ListView, &FileListView::droppedFromPartner, this,
          [&p] { p.runner.DecrFileList(); });
  // Both headers go to the same handler, told apart by the list kind.
  connect(Source_ListView, &FileListView::headerClicked, this,
          [&p](int c) { p.lists.Source_ListViewColumnClick(ListKind::Source, c); });
  connect(Crypted_ListView, &FileListView::headerClicked, this,
          [&p](int c) { p.lists.Source_ListViewColumnClick(ListKind::Crypted, c); });
  connect(Source_ListView, &FileListView::contextMenu, this,
          [this](const QPoint& at) { ShowListMenu(ListKind::Source, at); });
  connect(Crypted_ListView, &FileListView::contextMenu, this,
          [this](const QPoint& at) { ShowListMenu(ListKind::Crypted, at); });

  connect(PopupMenu1->addAction(QStringLiteral("Encrypt All")), &QAction::triggered, this,
          [&p] { p.runner.DoForAll(false); });
  connect(PopupMenu1->addAction(QStringLiteral("Decrypt All")), &QAction::triggered, this,
          [&p] { p.runner.DoForAll(true); });
  // The request's position is in viewport coordinates, hence the mapping through the viewport to a
  // global point.
  connect(User_DirectoryListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            PopupMenu1->popup(User_DirectoryListBox->viewport()->mapToGlobal(at));
          });
  // The selection model exists since BuildUi set the model; each new current row shows its folder
  // in the lists.
  connect(User_DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { TreeDirectoryChosen(index); });
  User_DirectoryListBox->installEventFilter(this);
  // Every directory the lists show, whoever chose it, updates the path line, the watcher and the
  // tree.
  p.lists.onDirectoryShown = [this](const QString& dir) {
    Path_Line->setText(dir);
    watcher_->Watch(dir);
    FollowDirectory(dir);
  };
  // The directory model reads the tree in the background: once the shown
  // directory's parent is read, the tree can point at it.
  connect(&dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    const QString shown = program_->lists.ShownDir();
    if (shown == loaded || shown.startsWith(loaded)) FollowDirectory(shown, true);
  });

  // Each item keeps the volume's root path as its data, which DriveChanged reads back.
  for (const Volume& v : MountedVolumes()) DriveComboBox1->addItem(v.displayName, v.rootPath);
  // activated is emitted only for a choice in the combo box, not for setCurrentIndex, so
  // DriveChanged's own change of index does not call it again.
  connect(DriveComboBox1, &QComboBox::activated, this, &TMainWin::DriveChanged);
}

void TMainWin::LoadSettings() {
  // An explicit settings path from the start options replaces the default one.
  store_ = std::make_unique<SettingsStore>(
      options_.settingsPath.isEmpty() ? SettingsStore::DefaultPath() : options_.settingsPath, port_,
      QDir::homePath(), DataDirectory() + QStringLiteral("/lockmere.svg"));
  store_->LoadSettings(values_);
  // Program takes its part of the settings first; the window geometry and bands follow.
  program_->ApplySettings(values_);
  ApplyWindowLayout(values_.window);
}

// Called from closeEvent and from FinishTermination, just before the program ends.
void TMainWin::SaveSettings() {
  program_->CollectSettings(values_);
  values_.window = CurrentWindowLayout();
  values_.view = CurrentViewState();
  store_->SaveSettings(values_);
}

void TMainWin::ApplyWindowLayout(const WindowLayout& layout) {
  // A default-built layout holds the designed values; equal sizes mean the window was never
  // resized.
  const WindowLayout designed;
  if (layout.width == designed.width && layout.height == designed.height) {
    // Never resized: the first start opens large enough for both lists to
    // show their columns on a 1280 by 800 screen, centred.
    const QRect screen = this->screen()->availableGeometry();
    // Example: with 1280 by 770 available, the window becomes min(1100, 1152) by min(720, 693),
    // that is 1100 by 693.
    resize(std::min(kFirstWidth, screen.width() * 9 / 10),
           std::min(kFirstHeight, screen.height() * 9 / 10));
    // rect() is local, so its centre is half the window's size; the window's centre lands on the
    // screen's centre.
    move(screen.center() - rect().center());
  } else {
    resize(layout.width, layout.height);
  }
  // Widths the person never set are fitted to the contents once the lists
  // are read; the others are kept.
  fitColumns_ = layout.sourceColumns == designed.sourceColumns &&
                layout.cryptedColumns == designed.cryptedColumns;
  // Column widths are applied once the views exist (Connect runs after).
  if (!fitColumns_)
    QTimer::singleShot(0, this, [this, layout] {
      // Five columns in each list, stored and restored in the same order.
      for (int c = 0; c < 5; ++c) {
        if (Source_ListView) Source_ListView->SetColumnWidth(c, layout.sourceColumns[c]);
        if (Crypted_ListView) Crypted_ListView->SetColumnWidth(c, layout.cryptedColumns[c]);
      }
    });
  const std::pair<QString, QToolBar*> named[] = {{QStringLiteral("StatusBar1"), StatusBar1},
                                                 {QStringLiteral("StatusBar2"), StatusBar2},
                                                 {QStringLiteral("StatusBar3"), StatusBar3},
                                                 {QStringLiteral("Method_Panel"), Method_Panel}};
  // The bands in their order, each starting a row or joining the one before.
  std::vector<std::vector<QToolBar*>> rows;
  std::vector<QToolBar*> placed;
  // Example: bands StatusBar2 (break), StatusBar1, Method_Panel (break), StatusBar3 give the rows
  // [StatusBar2, StatusBar1] and [Method_Panel, StatusBar3]. The first band starts a row even
  // without a break.
  for (const StatusBand& band : layout.bands) {
    QToolBar* bar = nullptr;
    for (const auto& [name, b] : named) {
      if (name == band.control) bar = b;
    }
    // A band naming no status control, or one already placed, keeps the design.
    if (!bar || std::find(placed.begin(), placed.end(), bar) != placed.end()) continue;
    if (band.lineBreak || rows.empty()) rows.emplace_back();
    rows.back().push_back(bar);
    // The stored width is what the band asks for, not a floor: the window
    // can always be made smaller.
    const QList<ElidedLabel*> panels = bar->findChildren<ElidedLabel*>();
    // Only a width between 1 and 3999 is used, shared evenly: a 600 wide band with three panels
    // asks 200 for each.
    if (band.width > 0 && band.width < 4000 && !panels.isEmpty()) {
      for (ElidedLabel* panel : panels) panel->setPreferredWidth(band.width / panels.size());
    }
    placed.push_back(bar);
  }
  for (const auto& [name, b] : named) {
    // A band missing from the settings gets a row of its own at the end, in the order of the table
    // above.
    if (std::find(placed.begin(), placed.end(), b) == placed.end()) rows.push_back({b});
  }
  // The bottom area stacks its rows upwards from the window's edge: the last
  // row goes in first.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // A break goes between rows only, never before the first one added.
    if (row != rows.rbegin()) addToolBarBreak(Qt::BottomToolBarArea);
    for (QToolBar* bar : *row) addToolBar(Qt::BottomToolBarArea, bar);
  }
}

void TMainWin::ApplyViewState(const ViewState& view) {
  // A divider of 0 or less keeps the splitter's designed sizes. Example: width 1100 and divider
  // 250 give {250, 850}.
  if (view.divider > 0) {
    splitter_->setSizes({view.divider, std::max(1, width() - view.divider)});
  }
  program_->lists.SortColumn = view.sortColumn;
  program_->lists.SortDescending = view.sortDescending;
  // The menu's check mark is set only for a style between 0 and 3; ChangeView is called with the
  // value either way.
  const ListStyle style = static_cast<ListStyle>(view.listStyle);
  ChangeView(style);
  const QList<QAction*> styles = viewGroup_->actions();
  if (view.listStyle >= 0 && view.listStyle < styles.size())
    styles[view.listStyle]->setChecked(true);
}

ViewState TMainWin::CurrentViewState() const {
  ViewState view;
  // value(0) gives 0 when the splitter reports no sizes, which ApplyViewState treats as "keep the
  // design".
  view.divider = splitter_->sizes().value(0);
  view.sortColumn = program_->lists.SortColumn;
  view.sortDescending = program_->lists.SortDescending;
  // Both lists always share a style, so the source list's one stands for both.
  view.listStyle = static_cast<int>(Source_ListView->Style());
  return view;
}

WindowLayout TMainWin::CurrentWindowLayout() const {
  // Starts from the loaded layout, so fields this method does not set are saved back unchanged.
  WindowLayout layout = values_.window;
  layout.width = width();
  layout.height = height();
  for (int c = 0; c < 5; ++c) {
    layout.sourceColumns[c] = Source_ListView->ColumnWidth(c);
    layout.cryptedColumns[c] = Crypted_ListView->ColumnWidth(c);
  }
  // The bands in the order they stand: by row, then from the left.
  std::vector<QToolBar*> bars = {StatusBar2, StatusBar1, Method_Panel, StatusBar3};
  // Sorted by row, then from the left, so the order can be read back by ApplyWindowLayout.
  std::stable_sort(bars.begin(), bars.end(), [](QToolBar* a, QToolBar* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  for (std::size_t i = 0; i < bars.size(); ++i) {
    layout.bands[i].control = bars[i]->objectName();
    layout.bands[i].width = bars[i]->width();
    // A break starts the first band and every band whose top differs from the one before:
    // StatusBar2 and StatusBar1 at one height, then Method_Panel lower, give breaks at bands 0 and
    // 2.
    layout.bands[i].lineBreak = i == 0 || bars[i]->y() != bars[i - 1]->y();
  }
  return layout;
}

void TMainWin::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  SetStatusBars();
}

void TMainWin::SetStatusBars() {
  // Each statistics panel takes a third of the status area's width; the
  // status line fills what its row leaves.
  const int third = std::max(1, (width() - 40) / 3);
  for (ElidedLabel* panel : statLabels_) panel->setPreferredWidth(third);
}

void TMainWin::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show starts the program; later shows, after a minimise for example, do nothing
  // more.
  if (started_) return;
  started_ = true;
  // Queued so StartUp runs from the event loop with the window already on screen.
  QTimer::singleShot(0, this, &TMainWin::StartUp);
}

void TMainWin::StartUp() {
  Program& p = *program_;
  // The stored method is selected, which makes a held password expire.
  SelectMethod(IsWritableMethod(p.options.Method) ? p.options.Method : 0);
  if (IsWritableMethod(p.options.Method)) p.SetMethod(p.options.Method);
  User_DirectoryListBox->setFocus();
  // Shows the start directory in the lists once; the tree has the focus first, as at every start.
  EnterTree();
  // Fitted only after EnterTree has filled the lists, so the contents decide the widths.
  if (fitColumns_) {
    Source_ListView->FitColumns();
    Crypted_ListView->FitColumns();
  }
  const CommandLine::Outcome outcome = p.commandLine.ProcessParameters(options_.arguments);
  // Without arguments the window never closes here; with them and an outcome that allows it,
  // questions are answered as cancelled and the close is queued, skipping the master password
  // prompt and the tip.
  if (!options_.arguments.isEmpty() && outcome.mayClose) {
    port_.SetClosing(true);
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  if (p.master.Store) p.masterDialog.PromptForMasterPwd();
  if (p.options.ShowTIP && dialogs_.tip) dialogs_.tip->Run(p.options.ShowTIP);
}

void TMainWin::EnterTree() {
  Program& p = *program_;
  // ListsPending makes this run only once; it is cleared before the directory is shown.
  if (!p.state.ListsPending) return;
  p.state.ListsPending = false;
  p.lists.ShowDirectory(QDir::currentPath());
  FollowDirectory(p.lists.ShownDir());
}

void TMainWin::closeEvent(QCloseEvent* event) {
  Program& p = *program_;
  // Ending after a signal: FinishTermination ends the program, once the files
  // out in applications have gone back.
  if (terminatingSignal_) {
    // Every close request after a signal is refused, since FinishTermination ends the program
    // itself.
    event->ignore();
    return;
  }
  if (p.state.Busy()) {
    // A file is processed: the request is not lost. With the Stop question
    // answered, the run stops as for Stop and the window closes after it.
    event->ignore();
    // A second close while waiting for the stop is refused without asking again.
    if (closeAfterStop_) return;
    p.runner.StopProcess_ButtonClick();
    // When the Stop question was declined, StopRequested stays unset and the window stays open.
    if (!p.state.StopRequested) return;
    closeAfterStop_ = true;
    // Polled every 50 ms until the run has ended.
    QTimer::singleShot(50, this, &TMainWin::CloseWhenIdle);
    return;
  }
  // The open files panel may refuse the close; the closing flag is then cleared so later questions
  // are asked normally again.
  if (!program_->openFiles.FormCloseQuery()) {
    port_.SetClosing(false);
    event->ignore();
    return;
  }
  SaveSettings();
  event->accept();
}

// Cleared before close() so that a later close during another run asks about stopping again;
// close() then goes through closeEvent's normal path.
void TMainWin::CloseWhenIdle() {
  if (program_->state.Busy()) {
    QTimer::singleShot(50, this, &TMainWin::CloseWhenIdle);
    return;
  }
  closeAfterStop_ = false;
  close();
}

void TMainWin::Terminate(int signo) {
  // A second signal while ending is ignored; the first one decides the exit status.
  if (terminatingSignal_) return;
  terminatingSignal_ = signo;
  // Questions and prompts from now on close at once as cancelled.
  port_.SetClosing(true);
  // Set before FinishTermination so a running file stops as it does for Stop.
  program_->state.StopRequested = true;
  FinishTermination();
}

void TMainWin::FinishTermination() {
  Program& p = *program_;
  // Any open dialog is closed as cancelled, one per pass, until none remain.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    p.state.StopRequested = true;
    modal->close();
  }
  // Repeated every 50 ms until no file is processed and no modal dialog is open.
  if (p.state.Busy() || QApplication::activeModalWidget()) {
    QTimer::singleShot(50, this, &TMainWin::FinishTermination);
    return;
  }
  // Cleared only once nothing runs, before the files out in applications are encrypted back.
  p.state.StopRequested = false;
  p.openFiles.EncryptAllNow(4000);
  SaveSettings();
  // Example: SIGTERM (15) ends the program with status 143; main returns the same value.
  QCoreApplication::exit(128 + terminatingSignal_);
}

void TMainWin::SelectMethod(int method) {
  // 0 stands for the stored method; example: with Idea stored, SelectMethod(0) checks the IDEA
  // button and makes it blue, the other two black.
  if (method == 0) method = program_->options.Method;
  const std::pair<int, QToolButton*> buttons[] = {
      {Des, DES_Button}, {TripleDes, TDES_Button}, {Idea, IDEA_Button}};
  for (const auto& [m, button] : buttons) {
    button->setChecked(m == method);
    button->setStyleSheet(m == method ? QStringLiteral("color: blue;")
                                      : QStringLiteral("color: black;"));
  }
}

// Returns true, with a wait message, while a file is processed. SelectMethod(0) then undoes the
// check mark a click on another method button has already moved.
bool TMainWin::TurnedAway() {
  // Settings that a run works with do not change under it.
  if (!program_->state.Busy()) return false;
  program_->progress.UpdateStatus(QStringLiteral("Please wait until the process is finished."));
  SelectMethod(0);
  return true;
}

void TMainWin::SetDES() {
  // The buttons change first, then Program takes the method.
  if (TurnedAway()) return;
  SelectMethod(Des);
  program_->SetMethod(Des);
}

void TMainWin::SetIDEA() {
  if (TurnedAway()) return;
  SelectMethod(Idea);
  program_->SetMethod(Idea);
}

void TMainWin::SetTripleDES() {
  if (TurnedAway()) return;
  SelectMethod(TripleDes);
  program_->SetMethod(TripleDes);
}

ElidedLabel* TMainWin::StatLabel(StatPanel panel) const {
  return statLabels_[static_cast<int>(panel)];
}

// Help() always sets help_, so the message can list the places that were searched.
void TMainWin::OpenHelp(int context) {
  if (Help()->ShowTopic(context)) return;
  port_.ShowMessage(QStringLiteral("The help page %1 was not found. It was looked for in:\n%2")
                        .arg(QLatin1String(HelpWindow::kPageName),
                             help_->PageCandidates().join(QLatin1Char('\n'))),
                    MessageType::Error, mbOK);
}

HelpWindow* TMainWin::Help() {
  // Made when first asked for: the settings name the help page.
  if (!help_) {
    help_ = new HelpWindow(this);
    // The candidates are fixed when the window is first made, from the settings loaded at that
    // time.
    help_->SetPageCandidates(HelpPageCandidates(HelpFile(values_)));
  }
  return help_;
}

// The focused list's heading turns blue with its highlighted image, and only its own action
// (Encrypt here) is enabled.
void TMainWin::Source_ListViewEnter() {
  Avail_Label->setStyleSheet(QString::fromLatin1(kBlue));
  Crypted_Label->setStyleSheet(QString::fromLatin1(kNavy));
  Open_Image->hide();
  Open_Image_Hl->show();
  Closed_Image->show();
  Closed_Image_Hl->hide();
  Encrypt_Button->setEnabled(true);
  EncryptMenu->setEnabled(true);
  Decrypt_Button->setEnabled(false);
  DecryptMenu->setEnabled(false);
}

void TMainWin::Crypted_ListViewEnter() {
  Crypted_Label->setStyleSheet(QString::fromLatin1(kBlue));
  Avail_Label->setStyleSheet(QString::fromLatin1(kNavy));
  Closed_Image->hide();
  Closed_Image_Hl->show();
  Open_Image->show();
  Open_Image_Hl->hide();
  Decrypt_Button->setEnabled(true);
  DecryptMenu->setEnabled(true);
  Encrypt_Button->setEnabled(false);
  EncryptMenu->setEnabled(false);
}

// Both lists always take the same style.
void TMainWin::ChangeView(ListStyle style) {
  Source_ListView->SetListViewStyle(style);
  Crypted_ListView->SetListViewStyle(style);
}

void TMainWin::ShowListMenu(ListKind kind, const QPoint& at) {
  Program& p = *program_;
  // A fresh menu each time, run modally by exec and destroyed on return.
  QMenu menu(this);
  if (kind == ListKind::Source) {
    connect(menu.addAction(QStringLiteral("Encrypt")), &QAction::triggered, this,
            [&p] { p.runner.EncrFileList(); });
    connect(menu.addAction(QStringLiteral("Open")), &QAction::triggered, this,
            [&p] { p.openFiles.ProcessCmd(QStringLiteral("open")); });
    connect(menu.addAction(QStringLiteral("Print")), &QAction::triggered, this,
            [&p] { p.openFiles.ProcessCmd(QStringLiteral("print")); });
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [&p] { p.deleter.FileDel(ListKind::Source); });
  } else {
    // Opening and printing a crypted file is refused with a message while a file is processed.
    auto handOver = [&p](const QString& verb) {
      if (p.state.Busy()) {
        p.progress.UpdateStatus(QStringLiteral("Please wait until the process is finished."));
        return;
      }
      p.openFiles.ProcessDecrCmd(verb);
    };
    connect(menu.addAction(QStringLiteral("Decrypt")), &QAction::triggered, this,
            [&p] { p.runner.DecrFileList(); });
    connect(menu.addAction(QStringLiteral("Open")), &QAction::triggered, this,
            [handOver] { handOver(QStringLiteral("open")); });
    connect(menu.addAction(QStringLiteral("Print")), &QAction::triggered, this,
            [handOver] { handOver(QStringLiteral("print")); });
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [&p] { p.deleter.FileDel(ListKind::Crypted); });
  }
  // The keys that do the same in the list.
  for (QAction* a : menu.actions()) {
    if (a->text() == QLatin1String("Delete")) a->setShortcut(QKeySequence::Delete);
    if (a->text() == QLatin1String("Encrypt") || a->text() == QLatin1String("Decrypt")) {
      a->setShortcut(QKeySequence(Qt::Key_Return));
    }
  }
  // at is already global, as the lists' contextMenu signal delivers it.
  menu.exec(at);
}

void TMainWin::DriveChanged(int index) {
  QString root = DriveComboBox1->itemData(index).toString();
  // A volume that is not ready is never entered.
  if (!VolumeReady(root)) {
    if (!dialogs_.comboChange) return;
    root = dialogs_.comboChange->Run();
    if (root.isEmpty()) return;
    // findData gives -1 for a root that is not listed, which leaves the combo box with no current
    // item.
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(root));
  }
  // The tree is rooted at the volume and the lists show its root directory.
  User_DirectoryListBox->setRootIndex(dirModel_.index(root));
  program_->lists.ShowDirectory(root);
}

void TMainWin::TreeDirectoryChosen(const QModelIndex& index) {
  // Current changes made by FollowDirectory itself are ignored, which keeps the tree and the lists
  // from calling each other in a loop.
  if (followingDirectory_ || !index.isValid()) return;
  // The tree already shows the folder chosen in it: it is left as it is.
  choosingInTree_ = true;
  program_->lists.ShowDirectory(dirModel_.filePath(index));
  choosingInTree_ = false;
}

void TMainWin::FollowDirectory(const QString& dir, bool whileLoading) {
  // The tree shows the directory the lists show, also when the logic moved
  // there itself (a directory run). It reads its folders in the background,
  // and rows that arrive may push the shown folder out of sight: it is
  // brought back then, until the person takes the tree in hand.
  if (choosingInTree_) return;
  const QModelIndex index = dirModel_.index(dir);
  // A path the model has not read yet has no index; the directoryLoaded connection calls again
  // once it is read.
  if (!index.isValid()) return;
  followingDirectory_ = true;
  if (whileLoading) {
    // While loading, the tree is asked to keep following the row; otherwise it follows it once.
    User_DirectoryListBox->KeepFollowing(index);
  } else {
    User_DirectoryListBox->Follow(index);
  }
  followingDirectory_ = false;
}

}  // namespace lockmere
