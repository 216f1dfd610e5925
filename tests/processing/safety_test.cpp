// What the operations must never do to a person's files: keep a password the
// key check refused, wipe a file that replaced the one that was read, or show
// and leave behind the temporary outputs of a killed run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>

#include "engine/random.h"
#include "platform/stale_outputs.h"
#include "support/faulty_io.h"
#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

class SafetyTest : public test::ProgramFixture {
 protected:
  void MakeEncrypted(const QString& name, const char* pw) {
    Write(name, "text of " + name.toStdString());
    TKV_Pwd engine;
    engine.SetClearPassword(pw, strlen(pw));
    ASSERT_EQ(engine.EncryptFile(P(name), Idea), crOk);
    std::remove(P(name).c_str());
  }
};

TEST_F(SafetyTest, APasswordRefusedByTheKeyCheckIsNotKeptForTheNextFile) {
  // "One password for a session": a typed password that the key check of a
  // file refused must not silently encrypt the next plain file.
  MakeEncrypted("old.txt", "right-pass-1");
  Write("new.txt", "new");
  program.pwd.OnePerSession = true;
  port.filePrompts.push_back(Submit(Entry("wrong-pass-1")));
  port.filePrompts.push_back(Submit(Entry("fresh-pass-1", "fresh-pass-1")));
  const auto o = program.commandLine.ProcessParameters({Path("old.txt.cry"), Path("new.txt")});
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_EQ(PromptsShown(), 2);  // the plain file asked for its own password
  EXPECT_EQ(DecryptCopy("new.txt.cry", "fresh-pass-1"), "new");
  EXPECT_TRUE(Has("old.txt.cry"));

  // A "/pass:" password the person gave explicitly stays for the files after.
  program.pwd.ForgetPassword();
  Write("later.txt", "later");
  const auto o2 = program.commandLine.ProcessParameters(
      {"/pass:wrong-pass-2", Path("old.txt.cry"), Path("later.txt")});
  EXPECT_EQ(o2.succeeded, 1);
  EXPECT_EQ(PromptsShown(), 2);
  EXPECT_EQ(DecryptCopy("later.txt.cry", "wrong-pass-2"), "later");
}

// Saves a new version over the source (temporary name, then a rename) at the
// first read of the engine, as editors and sync tools do.
struct SaveOverAtFirstRead : test::FaultyIo {
  std::string source, newer;
  bool done = false;
  ssize_t Read(int fd, void* buf, size_t n) override {
    if (!done && !source.empty()) {
      done = true;
      EXPECT_EQ(::rename(newer.c_str(), source.c_str()), 0);
    }
    return FaultyIo::Read(fd, buf, n);
  }
};

TEST_F(SafetyTest, ASourceReplacedWhileItIsProcessedIsKeptAndReported) {
  struct Case {
    const char* name;
    bool decrypt;
  };
  for (const Case c : {Case{"plain.txt", false}, Case{"secret.txt", true}}) {
    SCOPED_TRACE(c.name);
    const QString name = c.name;
    const QString source = c.decrypt ? name + ".cry" : name;
    if (c.decrypt) {
      MakeEncrypted(name, "replace-pass");
    } else {
      Write(name, "the version that was read");
    }
    Write("incoming", "the new version");
    SaveOverAtFirstRead io;
    io.source = P(source);
    io.newer = P("incoming");
    program.pwd.SetFileIo(&io);
    program.lists.ReadFLists();
    port.messages.clear();
    const int before = program.state.Incomplete;
    program.pwd.SetClearPassword("replace-pass", 12);
    program.pwd.PasswordSet = true;
    program.work.WorkDir = program.lists.ShownDir();
    const bool done = c.decrypt ? program.ops.DecrFile(name) : program.ops.EncrFile(name, Idea);
    program.pwd.SetFileIo(nullptr);
    EXPECT_TRUE(done);
    EXPECT_EQ(Read(source), "the new version");  // left alone
    EXPECT_EQ(program.state.Incomplete, before + 1);
    ASSERT_FALSE(port.messages.empty());
    EXPECT_TRUE(port.messages.back().text.contains("was replaced by another program"))
        << port.messages.back().text.toStdString();
    if (c.decrypt) {
      EXPECT_EQ(Read(name), "text of secret.txt");
      std::remove(P(name).c_str());
    } else {
      EXPECT_EQ(DecryptCopy(name + ".cry", "replace-pass"), "the version that was read");
      std::remove(P(name + ".cry").c_str());
    }
    std::remove(P(source).c_str());
  }
}

TEST_F(SafetyTest, LeftoverTemporaryOutputsAreHiddenAndWipedWhenStale) {
  Write("report.odt", "r");
  Write(".lockmere-AbC123", "plain text of a killed run");
  Write(".lockmere-XyZ789", "an output being written right now");
  Write(".lockmere-long-name", "not a temporary output");
  // The first leftover was last written before any running Lockmere began.
  const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(P(".lockmere-AbC123").c_str(), old), 0);

  program.lists.ReadFLists();
  EXPECT_EQ(Captions(ListKind::Source), (QStringList{".lockmere-long-name", "report.odt"}));

  EXPECT_EQ(WipeStaleTempOutputs(dir.path(), OldestRunningLockmereStart()), 1);
  EXPECT_FALSE(Has(".lockmere-AbC123"));
  EXPECT_TRUE(Has(".lockmere-XyZ789"));
  EXPECT_TRUE(Has(".lockmere-long-name"));
}

}  // namespace
}  // namespace lockmere
