// Encrypted files opened in their applications and encrypted again when the
// applications end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QElapsedTimer>

#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

class OpenFilesTest : public test::ProgramFixture {
 protected:
  void MakeEncrypted(const char* name, const std::string& pw) {
    Write(name, std::string("text of ") + name);
    TKV_Pwd engine;
    engine.SetClearPassword(pw.data(), pw.size());
    ASSERT_EQ(engine.EncryptFile(P(name), Idea), crOk);
    std::remove(P(name).c_str());
  }
  // "Open" from the Crypted list's menu.
  void OpenFromList(const QString& caption, const std::string& pw) {
    program.lists.ReadFLists();
    Select(ListKind::Crypted, {caption});
    port.filePrompts.push_back(Submit(Entry(pw)));
    program.openFiles.ProcessDecrCmd("open");
  }
};

TEST_F(OpenFilesTest, EndedApplicationsFileIsEncryptedAgainUnderItsOwnPassword) {
  MakeEncrypted("a.txt", "password-A");
  MakeEncrypted("b.txt", "password-B");
  OpenFromList("a.txt", "password-A");
  OpenFromList("b.txt", "password-B");
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(program.openFiles.Count(), 2);
  EXPECT_TRUE(program.openFiles.NotifyOpenFiles_Timer.isActive());
  EXPECT_TRUE(Has("a.txt"));
  EXPECT_FALSE(Has("a.txt.cry"));

  program.openFiles.NotifyOpenFiles();  // both still running
  EXPECT_EQ(program.openFiles.Count(), 2);

  // The current password is B's now; A's file still goes back under A.
  launcher.launches[0].process->running = false;
  program.openFiles.NotifyOpenFiles();
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_FALSE(Has("a.txt"));
  EXPECT_EQ(DecryptCopy("a.txt.cry", "password-A"), "text of a.txt");

  launcher.launches[1].process->running = false;
  program.openFiles.NotifyOpenFiles();
  EXPECT_EQ(DecryptCopy("b.txt.cry", "password-B"), "text of b.txt");
  EXPECT_EQ(program.openFiles.Count(), 0);
  EXPECT_FALSE(program.openFiles.NotifyOpenFiles_Timer.isActive());
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(PromptsShown(), 2);  // no prompt for the encryption again
}

TEST_F(OpenFilesTest, TheTimerEncryptsWithinATickOfTheEnd) {
  MakeEncrypted("t.txt", "password-T");
  OpenFromList("t.txt", "password-T");
  launcher.launches[0].process->running = false;
  QElapsedTimer waited;
  waited.start();
  while (Has("t.txt") && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_FALSE(Has("t.txt"));
  EXPECT_TRUE(Has("t.txt.cry"));
}

TEST_F(OpenFilesTest, PollKeepsAwayFromOtherOperationsAndPrompts) {
  MakeEncrypted("p.txt", "password-P");
  OpenFromList("p.txt", "password-P");
  launcher.launches[0].process->running = false;
  program.state.InPrompt = true;
  program.openFiles.NotifyOpenFiles();
  program.state.InPrompt = false;
  program.state.Add(paDeleting);
  program.openFiles.NotifyOpenFiles();
  program.state.Remove(paDeleting);
  EXPECT_TRUE(Has("p.txt"));
  program.openFiles.NotifyOpenFiles();
  EXPECT_FALSE(Has("p.txt"));
}

TEST_F(OpenFilesTest, HandedToARunningInstanceWaitsUntilTheFileIsLeftAlone) {
  MakeEncrypted("h.txt", "password-H");
  OpenFromList("h.txt", "password-H");
  auto& process = *launcher.launches[0].process;
  process.running = false;
  process.lifetimeMs = 300;  // ended at once: the document went elsewhere
  program.openFiles.NotifyOpenFiles();
  EXPECT_TRUE(Has("h.txt"));  // written a moment ago
  EXPECT_EQ(program.openFiles.Count(), 1);
  const time_t old = time(nullptr) - 60;
  struct utimbuf times {
    old, old
  };
  ASSERT_EQ(utime(P("h.txt").c_str(), &times), 0);
  program.openFiles.NotifyOpenFiles();
  EXPECT_FALSE(Has("h.txt"));
  EXPECT_EQ(program.openFiles.Count(), 0);
}

TEST_F(OpenFilesTest, AStoppedEncryptionIsTriedAgainNotForgotten) {
  Write("s.txt", std::string(30000, 's'));
  TKV_Pwd engine;
  engine.SetClearPassword("password-S", 10);
  ASSERT_EQ(engine.EncryptFile(P("s.txt"), Idea), crOk);
  std::remove(P("s.txt").c_str());
  OpenFromList("s.txt", "password-S");
  launcher.launches[0].process->running = false;
  program.state.StopRequested = true;  // left over from before: not for this file
  bool stopOnce = true;
  program.pwd.SetPump([&] {
    if (stopOnce) program.state.StopRequested = true;
    stopOnce = false;
  });
  program.openFiles.NotifyOpenFiles();  // stopped in the middle
  EXPECT_TRUE(Has("s.txt"));
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{"You have aborted processing s.txt."});
  program.openFiles.NotifyOpenFiles();  // the next tick
  EXPECT_FALSE(Has("s.txt"));
  EXPECT_EQ(program.openFiles.Count(), 0);
  EXPECT_EQ(DecryptCopy("s.txt.cry", "password-S"), std::string(30000, 's'));
}

TEST_F(OpenFilesTest, TwentyFilesAtMost) {
  for (int i = 0; i < kOpenFileSlots; ++i) {
    program.openFiles.CreateFileObject(
        Path(QString("o%1").arg(i)),
        std::make_unique<test::FakeProcess>(std::make_shared<test::FakeProcessState>()),
        DecryptedWith{});
  }
  EXPECT_EQ(program.openFiles.Count(), 20);
  MakeEncrypted("full.txt", "password-F");
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"full.txt"});
  program.openFiles.ProcessDecrCmd("open");  // nothing at all, not even a prompt
  EXPECT_TRUE(Has("full.txt.cry"));
  EXPECT_EQ(PromptsShown(), 0);

  program.pwd.OnePerSession = true;
  program.policy.HandOverPass("password-F");
  const auto o = program.commandLine.ProcessParameters({"/open", Path("full.txt.cry")});
  // Decrypted, but not opened: it goes back under its password at once, and
  // the run says so and counts as not done.
  EXPECT_FALSE(Has("full.txt"));
  EXPECT_EQ(DecryptCopy("full.txt.cry", "password-F"), "text of full.txt");
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_GT(program.state.Incomplete, 0);
  EXPECT_TRUE(port.MessageTexts().back().startsWith("No more than 20 files"));
}

TEST_F(OpenFilesTest, FailedHandOverEncryptsAgainAtOnce) {
  MakeEncrypted("f.txt", "password-F");
  launcher.fail = true;
  OpenFromList("f.txt", "password-F");
  EXPECT_FALSE(Has("f.txt"));
  EXPECT_EQ(DecryptCopy("f.txt.cry", "password-F"), "text of f.txt");
  EXPECT_EQ(port.MessageTexts(),
            std::vector<QString>{"Unable to shell the respective application for the file " +
                                 Path("f.txt") + " ."});
  EXPECT_EQ(program.openFiles.Count(), 0);
}

TEST_F(OpenFilesTest, CloseCheck) {
  EXPECT_TRUE(program.openFiles.FormCloseQuery());
  program.state.Add(paEncrypting);
  EXPECT_FALSE(program.openFiles.FormCloseQuery());
  EXPECT_TRUE(port.messages.empty());
  program.state.Remove(paEncrypting);

  MakeEncrypted("c.txt", "password-C");
  OpenFromList("c.txt", "password-C");
  port.messageAnswers = {mrCancel, mrOk};
  EXPECT_FALSE(program.openFiles.FormCloseQuery());
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_TRUE(program.openFiles.FormCloseQuery());
  EXPECT_EQ(port.messages[0].text,
            "Some crypted files have been decrypted  and opened in their associated applications. "
            "If you press 'OK' then program will exit without re-encrypting the opened files. "
            "Press 'Cancel' button to ensure that all such files are closed. Terminate respective "
            "applications.");
  EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK | mbCancel});
  EXPECT_EQ(port.messages[0].type, MessageType::Information);
}

}  // namespace
}  // namespace lockmere
