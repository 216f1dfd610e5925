// The master password dialog and the lifetime of the master password, driven
// by scripted answers and timer ticks.
#include <gtest/gtest.h>

#include "passwords/master_password_dialog.h"
#include "passwords/password_policy.h"
#include "passwords/password_text.h"
#include "passwords/pwd_table.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Entry;

// Wires a table over a fresh engine and fake port, a dialog that prompts through the same port and
// may clear savePwdForList, and a policy over the table's master password; the constructor makes
// the table open the dialog whenever it needs a master password.
class MasterPasswordTest : public ::testing::Test {
 protected:
  MasterPasswordTest()
      : table(engine, port),
        dialog(table, port, savePwdForList),
        policy(engine, table.MasterPass, port) {
    // Store on and a Dir inside the temp directory give WriteTable and ReadTable a real database
    // file.
    master.Store = true;
    master.Dir = QString::fromStdString(dir.File("db.460"));
    table.SetMasterPrompt([this] { dialog.PromptForMasterPwd(); });
  }
  // Creates a database under `pw` and forgets the master password again.
  void MakeDatabase(const std::string& pw) {
    master.SetClearPassword(pw.data(), pw.size());
    master.PasswordSet = true;
    ASSERT_EQ(table.WriteTable(), crOk);
    // Forgetting it after the write leaves a database on disk that the dialog's answer must match.
    master.ForgetPassword();
  }

  test::TempDir dir;
  test::FakeUserPort port;
  TKV_Pwd engine;
  TKV_PwdTable table;
  TKV_MasterPass& master = table.MasterPass;
  // Declared before dialog and policy because members are initialized in declaration order and
  // dialog is built from it.
  bool savePwdForList = true;
  MasterPasswordDialog dialog;
  PasswordPolicy policy;
};

// The six submits are judged in order: Enter in the first field only moves focus, without a
// message; "short" is too short, seventeen characters are too many, a case difference fails
// verification, and a wrong password fails against the database key. Only the sixth is accepted.
TEST_F(MasterPasswordTest, SubmitValidatesLengthVerificationAndTheDatabaseKey) {
  MakeDatabase("right-master");
  port.masterPrompts.push_back({{
      Entry("right-master", "", false, false, /*focusInFirst=*/true),  // Enter in the first field
      Entry("short", "short"),
      Entry("seventeen-chars!!", "seventeen-chars!!"),
      Entry("right-master", "Right-master"),
      Entry("wrong-master", "wrong-master"),
      Entry("right-master", "right-master"),
  }});
  dialog.PromptForMasterPwd();
  EXPECT_EQ(port.outcomes,
            (std::vector<SubmitOutcome>{SubmitOutcome::MoveFocusToSecond, SubmitOutcome::StayOpen,
                                        SubmitOutcome::StayOpen, SubmitOutcome::StayOpen,
                                        SubmitOutcome::StayOpen, SubmitOutcome::Accept}));
  EXPECT_EQ(
      port.MessageTexts(),
      (std::vector<QString>{"Too few characters in password.", "Too many characters in password.",
                            "Verification failed.", "Invalid password."}));
  for (const auto& m : port.messages) EXPECT_EQ(m.type, MessageType::Error);
  EXPECT_TRUE(master.PasswordSet);
  EXPECT_EQ(table.ReadTable(true), crOk);
}

// With no database file nothing checks the key, so only length and verification decide.
TEST_F(MasterPasswordTest, AnyWellFormedPasswordIsAcceptedWithoutADatabase) {
  port.masterPrompts.push_back(test::Submit(Entry("anything-1", "anything-1")));
  dialog.PromptForMasterPwd();
  EXPECT_TRUE(master.PasswordSet);
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(MasterPasswordTest, WrongPasswordThenDoNotUseNowHoldsNone) {
  MakeDatabase("right-master");
  test::DialogScript script = test::Submit(Entry("wrong-master", "wrong-master"));
  script.closeWith = prCancel;  // "Do not use now"
  port.masterPrompts.push_back(script);
  dialog.PromptForMasterPwd();
  EXPECT_FALSE(master.PasswordSet);
  EXPECT_TRUE(master.Store);
  EXPECT_TRUE(savePwdForList);
  // The next database access asks again.
  port.masterPrompts.push_back(test::Close(prCancel));
  // PasswordSet is false, so the access prompts again; cancelling that second prompt makes the
  // look-up fail, and masterShown counts both prompts.
  EXPECT_FALSE(table.RetrievePwd("/x"));
  EXPECT_EQ(port.masterShown, 2);
}

TEST_F(MasterPasswordTest, DoNotUseAtAllSwitchesTheDatabaseOff) {
  test::DialogScript script;
  script.notUse = true;
  port.masterPrompts.push_back(script);
  dialog.PromptForMasterPwd();
  EXPECT_FALSE(master.PasswordSet);
  EXPECT_FALSE(master.Store);
  EXPECT_FALSE(savePwdForList);
  EXPECT_FALSE(table.RetrievePwd("/x"));  // no dialog: the fake would fail the test
  EXPECT_EQ(port.masterShown, 1);
}

TEST_F(MasterPasswordTest, LifetimeOfAKeptMasterPassword) {
  master.KeepForSession = true;
  master.ExpireMinutes = 1;
  port.masterPrompts.push_back(test::Submit(Entry("master-pw", "master-pw")));
  dialog.PromptForMasterPwd();
  EXPECT_TRUE(dialog.MasterPwd_Timer.isActive());
  EXPECT_TRUE(port.ToolEnabled(ToolButton::MasterPwdExpire));
  // Each call stands for one second: ExpireMinutes 1 is 60 ticks, so 59 leave the password
  // unexpired.
  for (int i = 0; i < 59; ++i) dialog.MasterPwd_TimerTimer();
  EXPECT_FALSE(master.Expired);
  dialog.MasterPwd_TimerTimer();  // the 60th second: greater-or-equal
  EXPECT_TRUE(master.Expired);
  EXPECT_FALSE(dialog.MasterPwd_Timer.isActive());
  EXPECT_FALSE(port.ToolEnabled(ToolButton::MasterPwdExpire));
  EXPECT_TRUE(master.PasswordSet);  // still held until the run ends
  // Expiry only marks the password; a review drops it, here with false and in the next test with
  // true.
  policy.ReviewRememberedPwds(false);
  EXPECT_FALSE(master.PasswordSet);
}

TEST_F(MasterPasswordTest, LifetimeZeroRunsNoTimerUntilTheButton) {
  master.KeepForSession = true;
  master.ExpireMinutes = 0;
  port.masterPrompts.push_back(test::Submit(Entry("master-pw", "master-pw")));
  dialog.PromptForMasterPwd();
  EXPECT_FALSE(dialog.MasterPwd_Timer.isActive());
  EXPECT_TRUE(port.ToolEnabled(ToolButton::MasterPwdExpire));
  // With lifetime zero nothing expires by time, so reviews with either argument keep the password.
  for (int run = 0; run < 3; ++run) policy.ReviewRememberedPwds(run % 2 == 0);
  EXPECT_TRUE(master.PasswordSet);
  dialog.SetMasterPwdExpired();  // the tool button
  policy.ReviewRememberedPwds(true);
  EXPECT_FALSE(master.PasswordSet);
}

TEST_F(MasterPasswordTest, WithoutKeepForSessionTheDialogLeavesExpiryAlone) {
  master.KeepForSession = false;
  master.Expired = true;
  port.masterPrompts.push_back(test::Submit(Entry("master-pw", "master-pw")));
  dialog.PromptForMasterPwd();
  EXPECT_TRUE(master.PasswordSet);
  EXPECT_TRUE(master.Expired);
  EXPECT_FALSE(dialog.MasterPwd_Timer.isActive());
  // Zero means the dialog never reported the button to the port at all, not that it disabled it.
  EXPECT_EQ(port.toolEnabled.count(ToolButton::MasterPwdExpire), 0u);
}

TEST_F(MasterPasswordTest, CommandLineMasterPassword) {
  // Five characters are refused; unlike the dialog, which refuses seventeen, the hand-over accepts
  // twenty.
  policy.HandOverMasterPass("abcde");
  EXPECT_FALSE(master.PasswordSet);
  // Twenty characters are taken; the key uses the first sixteen.
  policy.HandOverMasterPass("ABCDEFGHIJKLMNOP-xyz");
  EXPECT_TRUE(master.PasswordSet);
  ASSERT_EQ(table.WriteTable(), crOk);
  policy.HandOverMasterPass("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(table.ReadTable(true), crOk);
}

// The master password is keyed in Windows-1252 like a file password: a
// database keyed with those bytes elsewhere opens with the text typed here.
TEST_F(MasterPasswordTest, TypedCharactersKeyTheDatabaseWithWindows1252Bytes) {
  MakeDatabase("Kennw\xF6rter-\x80");  // "Kennwörter-€" as the other system keys it
  std::string o17;
  for (int i = 0; i < 17; ++i) o17 += "\xC3\xB6";
  const std::string typed = "Kennw\xC3\xB6rter-\xE2\x82\xAC";
  // The seventeen two-byte "ö" are refused for length, the check mark has no Windows-1252 byte,
  // and only the third entry is accepted.
  port.masterPrompts.push_back({{
      Entry(o17, o17),
      Entry("Kennw\xE2\x9C\x93rter", "Kennw\xE2\x9C\x93rter"),
      Entry(typed, typed),
  }});
  dialog.PromptForMasterPwd();
  EXPECT_EQ(port.MessageTexts(),
            (std::vector<QString>{"Too many characters in password.", UnusablePasswordMessage()}));
  EXPECT_TRUE(master.PasswordSet);
  // Twelve is one byte per character in Windows-1252, not the fifteen bytes of the UTF-8 text.
  EXPECT_EQ(master.PasswordLength, 12);
  EXPECT_EQ(table.ReadTable(true), crOk);

  // The same through "/masterpass:"; a character without a byte holds none.
  master.ForgetPassword();
  EXPECT_TRUE(policy.HandOverMasterPass(QByteArray::fromStdString(typed)));
  EXPECT_EQ(table.ReadTable(true), crOk);
  port.messages.clear();
  // Messages were cleared just before, so the one expected message is this refusal, naming the
  // option.
  EXPECT_FALSE(policy.HandOverMasterPass("Kennw\xE2\x9C\x93rter"));
  EXPECT_FALSE(master.PasswordSet);
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{UnusablePasswordMessage("/masterpass:")});
}

}  // namespace
}  // namespace lockmere
