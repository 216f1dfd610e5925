// The file password prompts and the remembered-password policy, as state
// machines driven by scripted answers and timer ticks.
#include <gtest/gtest.h>

#include <QFile>

#include "passwords/password_policy.h"
#include "passwords/password_prompts.h"
#include "passwords/password_text.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Entry;

// Fixture that hands one TKV_Pwd, one master password and one fake user port to both a
// PasswordPolicy and a PasswordPrompts, so what one of them decides shows in the other's next
// call.
class PromptsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir, workDir, names, savePwdForList and policy all
  // exist before prompts is given them; declaring any of them below prompts would pass it objects
  // not yet constructed.
  PromptsTest()
      : policy(pwd, master, port),
        prompts(pwd, master, options, policy, RunView{&workDir, &names, &savePwdForList}, port) {
    // Every test starts with IDEA as the default method; the cases that need another one set
    // options.Method themselves.
    options.Method = Idea;
  }
  // Undoes the byte-wise XOR with 0x5C that the held password is kept under, over the whole
  // Password buffer, so tests can compare clear text; a held 'A' (0x41) sits in memory as 0x1D.
  std::string Held() const {
    std::string s(reinterpret_cast<const char*>(pwd.Password.data()), pwd.Password.size());
    for (auto& c : s) c ^= 0x5C;
    return s;
  }
  // One list run as the batch code drives it: review, a prompt per file, review.
  int RunEncrypt(int files) {
    policy.ReviewRememberedPwds(true);
    int shown = static_cast<int>(port.fileSetups.size());
    for (int i = 0; i < files; ++i) prompts.PromptToEncrypt(QString("f%1.txt").arg(i));
    policy.ReviewRememberedPwds(false);
    return static_cast<int>(port.fileSetups.size()) - shown;
  }

  test::TempDir dir;
  QString workDir = QString::fromStdString(dir.path());
  QStringList names{"a.txt"};
  bool savePwdForList = false;
  test::FakeUserPort port;
  TKV_Pwd pwd;
  TKV_MasterPass master;
  ProgramOptions options;
  PasswordPolicy policy;
  PasswordPrompts prompts;
};

TEST_F(PromptsTest, EncryptionLengthRulesFollowTheDefaultMethod) {
  // Each case pairs a method with the label suffix it must show and the longest password it
  // accepts.
  const struct {
    int method;
    const char* suffix;
    int longestAccepted;
  } cases[] = {{Des, "(6 - 8 symbols)", 8},
               {Idea, "(6 - 16 symbols)", 16},
               {TripleDes, "(6 - 24 symbols)", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    options.Method = c.method;
    const std::string ok(static_cast<size_t>(c.longestAccepted), 'k');
    const std::string tooLong = ok + "k";
    port.messages.clear();
    port.outcomes.clear();
    // One dialog gets three submits: five characters, one under the minimum of six; one character
    // over the maximum; then exactly the maximum. Only the last is accepted, and each refusal
    // leaves one message. For DES that is "abcde", nine 'k's, eight 'k's.
    test::DialogScript script;
    script.submits = {Entry("abcde", "abcde"), Entry(tooLong, tooLong), Entry(ok, ok)};
    port.filePrompts.push_back(script);
    ASSERT_EQ(prompts.PromptToEncrypt("a.txt"), prOk);
    // The label names the length range of the method in force when the prompt opens.
    EXPECT_EQ(port.fileSetups.back().enterLabel, QString("Enter the password ") + c.suffix);
    EXPECT_EQ(port.fileSetups.back().methodLabel, MethodName(c.method));
    EXPECT_EQ(port.MessageTexts(), (std::vector<QString>{"Too few characters in password.",
                                                         "Too many characters in password."}));
    EXPECT_EQ(Held(), ok);
    EXPECT_EQ(pwd.PasswordLength, c.longestAccepted);
    EXPECT_TRUE(pwd.PasswordSet);
    // Cleared so the next case starts without a held password, as the first one did.
    pwd.PasswordSet = false;
  }
}

TEST_F(PromptsTest, EncryptionSubmitFocusStepAndCaseSensitiveVerification) {
  test::DialogScript script;
  // The first submit has an empty second field and the focus in the first, which only moves the
  // focus on. The second differs from the first only in letter case and is refused with a message
  // while the dialog stays open. The third matches.
  script.submits = {Entry("Secret1", "", false, false, /*focusInFirst=*/true),
                    Entry("Secret1", "secret1"), Entry("Secret1", "Secret1")};
  port.filePrompts.push_back(script);
  ASSERT_EQ(prompts.PromptToEncrypt("a.txt"), prOk);
  EXPECT_EQ(port.outcomes,
            (std::vector<SubmitOutcome>{SubmitOutcome::MoveFocusToSecond, SubmitOutcome::StayOpen,
                                        SubmitOutcome::Accept}));
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{"Verification failed."});
  EXPECT_EQ(Held(), "Secret1");
  // The password is held masked, never in clear.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(pwd.Password.data()), 7), "Secret1");
}

TEST_F(PromptsTest, DecryptionAcceptsSixToTwentyFourWhateverTheMethodSays) {
  // old.des.cry carries the 4-byte header. The prompt is given "old.des" when ShowCry is off and
  // the full name when it is on, and shows DES in both cases. short.cry has only 3 bytes, too few
  // for the header, so no method is shown ("-") and the range is the full 6 - 24.
  const std::string cry = dir.File("old.des.cry");
  test::WriteBytes(cry, test::Bytes{'K', 'V', '9', 'B'});
  test::WriteBytes(dir.File("short.cry"), test::Bytes{'K', 'V', '9'});
  const struct {
    const char* name;
    bool showCry;
    const char* method;
    const char* suffix;
  } cases[] = {{"old.des", false, "DES", "(6 - 8 symbols)"},
               {"old.des.cry", true, "DES", "(6 - 8 symbols)"},
               {"short", false, "-", "(6 - 24 symbols)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.ShowCry = c.showCry;
    port.messages.clear();
    // Whatever the label says, decryption accepts 6 to 24 characters. 24 passes even under the DES
    // label, while 25 and 5 are refused.
    const std::string longest(24, 'p');
    test::DialogScript script;
    script.submits = {Entry("five5"), Entry(longest + "p"), Entry(longest)};
    port.filePrompts.push_back(script);
    pwd.PasswordSet = false;
    ASSERT_EQ(prompts.PromptToDecrypt(c.name), prOk);
    EXPECT_EQ(port.fileSetups.back().methodLabel, c.method);
    EXPECT_EQ(port.fileSetups.back().enterLabel, QString("Enter the password ") + c.suffix);
    EXPECT_EQ(port.MessageTexts(), (std::vector<QString>{"Too few characters in password.",
                                                         "Too many characters in password."}));
    EXPECT_EQ(Held(), longest);
  }
}

TEST_F(PromptsTest, CheckBoxesFollowTheRunAndTheDatabase) {
  // files is the length of the run's name list. The last four flags are the state the dialog must
  // show for the list box and the save box.
  const struct {
    int files;
    bool onePerSession;
    bool store;
    bool onePerListSetting;
    bool listEnabled, listChecked, saveEnabled, saveChecked;
  } cases[] = {
      {1, false, false, true, false, false, false, false},
      {3, false, false, true, true, true, false, false},
      {3, false, true, false, true, false, true, true},
      {3, true, true, true, false, false, true, true},
  };
  // One file leaves the list box disabled. With three it is enabled and checked from
  // options.OnePerList, but a session password disables and unchecks it even when that setting is
  // on. In these cases the save box is enabled and checked just when master.Store is on.
  for (const auto& c : cases) {
    names.clear();
    for (int i = 0; i < c.files; ++i) names << QString("n%1").arg(i);
    pwd.OnePerSession = c.onePerSession;
    pwd.PasswordSet = false;
    master.Store = c.store;
    options.OnePerList = c.onePerListSetting;
    // Closing with prCancel lets the test read the dialog setup without anything held being
    // changed.
    port.filePrompts.push_back(test::Close(prCancel));
    EXPECT_EQ(prompts.PromptToEncrypt("n0"), prCancel);
    const FilePromptSetup& s = port.fileSetups.back();
    EXPECT_EQ(s.onePwdListEnabled, c.listEnabled);
    EXPECT_EQ(s.onePwdListChecked, c.listChecked);
    EXPECT_EQ(s.savePwdEnabled, c.saveEnabled);
    EXPECT_EQ(s.savePwdChecked, c.saveChecked);
    EXPECT_EQ(s.directory, workDir);
    EXPECT_EQ(s.fileName, "n0");
  }
}

TEST_F(PromptsTest, CancelChangesNothing) {
  // A password is already held, yet with neither a session nor a list password the dialog is still
  // shown. Both cancel results must leave the password, its flag and savePwdForList as they were.
  pwd.SetClearPassword("held-pw", 7);
  pwd.PasswordSet = true;
  savePwdForList = true;
  for (int result : {prCancel, prCancelAll}) {
    port.filePrompts.push_back(test::Close(result));
    EXPECT_EQ(prompts.PromptToEncrypt("a.txt"), result);
    EXPECT_EQ(Held(), "held-pw");
    EXPECT_TRUE(pwd.PasswordSet);
    EXPECT_TRUE(savePwdForList);
  }
}

TEST_F(PromptsTest, AcceptedEncryptionRecordsTheRunChoices) {
  names = {"a", "b", "c"};
  master.Store = true;
  // With the third argument true and the fourth false, accepting sets pwd.OnePerList and clears
  // savePwdForList.
  port.filePrompts.push_back(test::Submit(Entry("pw-1234", "pw-1234", true, false)));
  ASSERT_EQ(prompts.PromptToEncrypt("a"), prOk);
  EXPECT_TRUE(pwd.OnePerList);
  EXPECT_FALSE(savePwdForList);
  // Reused for the rest of the list: no dialog, SavePwdForList untouched.
  savePwdForList = true;
  // No script is queued for "b": the held list password serves it, and fileSetups stays at one.
  EXPECT_EQ(prompts.PromptToEncrypt("b"), prOk);
  EXPECT_TRUE(savePwdForList);
  EXPECT_EQ(port.fileSetups.size(), 1u);
}

TEST_F(PromptsTest, SessionPasswordWithoutLifetimeServesEveryRun) {
  pwd.OnePerSession = true;
  // An ExpireMinutes of 0 means no lifetime. The timer never starts, and only the expire button
  // ends the session password.
  pwd.ExpireMinutes = 0;
  port.filePrompts.push_back(test::Submit(Entry("session1", "session1")));
  EXPECT_EQ(RunEncrypt(3), 1);
  EXPECT_FALSE(policy.PwdTimer.isActive());
  EXPECT_TRUE(port.ToolEnabled(ToolButton::PwdExpire));
  // The next two runs reuse the session password and show no dialog at all.
  EXPECT_EQ(RunEncrypt(2), 0);
  EXPECT_EQ(RunEncrypt(2), 0);
  // Clicking the button disables it and drops the password, so the fourth run prompts once more.
  policy.PwdExpire_ButtonClick();
  EXPECT_FALSE(port.ToolEnabled(ToolButton::PwdExpire));
  port.filePrompts.push_back(test::Submit(Entry("session2", "session2")));
  EXPECT_EQ(RunEncrypt(2), 1);
}

TEST_F(PromptsTest, SessionLifetimeOfOneMinuteEndsAtTheNextRun) {
  pwd.OnePerSession = true;
  pwd.ExpireMinutes = 1;
  names = {"f0", "f1", "f2"};
  // Drives the run by hand rather than through RunEncrypt, so timer ticks can fall in the middle
  // of it.
  policy.ReviewRememberedPwds(true);
  port.filePrompts.push_back(test::Submit(Entry("session1", "session1")));
  prompts.PromptToEncrypt("f0");
  EXPECT_TRUE(policy.PwdTimer.isActive());
  // With a lifetime of 1 minute, 60 ticks are not past the limit. The 61st is, and it expires the
  // password, stops the timer and disables the button.
  for (int i = 0; i < 60; ++i) policy.PwdTimerTimer();
  EXPECT_FALSE(pwd.Expired);  // greater-than: not yet after 60 ticks
  policy.PwdTimerTimer();
  EXPECT_TRUE(pwd.Expired);
  EXPECT_FALSE(policy.PwdTimer.isActive());
  EXPECT_FALSE(port.ToolEnabled(ToolButton::PwdExpire));
  // The run in progress goes on without prompting; the next one prompts.
  EXPECT_EQ(prompts.PromptToEncrypt("f1"), prOk);
  EXPECT_EQ(port.fileSetups.size(), 1u);
  // By the next run the expired password is replaced: one dialog, and Expired is false again.
  policy.ReviewRememberedPwds(false);
  port.filePrompts.push_back(test::Submit(Entry("session2", "session2")));
  EXPECT_EQ(RunEncrypt(1), 1);
  EXPECT_FALSE(pwd.Expired);
}

TEST_F(PromptsTest, OnePasswordForAListLastsOneRun) {
  names = {"f0", "f1", "f2"};
  // The list password lasts until its run ends, so each of the first two three-file runs needs
  // exactly one dialog.
  port.filePrompts.push_back(test::Submit(Entry("list-pw", "list-pw", /*onePerList=*/true)));
  EXPECT_EQ(RunEncrypt(3), 1);
  port.filePrompts.push_back(test::Submit(Entry("list-pw", "list-pw", true)));
  EXPECT_EQ(RunEncrypt(3), 1);
  // Without the box, every file prompts.
  for (int i = 0; i < 3; ++i) port.filePrompts.push_back(test::Submit(Entry("each-pw", "each-pw")));
  EXPECT_EQ(RunEncrypt(3), 3);
}

TEST_F(PromptsTest, MethodChangeExpiresTheSessionPassword) {
  pwd.OnePerSession = true;
  port.filePrompts.push_back(test::Submit(Entry("session1", "session1")));
  EXPECT_EQ(RunEncrypt(1), 1);
  // A method change while a session password is held posts a status line and makes the next run
  // prompt again.
  policy.NotifyOfMethodChange();
  EXPECT_EQ(port.LastStatus(),
            "Since your default encryption method has changed, you will be prompted to assign a "
            "new password.");
  port.filePrompts.push_back(test::Submit(Entry("session2", "session2")));
  EXPECT_EQ(RunEncrypt(1), 1);
}

TEST_F(PromptsTest, CommandLinePassword) {
  // Five characters are refused and nothing is held. From the command line there is no upper
  // limit, so the 36-character password is held whole.
  policy.HandOverPass("abcde");
  EXPECT_FALSE(pwd.PasswordSet);
  policy.HandOverPass("Given-On-The-Line-And-Longer-Than-24");
  EXPECT_TRUE(pwd.PasswordSet);
  EXPECT_EQ(Held(), "Given-On-The-Line-And-Longer-Than-24");
  // Without "One password for a session" the prompt is still shown and what
  // is typed replaces it.
  port.filePrompts.push_back(test::Submit(Entry("typed-pw", "typed-pw")));
  EXPECT_EQ(prompts.PromptToEncrypt("a.txt"), prOk);
  EXPECT_EQ(Held(), "typed-pw");
  // With it, the start-up's method selection has expired it, so the first
  // interactive run drops it.
  pwd.OnePerSession = true;
  policy.HandOverPass("from-the-line");
  policy.NotifyOfMethodChange();
  EXPECT_EQ(prompts.PromptToEncrypt("a.txt"), prOk);  // the command-line file: reused
  EXPECT_EQ(port.fileSetups.size(), 1u);
  port.filePrompts.push_back(test::Submit(Entry("typed-pw2", "typed-pw2")));
  // The review that opens RunEncrypt is what drops the expired command-line password, so this run
  // shows one dialog.
  EXPECT_EQ(RunEncrypt(1), 1);
}

// A password is one byte per character, in Windows-1252: the rules count
// characters, and the held password is those bytes whatever the dialog sent.
TEST_F(PromptsTest, LengthsCountCharactersAndTheHeldBytesAreWindows1252) {
  const std::string paewort = "P\xC3\xA4\xE2\x82\xACwort1";  // "Pä€wort1", 8 characters
  const std::string e = "\xC3\xA9";                          // "é"
  std::string e24;
  for (int i = 0; i < 24; ++i) e24 += e;
  // The refusal text for a character without a Windows-1252 byte comes from
  // UnusablePasswordMessage, so the expectations follow whatever it returns.
  const QString unusable = UnusablePasswordMessage();
  // Each case lists the submits in order, the messages the refusals leave and the bytes finally
  // held; only the last submit is accepted.
  const struct {
    const char* name;
    bool encrypting;
    int method;
    std::vector<std::string> submits;  // typed twice when encrypting
    std::vector<QString> messages;
    std::string held;
  } cases[] = {
      {"8 characters fit DES", true, Des, {paewort}, {}, "P\xE4\x80wort1"},
      {"3 characters are too few",
       true,
       Des,
       {e + e + e, paewort},
       {"Too few characters in password."},
       "P\xE4\x80wort1"},
      {"9 characters are too many",
       true,
       Des,
       {paewort + "x", "\xC5\x92uvre-\xE2\x84\xA2"},
       {"Too many characters in password."},
       "\x8Cuvre-\x99"},
      {"a check mark has no byte",
       true,
       Idea,
       {"Pass\xE2\x9C\x93word", "Password"},
       {unusable},
       "Password"},
      {"a separate accent has no byte",
       false,
       Idea,
       {"Cafe\xCC\x81-au-lait", "Caf\xC3\xA9-au-lait"},
       {unusable},
       "Caf\xE9-au-lait"},
      {"24 accented characters decrypt",
       false,
       Idea,
       {e24 + e, e24},
       {"Too many characters in password."},
       std::string(24, '\xE9')},
  };
  // Lengths count characters, not UTF-8 bytes. The mixed 8-character password is 11 UTF-8 bytes
  // yet fits DES, and 24 two-byte "é" (48 bytes) decrypt while 25 are refused. The decomposed
  // accent is refused although the composed form that follows it is taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.Method = c.method;
    pwd.PasswordSet = false;
    port.messages.clear();
    test::DialogScript script;
    for (const auto& typed : c.submits) {
      script.submits.push_back(c.encrypting ? Entry(typed, typed) : Entry(typed));
    }
    port.filePrompts.push_back(script);
    ASSERT_EQ(c.encrypting ? prompts.PromptToEncrypt("a.txt") : prompts.PromptToDecrypt("a.txt"),
              prOk);
    EXPECT_EQ(port.MessageTexts(), c.messages);
    EXPECT_EQ(Held(), c.held);
    // PasswordLength is the number of held bytes, one per character: 8 in the first case.
    EXPECT_EQ(pwd.PasswordLength, static_cast<int32_t>(c.held.size()));
  }
}

// The decryption prompt shows the method of the file the decryption will
// read, also when its ".cry" is written in capitals.
TEST_F(PromptsTest, DecryptionPromptReadsAFileWithCapitalCry) {
  // This header makes the prompt show IDEA and its 6 - 16 range. With ShowCry off the prompt is
  // given "photo.jpg" and still finds "photo.jpg.CRY".
  test::WriteBytes(dir.File("photo.jpg.CRY"), test::Bytes{'K', 'V', '9', '8'});
  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry);
    options.ShowCry = showCry;
    port.filePrompts.push_back(test::Close(prCancel));
    EXPECT_EQ(prompts.PromptToDecrypt(showCry ? "photo.jpg.CRY" : "photo.jpg"), prCancel);
    EXPECT_EQ(port.fileSetups.back().methodLabel, "IDEA");
    EXPECT_EQ(port.fileSetups.back().enterLabel, "Enter the password (6 - 16 symbols)");
  }
}

TEST_F(PromptsTest, CommandLinePasswordIsKeyedInWindows1252) {
  // The result reports only whether every character has a byte. Five characters return true,
  // although the length rule leaves nothing held.
  EXPECT_TRUE(policy.HandOverPass("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));  // 5 characters
  EXPECT_FALSE(pwd.PasswordSet);
  EXPECT_TRUE(policy.HandOverPass("P\xC3\xA4\xE2\x82\xACwort1"));
  EXPECT_TRUE(pwd.PasswordSet);
  EXPECT_EQ(Held(), "P\xE4\x80wort1");
  EXPECT_EQ(pwd.PasswordLength, 8);
  // A character without a byte: refused, and the password held before is not
  // used in its place.
  EXPECT_FALSE(policy.HandOverPass("Pass\xE2\x9C\x93word"));
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{UnusablePasswordMessage("/pass:")});
  EXPECT_FALSE(pwd.PasswordSet);
  // Held() is empty because the buffer itself is emptied, not just its flag cleared.
  EXPECT_EQ(Held(), "");
}

}  // namespace
}  // namespace lockmere
