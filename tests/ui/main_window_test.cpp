// The window through its real widgets, on a temporary directory and a
// temporary settings file, with the desktop's launcher replaced.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

#include "processing/directory_watcher.h"
#include "support/fake_launcher.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_dialog.h"
#include "ui/dialogs/drive_error_dialog.h"
#include "ui/dialogs/file_password_dialog.h"
#include "ui/dialogs/master_password_form.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/tip_dialog.h"
#include "ui/help_window.h"
#include "ui/main_win.h"
#include "ui/modal_driver.h"

using namespace lockmere;
using test::ModalDriver;

namespace {

// A window with its dialogs, as the program creates them.
struct Harness {
  // Builds the window from the shown directory, the settings file, the command-line arguments and
  // the launcher, then each dialog as a child of that window.
  Harness(const QString& dir, const QString& settings, const QStringList& args,
          AppLauncher& launcher)
      : win(StartOptions{settings, args, dir, &launcher}),
        encrypt(&win),
        decrypt(&win),
        about(&win),
        preferences(&win),
        del(&win),
        comboChange(&win),
        masterPwd(&win),
        tip(&win) {
    // Hands the dialogs to the window; the window is declared first, so it is built before the
    // dialogs and destroyed after them.
    win.SetDialogs(
        {&encrypt, &decrypt, &about, &preferences, &del, &comboChange, &masterPwd, &tip});
  }
  TMainWin win;
  TEncrypt encrypt;
  TDecrypt decrypt;
  TAbout about;
  TPreferences preferences;
  TDelDialog del;
  TComboChange comboChange;
  TMasterPwd_Form masterPwd;
  TTIP_Form tip;
};

// Clears first, so the typed text replaces anything a retry left in the field.
void Type(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Sends Return as a real key press, so the dialog's own key handling decides what follows.
void Enter(QWidget* w) {
  QTest::keyClick(w, Qt::Key_Return);
}

}  // namespace

// Drives the real main window and its dialogs with simulated mouse and keys. Each test writes
// files into dir_, then Start writes a settings file into config_ and shows the window; each modal
// dialog is answered by a ModalDriver whose expectations are queued before the action that opens
// it.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // The directory the window shows; cleanup empties it and makes it again between tests.
  QTemporaryDir dir_;
  // Holds the settings file and the master key file, and init makes it HOME.
  QTemporaryDir config_;
  test::FakeLauncher launcher_;
  // Built by Start and reset in cleanup, so each test gets a fresh window.
  std::unique_ptr<Harness> h_;

  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  void Write(const QString& name, const QByteArray& data) {
    QFile f(Path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  QByteArray Read(const QString& name) const {
    QFile f(Path(name));
    // A missing file reads as "<missing>", so a comparison fails with a readable value instead of
    // an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  bool Has(const QString& name) const { return QFileInfo::exists(Path(name)); }

  // Starts from first-run values with the tip turned off; edit may change any value, but the
  // master-password storage flag and key location are set after it and so always win.
  void WriteSettings(bool store, const std::function<void(SettingsValues&)>& edit = {}) {
    SettingsValues v = FirstRunValues(config_.path(), QString());
    v.showTip = false;
    if (edit) edit(v);
    v.masterStore = store;
    v.masterDir = config_.path() + "/keys.460";
    // A port that answers every question with OK, cancel or skip, so saving settings can never
    // open a dialog.
    struct Quiet : UserPort {
      MessageResult ShowMessage(const QString&, MessageType, unsigned) override { return mrOk; }
      int ShowFilePrompt(const FilePromptSetup&, const SubmitHandler&, PasswordEntry*) override {
        return prCancel;
      }
      int ShowMasterPrompt(const SubmitHandler&, const NotUseHandler&) override { return prCancel; }
      DeleteChoice ConfirmDelete(const QString&) override { return DeleteChoice::Skip; }
      void SetStatusText(const QString&) override {}
      void SetToolEnabled(ToolButton, bool) override {}
      void ShowProgressBars(bool) override {}
      void SetProgressBars(int, int) override {}
      void SetStatPanel(StatPanel, const QString&) override {}
    } quiet;
    // The store gets the same config directory the window is given, so the window reads back
    // exactly these values.
    SettingsStore settings(SettingsPath(), quiet, config_.path(), QString());
    QVERIFY(settings.SaveSettings(v));
  }
  QString SettingsPath() const { return config_.path() + "/crypt file.ini"; }

  void Start(const QStringList& args = {}, bool store = false,
             const std::function<void(SettingsValues&)>& edit = {}) {
    // Settings reach the disk before the window exists, because the window is built from them.
    WriteSettings(store, edit);
    h_ = std::make_unique<Harness>(dir_.path(), SettingsPath(), args, launcher_);
    h_->win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h_->win));
    // Waits until the first reading of the lists is done, so each test acts on filled lists.
    QTRY_VERIFY(!h_->win.Prog().state.ListsPending);
  }

  // Clicks the items with these names in a list, the first plainly and the
  // others with Ctrl, as a person selects them.
  void Select(FileListView* list, const QStringList& names) {
    QTreeView* view = list->Details();
    bool first = true;
    for (const QString& name : names) {
      // Finds the row by exact caption in the first column, taking at most one match.
      const QModelIndexList found = view->model()->match(
          view->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
      QVERIFY2(!found.isEmpty(), qPrintable(name));
      const QRect r = view->visualRect(found.first());
      // Clicks the row's centre; Ctrl adds each later row to the selection instead of replacing
      // it.
      QTest::mouseClick(view->viewport(), Qt::LeftButton,
                        first ? Qt::NoModifier : Qt::ControlModifier, r.center());
      first = false;
    }
  }

  QString Status() const { return h_->win.StatusLine()->text(); }

  // The list's pop-up menu, then its "Delete", as a person chooses it.
  void DeleteFromListMenu(FileListView* list) {
    // An open menu runs its own event loop, so the choice is queued on a timer first; after 100 ms
    // it picks the pop-up's Delete item, and does nothing if no pop-up is open.
    QTimer::singleShot(100, this, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() == "Delete") {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
        }
      }
    });
    QWidget* viewport = list->Details()->viewport();
    // A context-menu event at 5,5 in the viewport opens the list's pop-up as a right click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
  }

  // Matches the exact text, ampersands included, in one top-level menu; returns null when the menu
  // or the item is missing.
  QAction* MenuItem(const QString& menu, const QString& item) const {
    for (QAction* top : h_->win.menuBar()->actions()) {
      if (top->text() != menu || !top->menu()) continue;
      for (QAction* a : top->menu()->actions()) {
        if (a->text() == item) return a;
      }
    }
    return nullptr;
  }

  // Whether the help window shows the heading of a topic.
  static bool ShowsHeading(QTextBrowser* browser, const QString& heading) {
    // Only matches inside a heading block count, so the same words in body text are skipped; the
    // heading counts as shown only when its cursor rectangle lies inside the visible viewport.
    QTextCursor at = browser->document()->find(heading);
    while (!at.isNull() && at.block().blockFormat().headingLevel() == 0) {
      at = browser->document()->find(heading, at);
    }
    if (at.isNull()) return false;
    const QRect where = browser->cursorRect(at);
    return browser->viewport()->rect().contains(where);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    launcher_.launches.clear();
    launcher_.fail = false;
    // HOME points at the config directory for each test, never at the real home.
    qputenv("HOME", config_.path().toUtf8());
  }
  void cleanup() {
    if (h_) {
      // Stops the open-file timer and forgets opened files before closing, so the close meets no
      // files left from the test and no timer fires after the window is gone.
      h_->win.Prog().openFiles.NotifyOpenFiles_Timer.stop();
      h_->win.Prog().state.OpenFiles = OpFilesR{};
      h_->win.close();
    }
    h_.reset();
    // Empties the shown directory and makes it again for the next test.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
  }

  void encryptsBySelectionAndTypingThenDecrypts() {
    // Checks the password dialog's rules in turn: a five-character password is refused, then a
    // verification differing only in case, each time with the fields kept, and the third answer
    // encrypts both files with one password.
    Write("a.txt", "alpha");
    Write("b.txt", "bravo");
    Start();
    Select(h_->win.Source_ListView, {"a.txt", "b.txt"});
    ModalDriver driver;
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      QVERIFY(d->CancelAll->isVisible());
      QVERIFY(d->OnePwdList_CheckBox->isEnabled());
      Type(d->MaskEdit1, "abcde");
      Enter(d->MaskEdit1);  // to the verification field
      QVERIFY(d->MaskEdit2->hasFocus() || QApplication::focusWidget() == nullptr);
      Type(d->MaskEdit2, "abcde");
      Enter(d->MaskEdit2);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("Too few characters in password."));
      test::Press(box, QMessageBox::Ok);
    });
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      QCOMPARE(d->MaskEdit1->text(), QStringLiteral("abcde"));  // the dialog stays filled
      Type(d->MaskEdit1, "Secret-1");
      Type(d->MaskEdit2, "secret-1");
      // One password for the whole list, so the single answer serves both files and no second
      // dialog appears.
      d->OnePwdList_CheckBox->setChecked(true);
      Enter(d->MaskEdit2);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("Verification failed."));
      test::Press(box, QMessageBox::Ok);
    });
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      QCOMPARE(d->MaskEdit2->text(), QStringLiteral("secret-1"));
      QVERIFY(d->OnePwdList_CheckBox->isChecked());
      Type(d->MaskEdit2, "Secret-1");
      Enter(d->MaskEdit2);
    });
    h_->win.Encrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
    QVERIFY(!Has("a.txt"));
    QVERIFY(Has("a.txt.cry"));
    QVERIFY(Has("b.txt.cry"));
    QCOMPARE(h_->encrypt.MaskEdit1->text(), QString());  // emptied once taken over
    QCOMPARE(h_->win.Prog().lists.Crypted.rowCount(), 2);

    Select(h_->win.Crypted_ListView, {"a.txt", "b.txt"});
    // Decryption asks once per file here, so two answers are queued.
    for (int i = 0; i < 2; ++i) {
      driver.Expect("lockmere::TDecrypt", [](QWidget* w) {
        auto* d = static_cast<TDecrypt*>(w);
        Type(d->MaskEdit1, "Secret-1");
        Enter(d->MaskEdit1);
      });
    }
    // Enabled by hand before the trigger, so the action is not ignored while disabled.
    h_->win.Decrypt_Button->setEnabled(true);
    h_->win.Decrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QCOMPARE(Read("a.txt"), QByteArray("alpha"));
    QCOMPARE(Read("b.txt"), QByteArray("bravo"));
    QVERIFY(!Has("a.txt.cry"));
    // Afterwards the progress bars are hidden and the status is back to Idle.
    QVERIFY(!h_->win.ProgressBar1->isVisible());
    QCOMPARE(Status(), QStringLiteral("Idle."));
  }

  void cancelAllEndsTheRun() {
    // Cancel All at the first of three prompts leaves all three files unencrypted and the stop
    // button disabled.
    for (const char* n : {"c1", "c2", "c3"}) Write(n, n);
    Start();
    Select(h_->win.Source_ListView, {"c1", "c2", "c3"});
    ModalDriver driver;
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      QTest::mouseClick(static_cast<TEncrypt*>(w)->CancelAll, Qt::LeftButton);
    });
    h_->win.Encrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(Has("c1") && Has("c2") && Has("c3"));
    QVERIFY(!Has("c1.cry"));
    QVERIFY(!h_->win.StopProcess_Button->isEnabled());
  }

  void stopDuringALargeFileAsksFirst() {
    {
      // 96 MiB, so processing is still under way when the timed stop fires.
      std::ofstream big(Path("big.bin").toStdString(), std::ios::binary);
      std::string chunk(1 << 20, 'z');
      for (int i = 0; i < 96; ++i)
        big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    Start();
    Select(h_->win.Source_ListView, {"big.bin"});
    ModalDriver driver;
    TMainWin* win = &h_->win;
    driver.Expect("lockmere::TEncrypt", [win](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      Type(d->MaskEdit1, "Secret-1");
      Type(d->MaskEdit2, "Secret-1");
      // Stop once the file is under way.
      QTimer::singleShot(150, win, [win] { win->StopProcess_Button->trigger(); });
      Enter(d->MaskEdit2);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("Do you really want to cancel the process?"));
      test::Press(box, QMessageBox::Ok);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("You have aborted processing big.bin."));
      test::Press(box, QMessageBox::Ok);
    });
    h_->win.Encrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(Has("big.bin"));
    // big.bin keeps its full size and no partial or temporary file is left, hidden ones included.
    QCOMPARE(QFileInfo(Path("big.bin")).size(), qint64(96) << 20);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
  }

  void listCommandsActOnTheShownDirectoryAfterTheCommandLine() {
    // A command line that works in another directory and then leaves the
    // window open: the lists still show the start directory, and a command
    // from them must act there, not on a same-named file elsewhere.
    QTemporaryDir other;
    const QString elsewhere = other.path() + "/same.txt";
    Write("same.txt", "shown");
    {
      QFile f(elsewhere);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("elsewhere");
      QFile g(other.path() + "/x.txt");
      QVERIFY(g.open(QIODevice::WriteOnly));
      g.write("x");
    }
    ModalDriver driver;
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      Type(d->MaskEdit1, "Secret-12");
      Type(d->MaskEdit2, "Secret-12");
      Enter(d->MaskEdit2);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QVERIFY(test::MessageText(box).startsWith("Cannot open the directory of"));
      test::Press(box, QMessageBox::Ok);
    });
    // x.txt is encrypted in the other directory, the second path names a missing directory and
    // brings the error box, and the window then stays open.
    Start({other.path() + "/x.txt", "/no/such/directory/y.txt"});
    QTRY_VERIFY(QFileInfo::exists(other.path() + "/x.txt.cry"));
    QVERIFY(h_->win.isVisible());
    // Compared with the canonical path, as the lists report it.
    QCOMPARE(h_->win.Prog().lists.ShownDir(), QDir(dir_.path()).canonicalPath());

    Select(h_->win.Source_ListView, {"same.txt"});
    driver.Expect("lockmere::TDelDialog", [](QWidget* w) {
      // Button3 is the same button deleteAllFromTheListMenu presses.
      QTest::mouseClick(static_cast<TDelDialog*>(w)->Button3, Qt::LeftButton);
    });
    DeleteFromListMenu(h_->win.Source_ListView);
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(!Has("same.txt"));  // the shown file was wiped
    QFile f(elsewhere);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("elsewhere"));  // the other one never touched
  }

  void closingDuringAFileStopsItFirstThenCloses() {
    {
      std::ofstream big(Path("big.bin").toStdString(), std::ios::binary);
      std::string chunk(1 << 20, 'c');
      for (int i = 0; i < 96; ++i)
        big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    Start();
    Select(h_->win.Source_ListView, {"big.bin"});
    ModalDriver driver;
    TMainWin* win = &h_->win;
    driver.Expect("lockmere::TEncrypt", [win](QWidget* w) {
      auto* d = static_cast<TEncrypt*>(w);
      Type(d->MaskEdit1, "Secret-1");
      Type(d->MaskEdit2, "Secret-1");
      // The person closes the window once the file is under way.
      QTimer::singleShot(150, win, [win] { win->close(); });
      Enter(d->MaskEdit2);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("Do you really want to cancel the process?"));
      test::Press(box, QMessageBox::Ok);
    });
    driver.Expect("QMessageBox", [](QWidget* box) {
      QCOMPARE(test::MessageText(box), QStringLiteral("You have aborted processing big.bin."));
      test::Press(box, QMessageBox::Ok);
    });
    h_->win.Encrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    // Polls until hidden, so a close carried out after the abort is still seen.
    QTRY_VERIFY(!h_->win.isVisible());  // the close was not lost
    QCOMPARE(QFileInfo(Path("big.bin")).size(), qint64(96) << 20);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
  }

  void deleteAllFromTheListMenu() {
    // Delete All at the first file's dialog removes all three selected files with one answer, and
    // the list empties.
    for (const char* n : {"d1", "d2", "d3"}) Write(n, n);
    Start();
    Select(h_->win.Source_ListView, {"d1", "d2", "d3"});
    ModalDriver driver;
    driver.Expect("lockmere::TDelDialog", [this](QWidget* w) {
      auto* d = static_cast<TDelDialog*>(w);
      // The dialog names the first selected file by full path followed by a question mark.
      QCOMPARE(d->FName_Label->text(), Path("d1") + "?");
      QTest::mouseClick(d->Button3, Qt::LeftButton);  // "Delete &All"
    });
    DeleteFromListMenu(h_->win.Source_ListView);
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(!Has("d1") && !Has("d2") && !Has("d3"));
    QCOMPARE(h_->win.Prog().lists.Source.rowCount(), 0);
  }

  void methodButtonExpiresTheSessionPassword() {
    // With one password per session, m2 is encrypted with the answer given for m1 and no new
    // prompt; choosing Triple-DES drops that password, so m3 prompts again and is written with the
    // new method.
    for (const char* n : {"m1", "m2", "m3"}) Write(n, n);
    Start();
    QVERIFY(h_->win.IDEA_Button->isChecked());
    h_->win.Prog().pwd.OnePerSession = true;
    ModalDriver driver;
    // Queues one answer; it is called twice, matching the two prompts the test expects.
    auto answer = [&driver] {
      driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
        auto* d = static_cast<TEncrypt*>(w);
        Type(d->MaskEdit1, "Session-1");
        Type(d->MaskEdit2, "Session-1");
        Enter(d->MaskEdit2);
      });
    };
    answer();
    Select(h_->win.Source_ListView, {"m1"});
    h_->win.Encrypt_Button->trigger();
    Select(h_->win.Source_ListView, {"m2"});
    h_->win.Encrypt_Button->trigger();  // the session password serves
    QVERIFY(Has("m2.cry"));
    // The expire button is enabled while the session password from m1 is held, and disabled once
    // the method change drops it.
    QVERIFY(h_->win.PwdExpire_Button->isEnabled());
    QTest::mouseClick(h_->win.TDES_Button, Qt::LeftButton);
    QCOMPARE(Status(), QStringLiteral("Since your default encryption method has changed, you will "
                                      "be prompted to assign a new password."));
    QVERIFY(h_->win.TDES_Button->isChecked());
    QVERIFY(!h_->win.PwdExpire_Button->isEnabled());
    answer();
    Select(h_->win.Source_ListView, {"m3"});
    h_->win.Encrypt_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
    // Reads the method name stored in the encrypted file, confirming m3 used Triple-DES.
    QCOMPARE(QString::fromStdString(ReadMethodName(Path("m3.cry").toStdString())),
             QStringLiteral("3xDES"));
  }

  void methodButtonsWaitWhileSomethingRuns() {
    // With a deleting task marked as running, a method button leaves the method and buttons as
    // they were and asks the person to wait; the mark is removed at the end so cleanup starts
    // idle.
    Start();
    h_->win.Prog().state.Add(paDeleting);
    QTest::mouseClick(h_->win.DES_Button, Qt::LeftButton);
    QCOMPARE(Status(), QStringLiteral("Please wait until the process is finished."));
    QVERIFY(h_->win.IDEA_Button->isChecked());
    QVERIFY(!h_->win.DES_Button->isChecked());
    QCOMPARE(h_->win.Prog().options.Method, int(Idea));
    h_->win.Prog().state.Remove(paDeleting);
  }

  void closeCheckWithAFileOut() {
    // An encrypted file opened through the launcher holds up closing: Cancel keeps the window
    // open; once the fake process stops, the file is encrypted again and a second close asks
    // nothing.
    Write("o.txt", "out");
    {
      TKV_Pwd engine;
      engine.SetClearPassword("Secret-1", 8);
      // Encrypted beforehand with a separate engine; the plain file is removed so only the .cry
      // file is listed.
      QCOMPARE(engine.EncryptFile(Path("o.txt").toStdString(), Idea), crOk);
      QFile::remove(Path("o.txt"));
    }
    Start();
    Select(h_->win.Crypted_ListView, {"o.txt"});
    ModalDriver driver;
    driver.Expect("lockmere::TDecrypt", [](QWidget* w) {
      auto* d = static_cast<TDecrypt*>(w);
      Type(d->MaskEdit1, "Secret-1");
      Enter(d->MaskEdit1);
    });
    // Opens the selected encrypted file, prompting for its password and making exactly one launch.
    h_->win.Prog().openFiles.ProcessDecrCmd("open");
    QCOMPARE(int(launcher_.launches.size()), 1);
    const QString text =
        "Some crypted files have been decrypted  and opened in their associated applications. If "
        "you press 'OK' then program will exit without re-encrypting the opened files. Press "
        "'Cancel' button to ensure that all such files are closed. Terminate respective "
        "applications.";
    driver.Expect("QMessageBox", [text](QWidget* box) {
      QCOMPARE(test::MessageText(box), text);
      test::Press(box, QMessageBox::Cancel);
    });
    h_->win.close();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(h_->win.isVisible());
    // The application ends: the file goes back, and closing needs no question.
    launcher_.launches[0].process->running = false;
    QTRY_VERIFY(Has("o.txt.cry") && !Has("o.txt"));
    h_->win.close();
    QVERIFY(!h_->win.isVisible());
  }

  // ----------------------------------------------------------------- About box

  void aboutFromTheMenuShowsTheSystemThePictureAndTheProjectsVersion() {
    Start();
    // The version the project declares, read from its build description.
    QFile cmake(QStringLiteral(LOCKMERE_SOURCE_DIR "/CMakeLists.txt"));
    QVERIFY(cmake.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch declared =
        QRegularExpression(R"(project\(\s*Lockmere\s+VERSION\s+([0-9.]+))")
            .match(QString::fromUtf8(cmake.readAll()));
    QVERIFY(declared.hasMatch());
    ModalDriver driver;
    driver.Expect("lockmere::TAbout", [&declared](QWidget* w) {
      auto* about = static_cast<TAbout*>(w);
      QVERIFY(!about->Label6->text().isEmpty());
      // Label9 must be a positive whole number, while Label6 and the picture only need to be
      // non-empty.
      QVERIFY(QRegularExpression("^[0-9]+$").match(about->Label9->text()).hasMatch());
      QVERIFY(about->Label9->text().toULongLong() > 0);
      QVERIFY(!about->Image1->pixmap().isNull());
      QCOMPARE(about->Label12->text(), "Version " + declared.captured(1));
      QTest::mouseClick(about->Ok_Button, Qt::LeftButton);
    });
    QAction* item = MenuItem("&Help", "&About...");
    QVERIFY(item);
    item->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
  }

  // ---------------------------------------------------------------------- Help

  void helpOpensInItsOwnWindowAtTheTopic() {
    Start();
    h_->win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h_->win));
    // F1: the main window's topic.
    QTest::keyClick(h_->win.User_DirectoryListBox, Qt::Key_F1);
    HelpWindow* help = h_->win.Help();
    QTRY_VERIFY(help->isVisible());
    QVERIFY(help->Browser()->source().toLocalFile().endsWith("/Lockmere.html"));
    QCOMPARE(help->Browser()->source().fragment(), QStringLiteral("context-20"));
    QTRY_VERIFY(ShowsHeading(help->Browser(), "The main window"));
    // Another topic further down: the page scrolls there.
    h_->win.OpenHelp(70);
    QTRY_VERIFY(ShowsHeading(help->Browser(), "Deleting and wiping"));
    QVERIFY(help->Browser()->verticalScrollBar()->value() > 0);
    QVERIFY(!ShowsHeading(help->Browser(), "The main window"));
    help->close();

    // From a modal dialog: the tip's "More Info..." opens a help window that
    // the tip does not block.
    ModalDriver driver;
    // The tip's Button2 opens help while the tip is still modal; the help window is parented to
    // the tip, so the tip does not block it, and it shows the topic of the tip last shown.
    driver.Expect("lockmere::TTIP_Form", [help](QWidget* w) {
      auto* tip = static_cast<TTIP_Form*>(w);
      QTest::mouseClick(tip->Button2, Qt::LeftButton);
      QVERIFY(help->isVisible());
      QCOMPARE(help->parentWidget(), w);
      QCOMPARE(help->Browser()->source().fragment(),
               QStringLiteral("context-%1").arg(TTIP_Form::TipAt(tip->LastTip()).helpContext));
      QTest::mouseClick(tip->Ok_Button, Qt::LeftButton);
    });
    MenuItem("&Help", "&Tips")->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
  }

  void aMissingHelpPageIsReported() {
    // Replaces the page candidates with one path that does not exist; Help must report the page
    // name and that path, and leave the help window hidden.
    Start();
    const QString nowhere = Path("no-such-dir/Lockmere.html");
    h_->win.Help()->SetPageCandidates({nowhere});
    ModalDriver driver;
    driver.Expect("QMessageBox", [nowhere](QWidget* box) {
      const QString text = test::MessageText(box);
      QVERIFY2(text.contains("Lockmere.html") && text.contains(nowhere), qPrintable(text));
      test::Press(box, QMessageBox::Ok);
    });
    h_->win.Help_Button->trigger();
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
    QVERIFY(!h_->win.Help()->isVisible());
  }

  // ------------------------------------------------------------ Directory tree

  void aClickedFolderStaysUnderThePointer() {
    // Sixty folders numbered with two zero-padded digits, so they sort in number order and fill
    // more than one screen.
    for (int i = 0; i < 60; ++i)
      QVERIFY(QDir(dir_.path()).mkdir(QString("folder %1").arg(i, 2, 10, QChar('0'))));
    Start();
    DirectoryTree* tree = h_->win.User_DirectoryListBox;
    auto* model = tree->model();
    const QModelIndex top = static_cast<QFileSystemModel*>(model)->index(dir_.path());
    tree->expand(top);
    QTRY_COMPARE(model->rowCount(top), 60);
    // A short wait lets the model's background work settle before positions are measured.
    QTest::qWait(100);
    // Bring the folders into view with some above and below, then click the
    // third row from the top, as a person would.
    tree->scrollTo(model->index(40, 0, top), QAbstractItemView::PositionAtBottom);
    const QModelIndex firstShown = tree->indexAt(QPoint(20, 2));
    QVERIFY(firstShown.isValid());
    const QPersistentModelIndex clicked = tree->indexBelow(tree->indexBelow(firstShown));
    // On the folder's name, which starts after its indentation.
    const QPoint pointer = tree->visualRect(clicked).topLeft() + QPoint(12, 6);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, pointer);
    const QString folder = static_cast<QFileSystemModel*>(model)->filePath(clicked);
    QTRY_COMPARE(h_->win.Prog().lists.ShownDir(), folder);
    QTest::qWait(300);  // the folder's own reading arrives
    // After the folder's own contents load, the same row must still be under the pointer and
    // current.
    QCOMPARE(QPersistentModelIndex(tree->indexAt(pointer)), clicked);
    QCOMPARE(QPersistentModelIndex(tree->currentIndex()), clicked);
    QCOMPARE(h_->win.Path_Line->text(), folder);
    // Another program makes a folder that sorts above the rows in view: they
    // stay where they are.
    QVERIFY(QDir(dir_.path()).mkdir("folder 01b"));
    QTRY_COMPARE(model->rowCount(top), 61);
    QTest::qWait(100);
    // "folder 01b" sorts right after "folder 01", above the rows in view, yet the clicked row
    // stays under the pointer.
    QCOMPARE(QPersistentModelIndex(tree->indexAt(pointer)), clicked);
  }

  void theRowUnderThePointerLooksUnlikeTheSelectedOne() {
    // Selects f1, hovers f3 and leaves f4 plain, then compares pixel colours from one grab of the
    // viewport: all three must differ.
    for (int i = 0; i < 5; ++i) QVERIFY(QDir(dir_.path()).mkdir(QString("f%1").arg(i)));
    Start();
    DirectoryTree* tree = h_->win.User_DirectoryListBox;
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    const QModelIndex top = model->index(dir_.path());
    tree->expand(top);
    QTRY_COMPARE(model->rowCount(top), 5);
    // By path: the model sorts its rows in the background.
    auto folder = [&](int i) { return model->index(dir_.path() + QString("/f%1").arg(i)); };
    tree->setCurrentIndex(folder(1));
    // Setting the current index changes the shown directory, which is awaited before the grab.
    QTRY_COMPARE(h_->win.Prog().lists.ShownDir(), model->filePath(folder(1)));
    QTest::qWait(200);
    tree->scrollTo(folder(0), QAbstractItemView::PositionAtTop);
    const QModelIndex selected = folder(1);
    const QModelIndex hovered = folder(3);
    const QModelIndex plain = folder(4);
    for (const QModelIndex& row : {selected, hovered, plain}) {
      // Each row must be inside the viewport, or its colour would be read outside the grab.
      QVERIFY(tree->viewport()->rect().contains(QPoint(5, tree->visualRect(row).center().y())));
    }
    const QPoint over = tree->visualRect(hovered).center();
    // A synthetic hover move over f3, sent directly, so no real pointer is needed.
    QHoverEvent hover(QEvent::HoverMove, over, tree->viewport()->mapToGlobal(over), QPoint(0, 0));
    QApplication::sendEvent(tree->viewport(), &hover);
    const QImage shot = tree->viewport()->grab().toImage();
    // The colour at the right end of a row, away from its text.
    auto colour = [&](const QModelIndex& index) {
      const QRect r = tree->visualRect(index);
      // Two pixels inside the row's right edge, capped at three pixels inside the viewport for
      // rows wider than the view.
      return shot.pixelColor(std::min(tree->viewport()->width() - 3, r.right() - 2),
                             r.center().y());
    };
    QVERIFY2(colour(hovered) != colour(selected), qPrintable(colour(hovered).name()));
    QVERIFY2(colour(hovered) != colour(plain), qPrintable(colour(hovered).name()));
    QVERIFY(colour(selected) != colour(plain));
  }

  // ----------------------------------------------- Lists following the directory

  void filesOtherProgramsCreateOrRemoveAppearAndVanish() {
    Write("a.txt", "a");
    Start();
    const FileListModel& src = h_->win.Prog().lists.Source;
    QCOMPARE(src.Captions(), QStringList{"a.txt"});
    Write("b.txt", "b");
    // A ".cry" file shows in the encrypted list without its suffix.
    Write("c.txt.cry", "KV98");
    QTRY_COMPARE(src.Captions(), (QStringList{"a.txt", "b.txt"}));
    QTRY_COMPARE(h_->win.Prog().lists.Crypted.Captions(), QStringList{"c.txt"});
    QFile::remove(Path("a.txt"));
    QTRY_COMPARE(src.Captions(), QStringList{"b.txt"});

    // While something runs the lists wait, and follow once it is done.
    h_->win.Prog().state.Add(paDeleting);
    Write("d.txt", "d");
    // Waits the settle time plus two busy retries, long enough for the change to arrive if the
    // lists did not wait.
    QTest::qWait(DirectoryWatcher::kSettleMs + 2 * DirectoryWatcher::kBusyRetryMs);
    QCOMPARE(src.Captions(), QStringList{"b.txt"});
    h_->win.Prog().state.Remove(paDeleting);
    // Once the mark is removed, the held change is applied.
    QTRY_COMPARE(src.Captions(), (QStringList{"b.txt", "d.txt"}));
  }

  void keysWorkOnTheSelectionAndTheMenusShowThem() {
    Write("k.txt", "k");
    Start();
    // Return is the encrypt menu's shortcut; help, refresh and exit use the platform's standard
    // keys.
    QCOMPARE(h_->win.EncryptMenu->shortcut(), QKeySequence(Qt::Key_Return));
    QCOMPARE(MenuItem("&Help", "&Contents")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QCOMPARE(MenuItem("&View", "&Refresh")->shortcut(), QKeySequence(QKeySequence::Refresh));
    QCOMPARE(MenuItem("&File", "E&xit")->shortcut(), QKeySequence(QKeySequence::Quit));
    h_->win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h_->win));
    Select(h_->win.Source_ListView, {"k.txt"});
    QWidget* list = h_->win.Source_ListView->Details();
    QTRY_VERIFY(list->hasFocus());
    ModalDriver driver;
    driver.Expect("lockmere::TDelDialog", [this](QWidget* w) {
      QCOMPARE(static_cast<TDelDialog*>(w)->FName_Label->text(), Path("k.txt") + "?");
      // Button2 leaves the file in place, as the later prompt and the final check show.
      QTest::mouseClick(static_cast<TDelDialog*>(w)->Button2, Qt::LeftButton);
    });
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(driver.Finished());
    // The offscreen platform gives the activation back to no window.
    h_->win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h_->win));
    list->setFocus();
    driver.Expect("lockmere::TEncrypt", [](QWidget* w) {
      QCOMPARE(static_cast<TEncrypt*>(w)->FName_Label->text().section('/', -1),
               QStringLiteral("k.txt"));
      // Escape in the password field cancels, so k.txt stays unencrypted.
      QTest::keyClick(static_cast<TEncrypt*>(w)->MaskEdit1, Qt::Key_Escape);
    });
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(driver.Finished());
    QVERIFY(Has("k.txt"));
  }

  // ------------------------------------------------------------ Size and columns

  void theFirstStartFitsTheColumnsAndALargerSessionStillShrinks() {
    const QString longName = QString("A rather long name of a document that was scanned.pdf");
    Write(longName, "x");
    Start();
    // On a first start the window grows past the default layout, so the long name and the full
    // date fit.
    QVERIFY(h_->win.width() > WindowLayout{}.width);
    QTRY_VERIFY(h_->win.Source_ListView->ColumnWidth(0) >
                QFontMetrics(h_->win.font()).horizontalAdvance(longName));
    QVERIFY(h_->win.Source_ListView->ColumnWidth(2) > 100);  // the date and time in full
    // The sort arrow shows the order.
    QHeaderView* header = h_->win.Source_ListView->Details()->header();
    QVERIFY(header->isSortIndicatorShown());
    // A click on column 1's header sorts by it, shown descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    h_->win.close();
    // Closes and destroys the first window, so the second Start reads the new settings.
    h_.reset();

    // A session at a large size, with wide bands and set column widths.
    Start({}, false, [](SettingsValues& v) {
      v.window.width = 1500;
      v.window.height = 1000;
      v.window.sourceColumns = {300, 90, 200, 90, 200};
      for (StatusBand& band : v.window.bands) band.width = 1400;
      v.view.divider = 333;
      // Style 2 is read back as ListStyle::List.
      v.view.listStyle = 2;
    });
    QCOMPARE(h_->win.Source_ListView->ColumnWidth(0), 300);  // set by the person: kept
    QCOMPARE(h_->win.Source_ListView->Style(), ListStyle::List);
    QVERIFY2(h_->win.minimumSizeHint().width() <= 640,
             qPrintable(QString::number(h_->win.minimumSizeHint().width())));
    h_->win.resize(640, 480);
    QTRY_COMPARE(h_->win.width(), 640);
  }

  void startUpAsksForTheMasterPasswordAfterTheCommandLine() {
    // With the master password stored, /open on a .cry file asks for the file password first and
    // only then for the master password; Submit later defers it, and the decrypted file is counted
    // once as open.
    Write("y.txt", "why");
    {
      TKV_Pwd engine;
      engine.SetClearPassword("File-pw-1", 9);
      QCOMPARE(engine.EncryptFile(Path("y.txt").toStdString(), Idea), crOk);
      QFile::remove(Path("y.txt"));
    }
    ModalDriver driver;
    QStringList order;
    driver.Expect("lockmere::TDecrypt", [&order](QWidget* w) {
      order << "decrypt";
      auto* d = static_cast<TDecrypt*>(w);
      Type(d->MaskEdit1, "File-pw-1");
      Enter(d->MaskEdit1);
    });
    driver.Expect("lockmere::TMasterPwd_Form", [&order](QWidget* w) {
      order << "master";
      QTest::mouseClick(static_cast<TMasterPwd_Form*>(w)->SubmitLater_Button, Qt::LeftButton);
    });
    Start({"/masterpass:master-1", "/open", Path("y.txt.cry")}, /*store=*/true);
    QTRY_VERIFY(driver.Finished());
    QTRY_COMPARE(order, (QStringList{"decrypt", "master"}));
    QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join("; ")));
    QVERIFY(Has("y.txt"));
    QCOMPARE(h_->win.Prog().openFiles.Count(), 1);
  }
};

// Creates the QApplication and runs each private slot as a test, with init and cleanup around each
// one.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
