// The preferences dialog and the small dialogs as the person meets them:
// controls clicked on real widgets (offscreen), modal dialogs answered by a
// handler that is armed before the dialog opens.
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSysInfo>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>

#include "engine/random.h"
#include "platform/system_info.h"
#include "support/program_fixture.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_dialog.h"
#include "ui/dialogs/drive_error_dialog.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/tip_dialog.h"
#include "ui/elided_label.h"
#include "ui/modal_driver.h"

namespace lockmere::test {
namespace {

// Answers the one modal dialog of type D that the code in its scope opens;
// arm it before that code runs. On leaving the scope it checks that the
// dialog came and was closed; the driver closes one left open, so a test
// fails instead of hanging.
template <typename D>
class OnModal {
 public:
  // The driver matches the dialog by the class name in D's meta-object, so the static cast in the
  // lambda only ever sees a widget that reported D's class name.
  explicit OnModal(std::function<void(D&)> act) : driver_(5000) {
    driver_.Expect(D::staticMetaObject.className(),
                   [act = std::move(act)](QWidget* w) { act(*static_cast<D*>(w)); });
  }
  // These checks run when the scope closes, after the call that opened the modal dialog has
  // returned; Finished() is false if the expected dialog never appeared.
  ~OnModal() {
    EXPECT_TRUE(driver_.Finished()) << "the dialog was not shown";
    EXPECT_TRUE(driver_.failures.isEmpty()) << driver_.failures.join("; ").toStdString();
  }

 private:
  // Each OnModal holds its own driver with a single Expect, so nested or repeated scopes each
  // answer one dialog.
  ModalDriver driver_;
};

// A check box or radio button reacts to clicks on its box and its text only,
// not on the rest of its width: those are clicked on the box.
void Click(QAbstractButton* button) {
  // qobject_cast gives null for any other button type, so push buttons are clicked at their
  // centre; a check box 20 pixels high is clicked at (8, 10).
  const bool boxed = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
  const QPoint at = boxed ? QPoint(8, button->height() / 2) : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}
// Asked relative to its own top-level window, so a widget hidden directly or through a hidden
// parent panel counts as not shown even while the dialog is open.
bool Shown(QWidget* w) {
  return w->isVisibleTo(w->window());
}

// ---------------------------------------------------------------- Preferences

class PreferencesDialogTest : public ProgramFixture {
 protected:
  PreferencesDialogTest() {
    // The stub records the start path of every Browse and returns whatever nextKeyFile holds at
    // that moment, so a test can change the answer between clicks.
    dialog.chooseKeyFile = [this](QWidget*, const QString& start) {
      fileDialogStarts.append(start);
      return nextKeyFile;
    };
  }

  // A gtest fixture is built anew for each test, so every test starts with a fresh dialog and
  // empty records.
  TPreferences dialog;
  QStringList fileDialogStarts;
  QString nextKeyFile;
};

TEST_F(PreferencesDialogTest, TheTwoPasswordChoicesExcludeEachOther) {
  PreferencesValues v;
  v.onePerList = true;
  dialog.Fill(v);
  dialog.show();
  EXPECT_TRUE(Shown(dialog.OnePerList_CheckBox));
  EXPECT_TRUE(dialog.OnePerList_CheckBox->isChecked());
  EXPECT_FALSE(Shown(dialog.Panel1));

  // Checking the one-password box shows its panel and hides, disables and clears the per-list box,
  // so both choices are never on together.
  Click(dialog.OnePwd_CheckBox);
  EXPECT_TRUE(Shown(dialog.Panel1));
  EXPECT_TRUE(dialog.Panel1->isEnabled());
  EXPECT_FALSE(Shown(dialog.OnePerList_CheckBox));
  EXPECT_FALSE(dialog.OnePerList_CheckBox->isEnabled());
  EXPECT_FALSE(dialog.OnePerList_CheckBox->isChecked());

  // Unchecking brings the list choice back, unchecked.
  Click(dialog.OnePwd_CheckBox);
  EXPECT_FALSE(Shown(dialog.Panel1));
  EXPECT_TRUE(Shown(dialog.OnePerList_CheckBox));
  EXPECT_TRUE(dialog.OnePerList_CheckBox->isEnabled());
  EXPECT_FALSE(dialog.OnePerList_CheckBox->isChecked());
}

TEST_F(PreferencesDialogTest, PanelsFollowTheirBoxesAndNeverExpiresMeansZero) {
  PreferencesValues v;
  v.expire = 15;
  v.masterExpTime = 20;
  v.onePassword = true;
  v.store = true;
  v.masterExpires = true;
  dialog.Fill(v);
  dialog.show();
  EXPECT_TRUE(Shown(dialog.StorePanel));
  EXPECT_TRUE(Shown(dialog.Panel3));

  // Unchecking the master expiry box hides Panel3 while the store panel stays up.
  Click(dialog.MasterPwdExpires_CheckBox);
  EXPECT_FALSE(Shown(dialog.Panel3));
  Click(dialog.Store_CheckBox);
  EXPECT_FALSE(Shown(dialog.StorePanel));
  // StorePanel returns with its box, but Panel3 stays hidden because its own box is still
  // unchecked.
  Click(dialog.Store_CheckBox);
  EXPECT_TRUE(Shown(dialog.StorePanel));
  EXPECT_FALSE(Shown(dialog.Panel3));

  Click(dialog.Never_Button);
  EXPECT_EQ(dialog.ExpTime_SpinEdit->value(), 0);
  // The master expiry box is checked again first, so the master Never button sits on a shown panel
  // when it is clicked.
  Click(dialog.MasterPwdExpires_CheckBox);
  Click(dialog.MasterNever_Button);
  EXPECT_EQ(dialog.MasterPwdExpTime_SpinEdit->value(), 0);
  // The lifetimes stay within 0 to 600 minutes.
  dialog.MasterPwdExpTime_SpinEdit->setValue(601);
  EXPECT_EQ(dialog.MasterPwdExpTime_SpinEdit->value(), 600);
}

TEST_F(PreferencesDialogTest, MethodButtonsStandForTheirMethods) {
  struct Case {
    int method;
    // A pointer to member lets one loop check the matching button on the same dialog for each
    // case.
    QRadioButton* TPreferences::*button;
  };
  const Case cases[] = {{Des, &TPreferences::DES_RadioButton},
                        {Idea, &TPreferences::IDEA_RadioButton},
                        {TripleDes, &TPreferences::TDES_RadioButton}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    PreferencesValues v;
    v.method = c.method;
    dialog.Fill(v);
    EXPECT_TRUE((dialog.*c.button)->isChecked());
    // Cleared before Collect, so the check below sees the value Collect writes and not the one
    // Fill was given.
    v.method = 0;
    dialog.Collect(v);
    EXPECT_EQ(v.method, c.method);
  }
  // A method that no button stands for checks none and is kept.
  PreferencesValues v;
  v.method = 0;
  dialog.Fill(v);
  // Method 0 matches no case, so after Fill every button must be unchecked and Collect must leave
  // 0 in place.
  for (const Case& c : cases) EXPECT_FALSE((dialog.*c.button)->isChecked());
  dialog.Collect(v);
  EXPECT_EQ(v.method, 0);
}

TEST_F(PreferencesDialogTest, OkWithBothPasswordChoicesStoredOnStoresTheListChoiceOff) {
  program.pwd.OnePerSession = true;
  program.options.OnePerList = true;
  program.pwd.PasswordSet = true;
  // Cleared so the count below covers only status texts produced by this dialog.
  port.statusTexts.clear();
  {
    OnModal<TPreferences> answer([](TPreferences& d) {
      EXPECT_FALSE(Shown(d.OnePerList_CheckBox));
      EXPECT_FALSE(d.OnePerList_CheckBox->isChecked());
      Click(d.Ok_Button);
    });
    // ShowPreferences runs the dialog modally; the armed handler answers inside this call, and the
    // program state is checked only after it returns.
    ShowPreferences(dialog, program);
  }
  EXPECT_FALSE(program.options.OnePerList);
  EXPECT_TRUE(program.pwd.OnePerSession);
  // Turning the list choice off clears PasswordSet, and no directory reload is started, as the
  // zero count of that status text shows.
  EXPECT_FALSE(program.pwd.PasswordSet);
  EXPECT_EQ(std::count(port.statusTexts.begin(), port.statusTexts.end(),
                       QStringLiteral("Retrieving directory contents...")),
            0);
}

TEST_F(PreferencesDialogTest, ANewKeyFileIsStoredOnlyWithOk) {
  const QString oldKey = Path("keys.460");
  const QString newKey = Path("chosen.key");
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "Ok" : "Cancel");
    // The key state is reset on each pass, so the Ok pass does not inherit what the Cancel pass
    // did.
    program.master.Dir = oldKey;
    program.master.Store = true;
    program.master.Expired = false;
    fileDialogStarts.clear();
    {
      OnModal<TPreferences> answer([&](TPreferences& d) {
        EXPECT_TRUE(Shown(d.StorePanel));
        EXPECT_EQ(d.Path_Edit->text(), oldKey);
        nextKeyFile.clear();  // the file dialog cancelled: nothing changes
        Click(d.Browse);
        EXPECT_EQ(d.Path_Edit->text(), oldKey);
        nextKeyFile = newKey;
        Click(d.Browse);
        EXPECT_EQ(d.Path_Edit->text(), newKey);
        Click(ok ? d.Ok_Button : d.Cancel_Button);
      });
      ShowPreferences(dialog, program);
    }
    // Both Browse clicks start from the old path: the first returned nothing, so the edit still
    // held oldKey for the second.
    EXPECT_EQ(fileDialogStarts, QStringList({oldKey, oldKey}));
    EXPECT_EQ(program.master.Dir, ok ? newKey : oldKey);
    // Expired turns true only when Ok stores the new key; Cancel leaves it false.
    EXPECT_EQ(program.master.Expired, ok);
  }
}

TEST_F(PreferencesDialogTest, AnEmptyDatabasePathShowsTheDefault) {
  program.master.Dir.clear();
  {
    OnModal<TPreferences> answer([](TPreferences& d) {
      EXPECT_EQ(d.Path_Edit->text(), QDir::homePath() + "/xppcij.460");
      Click(d.Cancel_Button);
    });
    ShowPreferences(dialog, program);
  }
  // Even after Cancel the empty path has been replaced by the default, so ShowPreferences fills it
  // in before the dialog opens.
  EXPECT_EQ(program.master.Dir, QDir::homePath() + "/xppcij.460");
}

TEST_F(PreferencesDialogTest, ChoosingAnotherMethodShowsTheMethodChangeMessage) {
  program.options.Method = Idea;
  {
    OnModal<TPreferences> answer([](TPreferences& d) {
      Click(d.TDES_RadioButton);
      Click(d.Ok_Button);
    });
    ShowPreferences(dialog, program);
  }
  // Switching from Idea to TripleDes with Ok stores the new method and expires the current
  // password.
  EXPECT_EQ(program.options.Method, TripleDes);
  EXPECT_TRUE(program.pwd.Expired);
  EXPECT_EQ(port.LastStatus(),
            "Since your default encryption method has changed, you will be prompted to assign a "
            "new password.");
}

TEST_F(PreferencesDialogTest, KeepsOneSizeAndOnePlaceOverTheMainWindow) {
  QWidget owner;
  owner.setGeometry(120, 80, 1000, 700);
  owner.show();
  // A dialog of its own with an owner is run through Exec directly, without the program state the
  // fixture's dialog uses.
  TPreferences prefs(&owner);
  PreferencesValues values;
  QRect first;
  {
    OnModal<TPreferences> answer([&](TPreferences& d) {
      first = d.geometry();
      // The dialog opens centred on its owner, within 4 pixels measured as a Manhattan distance.
      EXPECT_LE((first.center() - owner.geometry().center()).manhattanLength(), 4);
      // The panels show and hide; the dialog stays as it is.
      for (QAbstractButton* box : {static_cast<QAbstractButton*>(d.Store_CheckBox),
                                   static_cast<QAbstractButton*>(d.MasterPwdExpires_CheckBox),
                                   static_cast<QAbstractButton*>(d.OnePwd_CheckBox),
                                   static_cast<QAbstractButton*>(d.Store_CheckBox)}) {
        Click(box);
        // Lets pending layout events run before the size is compared.
        QApplication::processEvents();
        EXPECT_EQ(d.size(), first.size()) << box->text().toStdString();
      }
      d.move(first.topLeft() + QPoint(200, 150));  // the person drags it away
      Click(d.Cancel_Button);
    });
    prefs.Exec(values);
  }
  {
    OnModal<TPreferences> answer([&](TPreferences& d) {
      EXPECT_EQ(d.geometry(), first);  // where it opened first, not where it was dragged
      Click(d.Cancel_Button);
    });
    prefs.Exec(values);
  }
}

TEST(SmallDialogs, HaveNoMinimiseOrMaximiseButton) {
  TTIP_Form tip;
  TDelDialog del;
  TPreferences prefs;
  TComboChange error;
  // The four dialog types are checked through their common QDialog base.
  for (QDialog* d : std::initializer_list<QDialog*>{&tip, &del, &prefs, &error}) {
    SCOPED_TRACE(d->metaObject()->className());
    const Qt::WindowFlags flags = d->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Without CustomizeWindowHint the window system would ignore the button hints and use its
    // default set.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // With no button hint at all, Qt would allow every function on X11.
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  }
}

// --------------------------------------------------------------- Status text

TEST(StatusText, ACutTextShowsWholeAsItsTooltip) {
  // 120 characters are far wider than the 200 pixel label below, so the text must be cut.
  const QString text = "Encrypting file " + QString(120, 'x') + ".txt ...";
  for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
    ElidedLabel label(QString(), mode);
    // Only the width is limited; the height comes from the size hint.
    label.resize(200, label.sizeHint().height());
    label.show();
    label.setText(text);
    // text() keeps the full string while shownText() carries the ellipsis character U+2026.
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownText().contains(QChar(0x2026)));
    EXPECT_EQ(label.toolTip(), text);
    // Wide enough: nothing is cut, and no tooltip repeats the text.
    label.resize(label.sizeHint().width() + 10, label.height());
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    // A short text set after widening never gains a tooltip.
    label.setText("Idle.");
    EXPECT_TRUE(label.toolTip().isEmpty());
  }
}

// ------------------------------------------------------------- Tip of the day

TEST(TipOfTheDay, OpensCentredOverTheMainWindow) {
  QWidget owner;
  owner.setGeometry(300, 40, 900, 760);
  owner.show();
  TTIP_Form form(&owner);
  bool showTip = true;
  {
    OnModal<TTIP_Form> answer([&](TTIP_Form& d) {
      // The tip dialog must open centred on its owner, within 2 pixels.
      EXPECT_LE((d.geometry().center() - owner.geometry().center()).manhattanLength(), 2);
      Click(d.Ok_Button);
    });
    // Run opens the form modally; the handler closes it with Ok.
    form.Run(showTip);
  }
}

// The help topic of each tip: the main window, passwords and methods,
// opening files, deleting, the desktop.
const int kTipContexts[TTIP_Form::kTipCount] = {20, 20, 20, 20, 20, 20, 10, 10, 10, 10, 60, 70, 50};

TEST(TipOfTheDay, NeverTheSameTipTwiceAndNeverTheFirstTipFirst) {
  // State 0 draws index 0 first; the others are arbitrary.
  for (const uint32_t state : {0u, 1u, 0x9E3779B9u, 86399999u}) {
    SCOPED_TRACE(state);
    // The shared generator is seeded before the form is built, so each state gives a repeatable
    // sequence of tips.
    SetRandomState(state);
    TTIP_Form form;
    // Before SetTIP nothing is drawn and LastTip reads 0.
    EXPECT_EQ(form.LastTip(), 0);
    form.SetTIP();
    // With state 0 the first draw would be index 0, so this proves SetTIP passes over it.
    EXPECT_NE(form.LastTip(), 0);

    std::set<int> seen;
    int previous = form.LastTip();
    for (int i = 0; i < 300; ++i) {
      // Button3 draws the next tip; 300 clicks must show every one of the kTipCount tips without
      // repeating the one just before.
      Click(form.Button3);
      const int tip = form.LastTip();
      ASSERT_NE(tip, previous) << "after " << i << " clicks";
      ASSERT_GE(tip, 0);
      ASSERT_LT(tip, TTIP_Form::kTipCount);
      // The memo shows the text of the tip LastTip names, read back through TipAt.
      EXPECT_EQ(form.TIP_Memo->toPlainText(), QString::fromUtf8(TTIP_Form::TipAt(tip).text));
      seen.insert(tip);
      previous = tip;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(TTIP_Form::kTipCount));
  }
}

TEST(TipOfTheDay, MoreInfoOpensTheTopicOfTheTipShown) {
  SetRandomState(12345);
  TTIP_Form form;
  std::vector<int> opened;
  // The stub records each help context instead of opening help.
  form.openHelp = [&](int context) { opened.push_back(context); };
  for (int i = 0; i < 40; ++i) {
    form.SetTIP();
    Click(form.Button2);
    ASSERT_EQ(opened.size(), static_cast<size_t>(i + 1));
    // Button2 must ask for the context that kTipContexts lists at the index of the tip on screen.
    EXPECT_EQ(opened.back(), kTipContexts[form.LastTip()]) << "tip " << form.LastTip();
  }
}

TEST(TipOfTheDay, OkTakesTheBoxIntoTheSetting) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    TTIP_Form form;
    bool showTip = before;
    {
      OnModal<TTIP_Form> answer([&](TTIP_Form& d) {
        EXPECT_EQ(d.Show_CheckBox->isChecked(), before);
        // Run has drawn a tip before the dialog shows, so the memo already holds text.
        EXPECT_NE(d.LastTip(), 0);
        EXPECT_FALSE(d.TIP_Memo->toPlainText().isEmpty());
        EXPECT_TRUE(d.TIP_Memo->isReadOnly());
        Click(d.Show_CheckBox);
        Click(d.Ok_Button);
      });
      form.Run(showTip);
    }
    // Ok copies the toggled box back into showTip, so true becomes false and false becomes true.
    EXPECT_EQ(showTip, !before);
  }
}

// ---------------------------------------------------------- Drive error dialog

TEST(DriveError, OkWaitsForAVolumeThatIsReady) {
  TComboChange dialog;
  QStringList asked;
  // Each volume pairs a root path with a display name; the combo shows the second, the ready check
  // is given the first.
  dialog.listVolumes = [] {
    return QList<Volume>{{"/media/cdrom", "/media/cdrom (CD)"}, {"/", "/"}};
  };
  // Only "/" counts as ready, and every root asked is recorded in order.
  dialog.volumeReady = [&](const QString& root) {
    asked.append(root);
    return root == "/";
  };
  QString chosen;
  {
    OnModal<TComboChange> answer([](TComboChange& d) {
      EXPECT_EQ(d.DriveComboBox1->count(), 2);
      EXPECT_EQ(d.DriveComboBox1->currentIndex(), 0);
      EXPECT_EQ(d.DriveComboBox1->currentText(), "/media/cdrom (CD)");
      Click(d.Ok_Button);
      // Ok with the not-ready CD volume leaves the dialog open.
      EXPECT_TRUE(d.isVisible()) << "closed with a volume that is not ready";
      // Escape does not close it either; only a ready volume ends the dialog.
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_TRUE(d.isVisible()) << "left without a volume";
      d.DriveComboBox1->setCurrentIndex(1);
      Click(d.Ok_Button);
    });
    chosen = dialog.Run();
  }
  EXPECT_EQ(chosen, "/");
  // The CD root was asked on the first Ok and "/" on the second, which shows the check uses the
  // root path and not the display name.
  EXPECT_EQ(asked, QStringList({"/media/cdrom", "/"}));
}

TEST(DriveError, TheRootVolumeIsListedAndReadyAndMissingOnesAreNot) {
  bool rootListed = false;
  // These call the real platform functions, not stubs.
  for (const Volume& v : MountedVolumes()) rootListed = rootListed || v.rootPath == "/";
  EXPECT_TRUE(rootListed);
  EXPECT_TRUE(VolumeReady("/"));
  EXPECT_FALSE(VolumeReady(""));
  // A path that does not exist under the temp directory must not count as ready.
  EXPECT_FALSE(VolumeReady(QDir::tempPath() + "/lockmere-no-such-volume/x"));
}

// ------------------------------------------------------------------ About box

TEST(AboutBox, SystemVersionHasAtLeastTwoDigitsOfMinorVersion) {
  struct Case {
    const char* release;
    bool parsed;
    const char* shown;
  };
  // The minor number is padded to two digits but never cut: "6.1.0-18-amd64" gives 6 and 1, shown
  // as "6.01"; "4.9-rc1" stops at the dash and gives "4.09"; "3.100.2" keeps "3.100"; "6" has no
  // minor and "v6.1" does not start with a digit, so both fail.
  const Case cases[] = {
      {"6.1.0-18-amd64", true, "Linux 6.01"},
      {"6.0", true, "Linux 6.00"},
      {"5.10.0", true, "Linux 5.10"},
      {"3.100.2", true, "Linux 3.100"},
      {"4.9-rc1", true, "Linux 4.09"},
      {"6", false, ""},
      {"v6.1", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    unsigned major = 99, minor = 99;
    ASSERT_EQ(ParseKernelVersion(c.release, &major, &minor), c.parsed);
    if (c.parsed) {
      // Formatting is checked only when parsing succeeded.
      EXPECT_EQ(FormatSystemVersion("Linux", major, minor), c.shown);
    }
  }
}

TEST(AboutBox, ShowsThisSystemAndItsMemory) {
  TAbout about;
  about.FillSystemInfo();

  utsname info;
  ASSERT_EQ(uname(&info), 0);
  const QStringList kernel = QSysInfo::kernelVersion().split('.');
  ASSERT_GE(kernel.size(), 2);
  // The expected text is rebuilt with the same padding rule from uname's system name and Qt's
  // kernel version.
  const QString expected = QStringLiteral("%1 %2.%3")
                               .arg(QString::fromLocal8Bit(info.sysname))
                               .arg(kernel[0].toUInt())
                               .arg(QString::number(kernel[1].toUInt()).rightJustified(2, '0'));
  EXPECT_EQ(about.Label6->text(), expected);

  struct sysinfo memory;
  ASSERT_EQ(sysinfo(&memory), 0);
  // Widened to 64 bits before multiplying: 2097152 units of 4096 bytes are 8589934592 bytes,
  // beyond 32 bits, and 8388608 Kb after dividing by 1024.
  const quint64 kb = quint64{memory.totalram} * memory.mem_unit / 1024;
  // The memory label must hold digits alone, with no group separators or units.
  EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(about.Label9->text()).hasMatch())
      << about.Label9->text().toStdString();
  EXPECT_EQ(about.Label9->text().toULongLong(), kb);

  EXPECT_EQ(about.Label5->text(), "OS version:");
  EXPECT_EQ(about.Total_Label->text(), "Total memory , Kb:");
  EXPECT_TRUE(about.Ok_Button->isDefault());
}

TEST(AboutBox, OkAndEscapeBothCloseWithOk) {
  for (const bool escape : {false, true}) {
    TAbout about;
    int result = -1;
    {
      OnModal<TAbout> answer([&](TAbout& d) {
        if (escape) {
          // A QDialog's Escape normally rejects, so the Accepted expected below needs TAbout to
          // treat Escape as Ok.
          QTest::keyClick(&d, Qt::Key_Escape);
        } else {
          Click(d.Ok_Button);
        }
      });
      about.Run();
      // The result is read once Run has returned, inside the scope and before the handler's checks
      // run.
      result = about.result();
    }
    EXPECT_EQ(result, QDialog::Accepted) << (escape ? "Escape" : "Ok");
  }
}

}  // namespace
}  // namespace lockmere::test

int main(int argc, char** argv) {
  // Defaults to the offscreen platform so the tests run without a display; a platform the caller
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application object must exist before any test builds a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
