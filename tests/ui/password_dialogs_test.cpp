// The password dialogs and the delete confirmation, driven through their real
// widgets. Each dialog is created once and reused, as the window does.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "platform/user_port.h"
#include "ui/dialogs/delete_dialog.h"
#include "ui/dialogs/file_password_dialog.h"
#include "ui/dialogs/master_password_form.h"

using namespace lockmere;

namespace {

// Plays `steps` on `dialog` once it is the modal window. Armed before the call
// that opens the dialog. When the dialog does not appear within 5 s, or is
// still open 5 s after it appeared, whatever modal window is open is closed,
// so that a faulty dialog fails the test instead of hanging it.
class ModalSteps : public QObject {
 public:
  // Built before the call that opens the dialog, because that call blocks in the dialog's own
  // event loop; this timer keeps firing inside that loop every 10 ms.
  ModalSteps(QDialog* dialog, std::function<void()> steps)
      : dialog_(dialog), steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    clock_.start();
    timer_.start(10);
  }

  // True once the steps have run, even if one of their checks failed.
  bool Played() const { return played_; }
  bool TimedOut() const { return timedOut_; }

 private:
  void Poll() {
    // The steps run only when this exact dialog is both the active modal window and visible, and
    // never more than once.
    if (!played_ && QApplication::activeModalWidget() == dialog_ && dialog_->isVisible()) {
      played_ = true;
      // From here the 5 s limit counts from the moment the dialog appeared, not from construction.
      clock_.restart();
      // A failing QCOMPARE or QVERIFY inside the steps returns from the lambda only, so the
      // remaining clicks are skipped and the dialog stays open until the 5 s close below ends it.
      steps_();
      return;
    }
    if (clock_.elapsed() < 5000) return;
    // After 5 s, every modal window still open is closed on each tick, including ones a closed
    // dialog leaves behind, and counts as a time-out.
    if (QWidget* open = QApplication::activeModalWidget()) {
      timedOut_ = true;
      open->close();
      return;
    }
    // Polling stops only after 5 s with no modal window open; a dialog that never appeared leaves
    // Played false.
    timer_.stop();
  }

  // Not owned: the dialogs live in the test object and outlast every driver.
  QDialog* dialog_;
  std::function<void()> steps_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool played_ = false;
  bool timedOut_ = false;
};

// Checks both that the dialog appeared and that it closed by itself; do/while(0) lets the macro
// stand as one statement, and QVERIFY2 returns from the calling test on failure.
#define VERIFY_DRIVEN(driver)                                                \
  do {                                                                       \
    QVERIFY2((driver).Played(), "the dialog did not appear");                \
    QVERIFY2(!(driver).TimedOut(), "the dialog stayed open and was closed"); \
  } while (0)

// What a dialog handed to the logic on one Submit.
struct Seen {
  QByteArray first;
  QByteArray second;
  bool onePerList;
  bool savePassword;
  bool focusInFirst;
};

// Copies the secure buffer into a QByteArray so QCOMPARE can compare and print it; the size is
// cast to the signed qsizetype Qt expects.
QByteArray Bytes(const SecureBytes& s) {
  return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Answers Submits the way the prompt logic does (without its messages):
// Enter in the first field steps to the verification field, fewer than six
// characters or two entries that differ keep the dialog open.
SubmitHandler LogicLike(std::vector<Seen>& log, bool verifies) {
  // The handler holds log by reference, so each test keeps its vector alive until Run has
  // returned.
  return [&log, verifies](const PasswordEntry& e) {
    log.push_back({Bytes(e.first), Bytes(e.second), e.onePerList, e.savePassword, e.focusInFirst});
    // Checked before the length, so Enter in the first field only moves the focus, even with five
    // characters typed.
    if (verifies && e.focusInFirst) return SubmitOutcome::MoveFocusToSecond;
    if (e.first.size() < 6) return SubmitOutcome::StayOpen;
    // Compared as bytes, so entries that differ in letter case only, such as "Secret" and
    // "secret", keep the dialog open.
    if (verifies && Bytes(e.first) != Bytes(e.second)) return SubmitOutcome::StayOpen;
    return SubmitOutcome::Accept;
  };
}

// The base setup for the encrypt dialog, which tests copy and change; the one-list box is left
// unchecked and the save box checked, which the toggle checks below depend on.
FilePromptSetup EncryptSetup() {
  FilePromptSetup s;
  s.encrypting = true;
  s.directory = QStringLiteral("/home/ann/letters");
  s.fileName = QStringLiteral("report.txt");
  s.methodLabel = QStringLiteral("IDEA");
  s.enterLabel = QStringLiteral("Enter the password (6 - 16 symbols)");
  s.onePwdListEnabled = true;
  s.savePwdEnabled = true;
  s.savePwdChecked = true;
  return s;
}

// Types any text, also characters beyond ASCII, which QTest::keyClicks refuses.
void Type(QWidget* widget, const QString& text) {
  // Each character goes out as its own key event; the key code is the character's uppercase code
  // point, and the event text carries the character itself, which the line edit inserts.
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                        Qt::NoModifier);
  }
}

// Clicks a check box where it reacts: a box is often wider than its caption.
void Click(QCheckBox* box) {
  // The click rectangle comes from the style, given an option built like the box's own, and the
  // click lands at its centre rather than at the widget's centre, which can be empty space past
  // the caption.
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, area.center());
}

// Selects everything and deletes it first, so the new text replaces the old instead of being
// appended.
void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, text);
}

}  // namespace

// QtTest runs the private slots in declaration order, initTestCase first and cleanupTestCase last;
// a slot ending in _data supplies rows to the slot of the same name.
class PasswordDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void encryptRefusedEntryStaysAsTyped();
  void encryptAcceptedEntryIsHandedOverAndFieldsEmptied();
  void decryptHasOneFieldAndSubmitsOnEnter();
  void eachRunResetsTheDialog();
  void closingGivesItsResultAndEmptiesTheFields_data();
  void closingGivesItsResultAndEmptiesTheFields();
  void masterFormStepsAndAccepts();
  void masterFormNotUseCallsItsHandler();
  void deleteDialogAnswers_data();
  void deleteDialogAnswers();
  void longPathsKeepTheDialogsNarrow();

 private:
  // Runs the dialog named `which` with `steps` played on it; returns its result.
  int RunNamed(const QString& which, const FilePromptSetup& setup, const SubmitHandler& onSubmit,
               const std::function<void()>& steps, bool* driven);

  // Created once in initTestCase and shared by every test, so each test also checks that a Run
  // starts from a clean dialog.
  std::unique_ptr<TEncrypt> encrypt_;
  std::unique_ptr<TDecrypt> decrypt_;
  std::unique_ptr<TMasterPwd_Form> master_;
  std::unique_ptr<TDelDialog> delete_;
};

void PasswordDialogsTest::initTestCase() {
  encrypt_ = std::make_unique<TEncrypt>();
  decrypt_ = std::make_unique<TDecrypt>();
  master_ = std::make_unique<TMasterPwd_Form>();
  delete_ = std::make_unique<TDelDialog>();
}

// Destroyed in the reverse order of creation.
void PasswordDialogsTest::cleanupTestCase() {
  delete_.reset();
  master_.reset();
  decrypt_.reset();
  encrypt_.reset();
}

void PasswordDialogsTest::encryptRefusedEntryStaysAsTyped() {
  TEncrypt& d = *encrypt_;
  std::vector<Seen> log;
  ModalSteps driver(&d, [&] {
    // The focus must already be in the first field when the dialog appears.
    QCOMPARE(d.focusWidget(), d.MaskEdit1);
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("abcde"));
    QCOMPARE(d.MaskEdit1->displayText(), QStringLiteral("*****"));

    // Enter in the first field leads to the verification field, once.
    QTest::keyClick(d.MaskEdit1, Qt::Key_Return);
    // LogicLike saw the focus in the first field and answered MoveFocusToSecond.
    QCOMPARE(log.size(), size_t(1));
    QVERIFY(log[0].focusInFirst);
    QCOMPARE(d.focusWidget(), d.MaskEdit2);

    // Enter in the verification field submits exactly once; five characters are refused.
    QTest::keyClicks(d.MaskEdit2, QStringLiteral("abcde"));
    // The keypad Enter, with its modifier, must behave like Return and submit only once.
    QTest::keyClick(d.MaskEdit2, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(log.size(), size_t(2));
    QVERIFY(!log[1].focusInFirst);
    QCOMPARE(log[1].first, QByteArray("abcde"));
    QCOMPARE(log[1].second, QByteArray("abcde"));
    // After StayOpen both fields keep exactly what was typed.
    QCOMPARE(d.MaskEdit1->text(), QStringLiteral("abcde"));
    QCOMPARE(d.MaskEdit2->text(), QStringLiteral("abcde"));

    // A click on a check box gives the focus back to the first field.
    Click(d.OnePwdList_CheckBox);
    QCOMPARE(d.focusWidget(), d.MaskEdit1);
    Click(d.SavePwd_CheckBox);
    QCOMPARE(d.focusWidget(), d.MaskEdit1);

    // Entries that differ in letter case only: refused, everything stays as the person left it.
    Retype(d.MaskEdit1, QStringLiteral("Secret"));
    Retype(d.MaskEdit2, QStringLiteral("secret"));
    QTest::mouseClick(d.Submit_Button, Qt::LeftButton);
    QCOMPARE(log.size(), size_t(3));
    // One click on each box: the one-list box starts unchecked and ends checked, and the save box
    // starts checked and ends unchecked; the entry carries those flags.
    QVERIFY(log[2].onePerList);
    QVERIFY(!log[2].savePassword);
    QCOMPARE(d.MaskEdit1->text(), QStringLiteral("Secret"));
    QCOMPARE(d.MaskEdit2->text(), QStringLiteral("secret"));
    QVERIFY(d.OnePwdList_CheckBox->isChecked());
    QVERIFY(!d.SavePwd_CheckBox->isChecked());
    QVERIFY(d.isVisible());

    // Cancel ends Run with prCancel.
    QTest::mouseClick(d.Cancel_Button, Qt::LeftButton);
  });
  PasswordEntry accepted;
  QCOMPARE(d.Run(EncryptSetup(), LogicLike(log, true), &accepted), int(prCancel));
  VERIFY_DRIVEN(driver);
  // On cancel, the out parameter is left empty.
  QVERIFY(accepted.first.empty());
}

void PasswordDialogsTest::encryptAcceptedEntryIsHandedOverAndFieldsEmptied() {
  TEncrypt& d = *encrypt_;
  std::vector<Seen> log;
  ModalSteps driver(&d, [&] {
    Type(d.MaskEdit1, QStringLiteral("Pä€wort1"));
    QTest::keyClick(d.MaskEdit1, Qt::Key_Return);
    Type(d.MaskEdit2, QStringLiteral("Pä€wort1"));
    Click(d.OnePwdList_CheckBox);
    QTest::mouseClick(d.Submit_Button, Qt::LeftButton);
  });
  PasswordEntry accepted;
  // Two submits reach the logic: Return in the first field, answered by a focus move, and the
  // Submit click, which is accepted.
  QCOMPARE(d.Run(EncryptSetup(), LogicLike(log, true), &accepted), int(prOk));
  VERIFY_DRIVEN(driver);

  QCOMPARE(log.size(), size_t(2));
  QVERIFY(!log[1].focusInFirst);  // the Submit button, not Enter in the first field
  // The entry holds the UTF-8 bytes of the typed text.
  const QByteArray utf8("P\xc3\xa4\xe2\x82\xacwort1");
  QCOMPARE(Bytes(accepted.first), utf8);
  QCOMPARE(Bytes(accepted.second), utf8);
  QVERIFY(accepted.onePerList);
  // The save box was never clicked and keeps the checked state from EncryptSetup.
  QVERIFY(accepted.savePassword);
  QVERIFY(!accepted.focusInFirst);
  QVERIFY(d.MaskEdit1->text().isEmpty());
  QVERIFY(d.MaskEdit2->text().isEmpty());
}

void PasswordDialogsTest::decryptHasOneFieldAndSubmitsOnEnter() {
  TDecrypt& d = *decrypt_;
  // The decrypt dialog has no verification field and no save box under those object names.
  QVERIFY(!d.findChild<QLineEdit*>(QStringLiteral("MaskEdit2")));
  QVERIFY(!d.findChild<QCheckBox*>(QStringLiteral("SavePwd_CheckBox")));

  FilePromptSetup setup = EncryptSetup();
  setup.encrypting = false;
  // Setting this checks the one-list box from the start, which comes back as onePerList without
  // any click.
  setup.onePwdListChecked = true;
  std::vector<Seen> log;
  ModalSteps driver(&d, [&] {
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("abcde"));
    QTest::keyClick(d.MaskEdit1, Qt::Key_Return);
    // Five characters are under the six LogicLike needs, so the entry stays; one more character
    // makes "abcdef", which is accepted.
    QCOMPARE(d.MaskEdit1->text(), QStringLiteral("abcde"));  // refused, stays
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("f"));
    QTest::keyClick(d.MaskEdit1, Qt::Key_Return);
  });
  PasswordEntry accepted;
  QCOMPARE(d.Run(setup, LogicLike(log, false), &accepted), int(prOk));
  VERIFY_DRIVEN(driver);
  QCOMPARE(log.size(), size_t(2));
  QCOMPARE(Bytes(accepted.first), QByteArray("abcdef"));
  // With one field, the second entry stays empty.
  QVERIFY(accepted.second.empty());
  QVERIFY(accepted.onePerList);
  QVERIFY(!accepted.savePassword);
  QVERIFY(d.MaskEdit1->text().isEmpty());
}

void PasswordDialogsTest::eachRunResetsTheDialog() {
  TEncrypt& d = *encrypt_;
  std::vector<Seen> log;
  // 13 + 40 + 1 + 40 + 8 = 102 characters, too long to show whole.
  const QString deep = QStringLiteral("/srv/archive/") + QString(40, QLatin1Char('x')) +
                       QStringLiteral("/") + QString(40, QLatin1Char('y')) +
                       QStringLiteral("/letters");

  FilePromptSetup first = EncryptSetup();
  first.directory = deep;
  first.onePwdListChecked = true;
  first.cancelAllVisible = true;
  ModalSteps firstDriver(&d, [&] {
    // A deep directory is shortened at its start; the name stays whole.
    const QString shown = d.FName_Label->text();
    // The shortened form opens with the ellipsis character U+2026.
    QVERIFY2(shown.startsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("/letters/report.txt")), qPrintable(shown));
    QVERIFY(shown.size() < deep.size());
    // The text between the ellipsis and the 11 characters of "/report.txt" must be a tail of the
    // real directory, so shortening only drops its start.
    QVERIFY(deep.endsWith(shown.mid(1, shown.size() - 1 - int(qstrlen("/report.txt")))));
    QVERIFY(d.CancelAll->isVisible());
    // Leave the dialog as untidy as a person could.
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("typed1"));
    QTest::keyClicks(d.MaskEdit2, QStringLiteral("typed2"));
    Click(d.OnePwdList_CheckBox);
    // The focus is left on Cancel, so the next Run has to put it back in the first field itself.
    d.Cancel_Button->setFocus();
    QTest::mouseClick(d.Cancel_Button, Qt::LeftButton);
  });
  // A null out parameter is passed, which Run must accept.
  QCOMPARE(d.Run(first, LogicLike(log, true), nullptr), int(prCancel));
  VERIFY_DRIVEN(firstDriver);

  // Every other field keeps its default, so the checks below show that nothing carries over from
  // the first run: boxes disabled and unchecked, Cancel All hidden, fields empty.
  FilePromptSetup second;
  second.directory = QStringLiteral("/");
  second.fileName = QStringLiteral("notes.txt");
  second.methodLabel = QStringLiteral("DES");
  second.enterLabel = QStringLiteral("Enter the password (6 - 8 symbols)");
  ModalSteps secondDriver(&d, [&] {
    QCOMPARE(d.FName_Label->text(), QStringLiteral("/notes.txt"));
    QCOMPARE(d.Method_Label->text(), QStringLiteral("DES"));
    QCOMPARE(d.Enter_Label->text(), QStringLiteral("Enter the password (6 - 8 symbols)"));
    QVERIFY(d.MaskEdit1->text().isEmpty());
    QVERIFY(d.MaskEdit2->text().isEmpty());
    QCOMPARE(d.focusWidget(), d.MaskEdit1);
    QVERIFY(!d.OnePwdList_CheckBox->isEnabled());
    QVERIFY(!d.OnePwdList_CheckBox->isChecked());
    QVERIFY(!d.SavePwd_CheckBox->isEnabled());
    QVERIFY(!d.SavePwd_CheckBox->isChecked());
    QVERIFY(!d.CancelAll->isVisible());
    QTest::keyClick(d.MaskEdit1, Qt::Key_Escape);
  });
  QCOMPARE(d.Run(second, LogicLike(log, true), nullptr), int(prCancel));
  VERIFY_DRIVEN(secondDriver);
  // Neither run reached the logic: both ended by Cancel or Escape.
  QVERIFY(log.empty());
}

void PasswordDialogsTest::closingGivesItsResultAndEmptiesTheFields_data() {
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("expected");
  struct Row {
    const char* dialog;
    const char* how;  // "escape", "close" (the window) or the name of a button
    int expected;
  };
  // The master form has no Cancel All, so its rows use its own button that gives prCancel.
  const Row rows[] = {
      {"TEncrypt", "escape", prCancel},
      {"TEncrypt", "close", prCancel},
      {"TEncrypt", "Cancel_Button", prCancel},
      {"TEncrypt", "CancelAll", prCancelAll},
      {"TDecrypt", "escape", prCancel},
      {"TDecrypt", "close", prCancel},
      {"TDecrypt", "Cancel_Button", prCancel},
      {"TDecrypt", "CancelAll", prCancelAll},
      {"TMasterPwd_Form", "escape", prCancel},
      {"TMasterPwd_Form", "close", prCancel},
      {"TMasterPwd_Form", "SubmitLater_Button", prCancel},
  };
  for (const Row& row : rows) {
    QTest::addRow("%s %s", row.dialog, row.how)
        << QString::fromLatin1(row.dialog) << QString::fromLatin1(row.how) << row.expected;
  }
}

void PasswordDialogsTest::closingGivesItsResultAndEmptiesTheFields() {
  QFETCH(QString, dialog);
  QFETCH(QString, how);
  QFETCH(int, expected);

  FilePromptSetup setup = EncryptSetup();
  // Only TEncrypt rows set encrypting; the master form's Run takes no setup.
  setup.encrypting = dialog == QLatin1String("TEncrypt");
  setup.cancelAllVisible = true;
  std::vector<Seen> log;
  QLineEdit* field = nullptr;
  bool driven = false;
  const int result = RunNamed(
      dialog, setup, LogicLike(log, true),
      [&] {
        // The dialog comes from the active modal window and the field is looked up by object name,
        // since the dialog's type changes from row to row.
        QWidget* d = QApplication::activeModalWidget();
        field = d->findChild<QLineEdit*>(QStringLiteral("MaskEdit1"));
        QTest::keyClicks(field, QStringLiteral("secret1"));
        if (how == QLatin1String("escape")) {
          QTest::keyClick(field, Qt::Key_Escape);
        } else if (how == QLatin1String("close")) {
          d->close();
        } else {
          QTest::mouseClick(d->findChild<QPushButton*>(how), Qt::LeftButton);
        }
      },
      &driven);
  QVERIFY(driven);
  QCOMPARE(result, expected);
  // No way of closing submits anything to the logic.
  QVERIFY(log.empty());
  QVERIFY(field);
  // The field stays valid after the dialog closes because the dialogs live until cleanupTestCase.
  QVERIFY(field->text().isEmpty());
}

int PasswordDialogsTest::RunNamed(const QString& which, const FilePromptSetup& setup,
                                  const SubmitHandler& onSubmit, const std::function<void()>& steps,
                                  bool* driven) {
  // Any name other than TEncrypt or TDecrypt falls through to the master form.
  QDialog* dialog = which == QLatin1String("TEncrypt")   ? static_cast<QDialog*>(encrypt_.get())
                    : which == QLatin1String("TDecrypt") ? static_cast<QDialog*>(decrypt_.get())
                                                         : static_cast<QDialog*>(master_.get());
  ModalSteps driver(dialog, steps);
  int result = 0;
  if (dialog == encrypt_.get()) {
    result = encrypt_->Run(setup, onSubmit, nullptr);
  } else if (dialog == decrypt_.get()) {
    result = decrypt_->Run(setup, onSubmit, nullptr);
  } else {
    // The master form takes the submit handler and a no-op callback for its not-use button.
    result = master_->Run(onSubmit, [] {});
  }
  *driven = driver.Played() && !driver.TimedOut();
  return result;
}

// "Master1" and "master1" differ in case, so three submits are logged: the focus move, the refusal
// and the matching entry.
void PasswordDialogsTest::masterFormStepsAndAccepts() {
  TMasterPwd_Form& d = *master_;
  std::vector<Seen> log;
  int notUse = 0;
  ModalSteps driver(&d, [&] {
    QCOMPARE(d.focusWidget(), d.MaskEdit1);
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("Master1"));
    QCOMPARE(d.MaskEdit1->displayText(), QStringLiteral("*******"));
    QTest::keyClick(d.MaskEdit1, Qt::Key_Return);
    QCOMPARE(d.focusWidget(), d.MaskEdit2);
    QTest::keyClicks(d.MaskEdit2, QStringLiteral("master1"));
    QTest::keyClick(d.MaskEdit2, Qt::Key_Return);
    QCOMPARE(d.MaskEdit2->text(), QStringLiteral("master1"));  // refused, stays
    Retype(d.MaskEdit2, QStringLiteral("Master1"));
    QTest::keyClick(d.MaskEdit2, Qt::Key_Return);
  });
  QCOMPARE(d.Run(LogicLike(log, true), [&] { ++notUse; }), int(prOk));
  VERIFY_DRIVEN(driver);
  QCOMPARE(log.size(), size_t(3));
  QCOMPARE(log[2].first, QByteArray("Master1"));
  QCOMPARE(log[2].second, QByteArray("Master1"));
  // Accepting must not call the not-use callback.
  QCOMPARE(notUse, 0);
  QVERIFY(d.MaskEdit1->text().isEmpty());
  QVERIFY(d.MaskEdit2->text().isEmpty());
}

// The not-use button calls its callback once, ends with prCancel, submits nothing and still
// empties the typed field.
void PasswordDialogsTest::masterFormNotUseCallsItsHandler() {
  TMasterPwd_Form& d = *master_;
  std::vector<Seen> log;
  int notUse = 0;
  ModalSteps driver(&d, [&] {
    QTest::keyClicks(d.MaskEdit1, QStringLiteral("Master1"));
    QTest::mouseClick(d.NotUse_Button, Qt::LeftButton);
  });
  QCOMPARE(d.Run(LogicLike(log, true), [&] { ++notUse; }), int(prCancel));
  VERIFY_DRIVEN(driver);
  QCOMPARE(notUse, 1);
  QVERIFY(log.empty());
  QVERIFY(d.MaskEdit1->text().isEmpty());
}

void PasswordDialogsTest::deleteDialogAnswers_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("expected");
  // Each row pairs a button's object name, or a key, with the choice Run must return.
  QTest::newRow("&Delete") << "Button1" << int(DeleteChoice::Delete);
  QTest::newRow("&Cancel") << "Button2" << int(DeleteChoice::Skip);
  QTest::newRow("Delete &All") << "Button3" << int(DeleteChoice::DeleteAll);
  QTest::newRow("Ca&ncel All") << "CancelAll_Button" << int(DeleteChoice::CancelAll);
  QTest::newRow("Enter presses Delete") << "enter" << int(DeleteChoice::Delete);
  QTest::newRow("Escape skips") << "escape" << int(DeleteChoice::Skip);
}

void PasswordDialogsTest::deleteDialogAnswers() {
  QFETCH(QString, action);
  QFETCH(int, expected);
  TDelDialog& d = *delete_;
  // Each row asks about another file of the same reused dialog.
  const QString path = QStringLiteral("/home/ann/") + action + QStringLiteral(".txt");
  ModalSteps driver(&d, [&] {
    QCOMPARE(d.FName_Label->text(), path + QLatin1Char('?'));
    if (action == QLatin1String("enter")) {
      // The keys go to the dialog itself: Return must choose Delete and Escape must choose Skip.
      QTest::keyClick(&d, Qt::Key_Return);
    } else if (action == QLatin1String("escape")) {
      QTest::keyClick(&d, Qt::Key_Escape);
    } else {
      QTest::mouseClick(d.findChild<QPushButton*>(action), Qt::LeftButton);
    }
  });
  QCOMPARE(int(d.Run(path)), expected);
  VERIFY_DRIVEN(driver);
}

void PasswordDialogsTest::longPathsKeepTheDialogsNarrow() {
  QString dir = QStringLiteral("/home/ann");
  // Nine characters plus eight segments of 35 give a 289-character directory; with the
  // 154-character name the path is 444 characters.
  for (int i = 0; i < 8; ++i) dir += QStringLiteral("/Quarterly Reports and Statements %1").arg(i);
  const QString name = QString(150, QLatin1Char('n')) + QStringLiteral(".txt");
  const QString path = dir + QLatin1Char('/') + name;
  // A sensible width: far less than the path, with buttons of their usual size.
  const int sensible = QFontMetrics(QApplication::font()).averageCharWidth() * 90;

  TDelDialog& del = *delete_;
  ModalSteps delDriver(&del, [&] {
    QVERIFY2(del.width() < sensible, qPrintable(QString::number(del.width())));
    // Buttons must stay under twice their preferred width instead of stretching with the label.
    QVERIFY(del.Button1->width() < del.Button1->sizeHint().width() * 2);
    const QStringList lines = del.FName_Label->text().split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 3);
    // The lines are the path, broken at its separators; only the overlong
    // name is shortened.
    QVERIFY(path.startsWith(lines.mid(0, lines.size() - 1).join(QString())));
    // The last line starts with the separator and the start of the name and ends with ".txt?", so
    // only the middle of the name is dropped.
    QVERIFY(lines.last().startsWith(QStringLiteral("/nnn")));
    QVERIFY(lines.last().endsWith(QStringLiteral(".txt?")));
    // The tooltip always carries the whole path.
    QCOMPARE(del.FName_Label->toolTip(), path);
    QTest::mouseClick(del.Button2, Qt::LeftButton);
  });
  QCOMPARE(int(del.Run(path)), int(DeleteChoice::Skip));
  VERIFY_DRIVEN(delDriver);

  TEncrypt& enc = *encrypt_;
  FilePromptSetup setup = EncryptSetup();
  setup.directory = dir;
  setup.fileName = name;
  ModalSteps encDriver(&enc, [&] {
    QVERIFY2(enc.width() < sensible, qPrintable(QString::number(enc.width())));
    const QString shown = enc.FName_Label->text();
    // The encrypt dialog shortens with an ellipsis somewhere and keeps the extension at the end.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.endsWith(QStringLiteral(".txt")));
    QCOMPARE(enc.FName_Label->toolTip(), path);
    QTest::keyClick(enc.MaskEdit1, Qt::Key_Escape);
  });
  std::vector<Seen> log;
  QCOMPARE(enc.Run(setup, LogicLike(log, true), nullptr), int(prCancel));
  VERIFY_DRIVEN(encDriver);
}

int main(int argc, char** argv) {
  // qEnvironmentVariableIsSet is true even for an empty value, so here an empty variable is left
  // as it is.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PasswordDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "password_dialogs_test.moc"
