// The preferences as the program applies them: what the dialog is filled
// with, and what confirming or cancelling it does to the program's objects.
#include "shell/preferences.h"

#include <QDir>
#include <algorithm>
#include <functional>

#include "platform/settings_values.h"
#include "support/program_fixture.h"

namespace lockmere::test {
namespace {

// Status text written while the file lists are read; tests count it to tell how many times the
// lists were read.
const QString kRetrieving = QStringLiteral("Retrieving directory contents...");
// Text that appears among the status texts when the encryption method changes; its count shows
// whether the file password was made to expire.
const QString kMethodChanged = QStringLiteral(
    "Since your default encryption method has changed, you will be prompted to assign a new "
    "password.");

// The fixture starts with both passwords held, the master timer running and both expiry buttons
// enabled, so each test sees exactly what applying the dialog clears or keeps.
class PreferencesTest : public ProgramFixture {
 protected:
  PreferencesTest() {
    // A session with a file password and a master password held and valid.
    program.pwd.SetClearPassword("secret1", 7);
    program.pwd.PasswordSet = true;
    program.pwd.OnePerSession = true;
    program.pwd.ExpireMinutes = 5;
    program.master.Store = true;
    program.master.KeepForSession = true;
    program.master.ExpireMinutes = 10;
    program.master.SetClearPassword("master1", 7);
    program.master.PasswordSet = true;
    program.masterDialog.MasterPwd_Timer.start();
    port.SetToolEnabled(ToolButton::MasterPwdExpire, true);
    port.SetToolEnabled(ToolButton::PwdExpire, true);
    Write("a.txt", "plain");
    Write("b.txt.cry", "KV98");
    // How often one reading of the lists writes its status text.
    port.statusTexts.clear();
    // One reading is measured here, and the status texts are cleared afterwards, so tests compare
    // against perRead rather than a fixed count of status writes.
    program.lists.ReadFLists();
    perRead = Count(kRetrieving);
    port.statusTexts.clear();
  }

  // A snapshot of everything the program would persist; two equal snapshots mean no saved setting
  // changed.
  SettingsValues Settings() const {
    SettingsValues v;
    program.CollectSettings(v);
    return v;
  }
  int Count(const QString& status) const {
    return static_cast<int>(std::count(port.statusTexts.begin(), port.statusTexts.end(), status));
  }
  int perRead = 0;

  // Expiry counts only when all three hold: the flag is set, the timer has stopped and the toolbar
  // button is disabled.
  bool MasterExpired() const {
    return program.master.Expired && !program.masterDialog.MasterPwd_Timer.isActive() &&
           !port.ToolEnabled(ToolButton::MasterPwdExpire);
  }
};

// Even with every value unchanged, OK drops the held file password, but the lists are not read
// again and the master password and its timer survive.
TEST_F(PreferencesTest, OkWithoutChangesOnlyForgetsTheFilePassword) {
  const SettingsValues before = Settings();
  ApplyPreferences(program, FillPreferences(program));

  EXPECT_EQ(Settings(), before);
  EXPECT_FALSE(program.pwd.PasswordSet);
  EXPECT_EQ(Count(kRetrieving), 0) << "the lists were read again";
  EXPECT_EQ(Count(kMethodChanged), 0);
  EXPECT_FALSE(program.pwd.Expired);
  EXPECT_FALSE(program.master.Expired);
  EXPECT_TRUE(program.masterDialog.MasterPwd_Timer.isActive());
  EXPECT_TRUE(program.master.PasswordSet);
}

TEST_F(PreferencesTest, ShowingCryExtensionsReadsTheListsOnceAndShowsThemAtOnce) {
  // With ShowCry off, the encrypted list shows "b.txt" without its extension; afterwards it shows
  // "b.txt.cry".
  ASSERT_EQ(Captions(ListKind::Crypted), QStringList{"b.txt"});
  PreferencesValues v = FillPreferences(program);
  v.showCry = true;
  ApplyPreferences(program, v);

  EXPECT_TRUE(program.options.ShowCry);
  ASSERT_GT(perRead, 0);
  // Exactly perRead status texts means one full reading, not zero and not two.
  EXPECT_EQ(Count(kRetrieving), perRead) << "the lists were not read exactly once";
  EXPECT_EQ(Captions(ListKind::Crypted), QStringList{"b.txt.cry"});
  EXPECT_EQ(Captions(ListKind::Source), QStringList{"a.txt"});
}

TEST_F(PreferencesTest, AnotherMethodIsSelectedAndTheHeldPasswordExpires) {
  struct Case {
    int from, to;
    int expected;
    bool message;
  };
  // A method of 0 selects no button, so {Idea, 0} keeps Idea and shows no message. {0, Des} counts
  // as a change because 0 differs from Des.
  const Case cases[] = {
      {Idea, Des, Des, true},
      {Idea, TripleDes, TripleDes, true},
      {Des, Idea, Idea, true},
      {Idea, Idea, Idea, false},
      // No button stands for 0: nothing is selected and the method stays.
      {Idea, 0, Idea, false},
      {0, Des, Des, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // Method and Expired are reset on each pass because an earlier case may have changed them.
    program.options.Method = c.from;
    program.pwd.Expired = false;
    port.statusTexts.clear();
    PreferencesValues v = FillPreferences(program);
    v.method = c.to;
    ApplyPreferences(program, v);

    EXPECT_EQ(program.options.Method, c.expected);
    // The message and the expiry of the file password come together or not at all.
    EXPECT_EQ(Count(kMethodChanged) > 0, c.message);
    EXPECT_EQ(program.pwd.Expired, c.message);
  }
}

TEST_F(PreferencesTest, AnyChangeOfTheDatabaseSettingsMakesTheMasterPasswordExpire) {
  const QString otherKey = Path("other.key");
  struct Case {
    const char* what;
    std::function<void(PreferencesValues&)> change;
    bool expires;
  };
  // Only the store flag, the path and the two master expiry fields expire the master password; the
  // file password policy and the tip setting do not.
  const Case cases[] = {
      {"nothing", [](PreferencesValues&) {}, false},
      {"store", [](PreferencesValues& v) { v.store = false; }, true},
      {"path", [&](PreferencesValues& v) { v.path = otherKey; }, true},
      {"expires", [](PreferencesValues& v) { v.masterExpires = false; }, true},
      {"exptime", [](PreferencesValues& v) { v.masterExpTime = 0; }, true},
      {"all",
       [&](PreferencesValues& v) {
         v.store = false;
         v.path = otherKey;
         v.masterExpires = false;
         // 600 differs from the 10 minutes set below, so this also counts as a change.
         v.masterExpTime = 600;
       },
       true},
      // Other settings leave the master password alone.
      {"file policy",
       [](PreferencesValues& v) {
         v.onePassword = false;
         v.expire = 0;
         v.showTip = !v.showTip;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The master state is restored before each case because the previous apply may have stopped
    // the timer and disabled the button.
    program.master.Store = true;
    program.master.Dir = Path("keys.460");
    program.master.KeepForSession = true;
    program.master.ExpireMinutes = 10;
    program.master.Expired = false;
    program.masterDialog.MasterPwd_Timer.start();
    port.SetToolEnabled(ToolButton::MasterPwdExpire, true);

    PreferencesValues v = FillPreferences(program);
    c.change(v);
    ApplyPreferences(program, v);

    // Whether or not the password expires, every dialog value is written through to the master
    // object.
    EXPECT_EQ(MasterExpired(), c.expires);
    EXPECT_EQ(program.master.Store, v.store);
    EXPECT_EQ(program.master.Dir, v.path);
    EXPECT_EQ(program.master.KeepForSession, v.masterExpires);
    EXPECT_EQ(program.master.ExpireMinutes, v.masterExpTime);
    // The held master password is only marked; it goes at the next run boundary.
    EXPECT_TRUE(program.master.PasswordSet);
  }
}

TEST_F(PreferencesTest, OnePasswordForAListIsStoredOffWhileOnePasswordForTheSessionIsOn) {
  struct Case {
    bool onePassword, onePerList, stored;
  };
  // The stored OnePerList is true only for {false, true}: while one password per session is on, a
  // true onePerList is stored as false.
  const Case cases[] = {
      {true, true, false}, {false, true, true}, {true, false, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onePassword << c.onePerList);
    // Both fields start opposite to what the case expects, so each expectation proves that a write
    // happened.
    program.pwd.OnePerSession = !c.onePassword;
    program.options.OnePerList = !c.stored;
    PreferencesValues v = FillPreferences(program);
    v.onePassword = c.onePassword;
    v.onePerList = c.onePerList;
    // The file expiry minutes are stored whatever the two flags are.
    v.expire = 42;
    ApplyPreferences(program, v);

    EXPECT_EQ(program.pwd.OnePerSession, c.onePassword);
    EXPECT_EQ(program.options.OnePerList, c.stored);
    EXPECT_EQ(program.pwd.ExpireMinutes, 42);
  }
}

TEST_F(PreferencesTest, AnEmptyDatabasePathBecomesTheDefaultAndStaysOnCancel) {
  // The default database path is a fixed file name in the home directory.
  const QString defaultPath = QDir::homePath() + "/xppcij.460";
  program.master.Dir.clear();
  QString shown;
  // The callback receives the values the dialog was filled with and returns false, as Cancel
  // would; its path edit must not reach the program.
  const bool confirmed = RunPreferences(program, [&](PreferencesValues& v) {
    shown = v.path;
    v.path = Path("never-stored.key");
    return false;
  });

  EXPECT_FALSE(confirmed);
  EXPECT_EQ(shown, defaultPath);
  // Filling the dialog already wrote the default into Dir, and Cancel leaves it there; this does
  // not expire the master password.
  EXPECT_EQ(program.master.Dir, defaultPath);
  EXPECT_FALSE(program.master.Expired);
}

TEST_F(PreferencesTest, AnEmptyPathBoxOnOkGivesTheDefaultPath) {
  PreferencesValues v = FillPreferences(program);
  // On OK, an empty path box is replaced by the default path, and that counts as a database
  // change, so the master password expires.
  v.path.clear();
  ApplyPreferences(program, v);
  EXPECT_EQ(program.master.Dir, QDir::homePath() + "/xppcij.460");
  EXPECT_TRUE(MasterExpired());
}

TEST_F(PreferencesTest, CancelChangesNothingAndBothAnswersRestoreTheCurrentDirectory) {
  const QString elsewhere = Path("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // The callback changes the current directory, and both answers must put it back.
  const QString start = QDir::currentPath();

  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "Ok" : "Cancel");
    // Values are reset on each pass because the OK pass changes them. Cancel runs first here.
    program.pwd.PasswordSet = true;
    program.options.ShowCry = false;
    program.options.Method = Idea;
    program.master.Expired = false;
    port.statusTexts.clear();
    const SettingsValues before = Settings();

    const bool confirmed = RunPreferences(program, [&](PreferencesValues& v) {
      // The key file dialog may leave another current directory behind.
      EXPECT_TRUE(QDir::setCurrent(elsewhere));
      v.showCry = true;
      v.showTip = !v.showTip;
      v.onePassword = false;
      v.expire = 77;
      v.method = Des;
      v.store = false;
      v.path = Path("new.key");
      v.masterExpires = false;
      v.masterExpTime = 3;
      return ok;
    });

    EXPECT_EQ(confirmed, ok);
    EXPECT_EQ(QDir::currentPath(), start);
    if (ok) {
      EXPECT_NE(Settings(), before);
      EXPECT_EQ(program.options.Method, Des);
      EXPECT_EQ(program.master.Dir, Path("new.key"));
      EXPECT_FALSE(program.pwd.PasswordSet);
      // ShowCry going from false to true causes exactly one reading of the lists.
      EXPECT_EQ(Count(kRetrieving), perRead);
    } else {
      EXPECT_EQ(Settings(), before);
      EXPECT_TRUE(program.pwd.PasswordSet);
      EXPECT_FALSE(program.master.Expired);
      // Cancel writes no status text at all: no reading of the lists and no method message.
      EXPECT_TRUE(port.statusTexts.empty());
    }
  }
}

}  // namespace
}  // namespace lockmere::test
