// The command line: switches and files, worked through from left to right.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "engine/method.h"
#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

// Fixture over the shared program fixture; each test drives the command line through Run and then
// checks files in the fixture's temp directory, the fake port's prompts and messages, and the fake
// launcher.
class CommandLineTest : public test::ProgramFixture {
 protected:
  // Hands the argument list straight to ProcessParameters and returns its Outcome, whose files,
  // succeeded, mayClose and aborted fields the tests check.
  CommandLine::Outcome Run(const QStringList& args) {
    return program.commandLine.ProcessParameters(args);
  }
  // Reads the method name recorded inside an encrypted file, so a test can see which algorithm a
  // switch chose for it.
  std::string Method(const QString& cryName) { return ReadMethodName(P(cryName)); }
};

TEST_F(CommandLineTest, NoArgumentsDoNothingAndOnlySwitchesClose) {
  CommandLine::Outcome o = Run({});
  EXPECT_EQ(o.files, 0);
  EXPECT_TRUE(o.mayClose);
  // Switches alone name no file, so the count stays zero and the program may still close; the
  // method and key-file settings that /des and /usekeyfile changed are back to their earlier
  // values.
  o = Run({"/des", "/usekeyfile", "/open"});
  EXPECT_EQ(o.files, 0);
  EXPECT_TRUE(o.mayClose);
  EXPECT_EQ(program.options.Method, Idea);  // restored
  EXPECT_FALSE(program.master.Store);       // restored
  EXPECT_EQ(PromptsShown(), 0);
}

TEST_F(CommandLineTest, MethodSwitchesApplyToTheFilesAfterThem) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  Write("c.txt", "c");
  // TripleDes is set beforehand so the final check can show that the per-file switches changed the
  // method only for this run.
  program.options.Method = TripleDes;
  program.pwd.OnePerSession = true;
  // With one password per session, this single queued answer covers all three files.
  port.filePrompts.push_back(Submit(Entry("pass-1234", "pass-1234")));
  // Each method switch applies to the files after it: a.txt under IDEA, b.txt under DES and c.txt
  // under triple DES.
  const auto o = Run({"/IDEA", Path("a.txt"), "/Des", Path("b.txt"), "/3XDES", Path("c.txt")});
  EXPECT_EQ(o.files, 3);
  EXPECT_EQ(o.succeeded, 3);
  EXPECT_EQ(Method("a.txt.cry"), "IDEA");
  EXPECT_EQ(Method("b.txt.cry"), "DES");
  EXPECT_EQ(Method("c.txt.cry"), "3xDES");
  EXPECT_EQ(program.options.Method, TripleDes);
  // The one prompt, for a.txt, applied IDEA's length rule.
  EXPECT_EQ(port.fileSetups[0].enterLabel, "Enter the password (6 - 16 symbols)");
  EXPECT_FALSE(port.fileSetups[0].onePwdListEnabled);
}

TEST_F(CommandLineTest, PasswordSwitchKeepsItsCaseAndNeedsSixCharacters) {
  Write("a.txt", "a");
  program.pwd.OnePerSession = true;
  // "MiXeD-Case" has ten characters, at least six, so it is used as given, case kept, and no
  // prompt appears.
  Run({"/PASS:MiXeD-Case", Path("a.txt")});
  EXPECT_EQ(PromptsShown(), 0);
  EXPECT_EQ(DecryptCopy("a.txt.cry", "MiXeD-Case"), "a");

  Write("b.txt", "b");
  program.pwd.ForgetPassword();
  port.filePrompts.push_back(Submit(Entry("typed-pw", "typed-pw")));
  // "short" has five characters, under six, so the switch is not used and the typed password is
  // asked for; ForgetPassword above keeps the earlier session password from answering instead.
  Run({"/pass:short", Path("b.txt")});
  EXPECT_EQ(PromptsShown(), 1);
  EXPECT_EQ(DecryptCopy("b.txt.cry", "typed-pw"), "b");
}

TEST_F(CommandLineTest, VerbsOpenOnlyTheFilesAfterThem) {
  // Makes three IDEA files under one password and removes the plain copies, so only the .cry files
  // are left.
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
    Write(n, n);
    TKV_Pwd engine;
    engine.SetClearPassword("pass-1234", 9);
    ASSERT_EQ(engine.EncryptFile(P(n), Idea), crOk);
    std::remove(P(n).c_str());
  }
  program.pwd.OnePerSession = true;
  port.filePrompts.push_back(Submit(Entry("pass-1234")));
  // "/open" comes after a.txt.cry, so a.txt is only decrypted, nothing is launched and the program
  // may close.
  auto o = Run({Path("a.txt.cry"), "/open"});
  EXPECT_TRUE(Has("a.txt"));
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_TRUE(o.mayClose);

  // Here /open covers b.txt.cry alone, launched with the test directory as its working directory
  // and tracked as an open file; /decrypt puts c.txt.cry back to plain decryption, and the tracked
  // file keeps mayClose false.
  o = Run({"/open", Path("b.txt.cry"), "/decrypt", Path("c.txt.cry")});
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].path, Path("b.txt"));
  EXPECT_EQ(launcher.launches[0].verb, "open");
  EXPECT_EQ(launcher.launches[0].dir, Q(dir.path()));
  EXPECT_TRUE(Has("c.txt"));
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_FALSE(o.mayClose);
  EXPECT_EQ(o.succeeded, 2);
}

TEST_F(CommandLineTest, CapitalExtensionAndWildcards) {
  Write("plain", "secret");
  TKV_Pwd engine;
  engine.SetClearPassword("pass-1234", 9);
  ASSERT_EQ(engine.EncryptFile(P("plain"), Des), crOk);
  // An upper-case ".CRY" is still recognised, and the plain file gets the stem "UPPER".
  std::rename(P("plain.cry").c_str(), P("UPPER.CRY").c_str());
  std::remove(P("plain").c_str());
  port.filePrompts.push_back(Submit(Entry("pass-1234")));
  Run({Path("UPPER.CRY")});
  EXPECT_EQ(Read("UPPER"), "secret");

  ASSERT_EQ(mkdir(P("w").c_str(), 0700), 0);
  Write("w/m1.log", "1");
  Write("w/m2.log", "2");
  port.filePrompts.push_back(Submit(Entry("pass-1234", "pass-1234")));
  // The pattern matches two files, yet the outcome counts one file and only m1.log is encrypted,
  // while m2.log stays plain.
  const auto o = Run({Path("w/m*.log")});
  EXPECT_EQ(o.files, 1);
  EXPECT_TRUE(Has("w/m1.log.cry"));
  EXPECT_TRUE(Has("w/m2.log"));
}

TEST_F(CommandLineTest, UseKeyFileStoresAndTheDatabaseAnswersLater) {
  Write("k.txt", "kept");
  // The master prompt creates the key database and the save flag stores file-pw1 in it, which
  // keys.460 on disk shows.
  port.masterPrompts.push_back(Submit(Entry("master-1", "master-1")));
  port.filePrompts.push_back(Submit(Entry("file-pw1", "file-pw1", false, /*save=*/true)));
  Run({"/usekeyfile", Path("k.txt")});
  EXPECT_FALSE(program.master.Store);  // the switch held for that run only
  EXPECT_TRUE(Has("keys.460"));

  // /masterpass opens the database without a prompt and the stored password decrypts k.txt.cry, so
  // the prompt count stays at one from the first run.
  const auto o = Run({"/masterpass:master-1", Path("k.txt.cry")});
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_EQ(Read("k.txt"), "kept");
  EXPECT_EQ(PromptsShown(), 1);  // the database answered
  EXPECT_TRUE(port.ToolEnabled(ToolButton::MasterPwdExpire));
}

TEST_F(CommandLineTest, RelativeNamesAreTakenFromTheStartDirectory) {
  ASSERT_EQ(mkdir(P("sub").c_str(), 0700), 0);
  Write("sub/a.txt", "a");
  Write("sub/b.txt", "sub b");
  Write("b.txt", "top b");
  // Relative names resolve against the current directory, set here to the test directory;
  // sub/b.txt stays untouched because only the top-level b.txt was named.
  ASSERT_TRUE(QDir::setCurrent(Q(dir.path())));
  program.pwd.OnePerSession = true;
  port.filePrompts.push_back(Submit(Entry("pass-1234", "pass-1234")));
  const auto o = Run({"sub/a.txt", "b.txt"});
  EXPECT_EQ(o.succeeded, 2);
  EXPECT_TRUE(Has("sub/a.txt.cry"));
  EXPECT_TRUE(Has("b.txt.cry"));
  EXPECT_EQ(Read("sub/b.txt"), "sub b");
}

// A password taken from the database opens its own file only; the password
// given for the session stays the one later files are encrypted under.
TEST_F(CommandLineTest, DatabasePasswordDoesNotReplaceTheSessionPassword) {
  Write("old.txt", "old");
  port.masterPrompts.push_back(Submit(Entry("master-1", "master-1")));
  port.filePrompts.push_back(Submit(Entry("stored-pw1", "stored-pw1", false, /*save=*/true)));
  Run({"/usekeyfile", Path("old.txt")});
  Write("new.txt", "new");
  program.pwd.OnePerSession = true;
  // old.txt.cry is decrypted with the stored password, while new.txt is still encrypted under the
  // /pass session password.
  const auto o =
      Run({"/masterpass:master-1", "/pass:Session-pw-2", Path("old.txt.cry"), Path("new.txt")});
  EXPECT_EQ(o.succeeded, 2);
  EXPECT_EQ(Read("old.txt"), "old");
  EXPECT_EQ(DecryptCopy("new.txt.cry", "Session-pw-2"), "new");
}

// The message loop runs while the database is read between the files of the
// command line: a command arriving then is turned away.
TEST_F(CommandLineTest, NoSecondRunStartsWhileTheCommandLineWorks) {
  Write("a.txt", "a");
  Write("c.txt", "c");
  program.lists.ReadFLists();
  Select(ListKind::Source, {"c.txt"});
  // Writes a database so that the later run, reading it, calls the pump set below.
  program.policy.HandOverMasterPass("master-1");
  ASSERT_EQ(program.table.WriteTable(), crOk);  // a database to read
  int arrived = 0;
  // The pump stands for the message loop: each call tries to start encrypting the selected c.txt.
  program.table.SetPump([&] {
    ++arrived;
    program.runner.EncrFileList();
  });
  port.filePrompts.push_back(Submit(Entry("file-pw-1", "file-pw-1", false, /*save=*/true)));
  Run({"/masterpass:master-1", "/usekeyfile", Path("a.txt")});
  EXPECT_GT(arrived, 0);
  EXPECT_EQ(PromptsShown(), 1);
  EXPECT_TRUE(Has("a.txt.cry"));
  EXPECT_TRUE(Has("c.txt"));
  EXPECT_EQ(port.LastStatus(), "Please wait until the process is finished.");
  EXPECT_FALSE(program.state.Busy());
}

TEST_F(CommandLineTest, MissingDirectoryEndsTheProcessing) {
  Write("later.txt", "x");
  // A name in a directory that does not exist aborts the run after one message, so later.txt is
  // never encrypted.
  const auto o = Run({"/nonexistent-dir/x.txt", Path("later.txt")});
  EXPECT_TRUE(o.aborted);
  EXPECT_FALSE(o.mayClose);
  EXPECT_TRUE(Has("later.txt"));
  EXPECT_EQ(port.messages.size(), 1u);
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

TEST_F(CommandLineTest, TheNamedEncryptedFileIsTheOneDecrypted) {
  // "x.cry" and "x.CRY" both exist and the lists hide ".cry": the file named
  // on the command line is the one decrypted, not its look-alike.
  for (const char* n : {"x.cry", "x.CRY"}) {
    // Each pass writes "x" holding the name it will end under, encrypts it, and parks the result
    // under a ".made" name so the next pass does not overwrite it.
    Write("x", n);
    TKV_Pwd engine;
    engine.SetClearPassword("pass-1234", 9);
    ASSERT_EQ(engine.EncryptFile(P("x"), Idea), crOk);
    ASSERT_EQ(std::rename(P("x.cry").c_str(), (P("x") + n + ".made").c_str()), 0);
    std::remove(P("x").c_str());
  }
  for (const char* n : {"x.cry", "x.CRY"}) {
    // Both files are put in place only once both are made, since x.cry and x.CRY are distinct
    // names here.
    ASSERT_EQ(std::rename((P("x") + n + ".made").c_str(), P(n).c_str()), 0);
  }
  // With ShowCry off both show in the lists as "x", so only the exact path tells them apart; the
  // content check shows x.CRY was the one decrypted and removed.
  program.options.ShowCry = false;
  program.pwd.OnePerSession = true;
  const auto o = Run({"/pass:pass-1234", Path("x.CRY")});
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_EQ(Read("x"), "x.CRY");
  EXPECT_TRUE(Has("x.cry"));
  EXPECT_FALSE(Has("x.CRY"));
}

}  // namespace
}  // namespace lockmere
