// Passwords from files and from standard input: "/passfile:" and
// "/masterpassfile:", read once, refused when other users may read them.
#include "shell/password_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

std::string Text(const SecureBytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

class PasswordFileTest : public test::ProgramFixture {
 protected:
  // A password file with these contents and mode.
  QString PwFile(const std::string& name, const std::string& content, mode_t mode = 0600) {
    Write(QString::fromStdString(name), content);
    EXPECT_EQ(chmod(P(QString::fromStdString(name)).c_str(), mode), 0);
    return Path(QString::fromStdString(name));
  }
  CommandLine::Outcome Run(const QStringList& args) {
    return program.commandLine.ProcessParameters(args);
  }
};

TEST_F(PasswordFileTest, FirstLineOfAPrivateFile) {
  const struct {
    std::string content;
    mode_t mode;
    std::string password;
  } cases[] = {
      {"Secret-1\n", 0600, "Secret-1"},
      {"Secret-1\r\nsecond line\n", 0400, "Secret-1"},
      {"no line end", 0600, "no line end"},
      {" spaces kept \n", 0700, " spaces kept "},
      {"\n", 0600, ""},  // an empty password, as "/pass:" with nothing after it
  };
  for (const auto& c : cases) {
    const PasswordFileRead r = ReadPasswordFile(PwFile("pw", c.content, c.mode), -1);
    EXPECT_TRUE(r.ok) << c.content << r.error.toStdString();
    EXPECT_EQ(Text(r.line), c.password);
  }
}

// Root reads every file whatever its mode: these refusals come from the mode
// bits themselves, which the test checks are the only obstacle.
TEST_F(PasswordFileTest, FilesOtherUsersMayReadOrChangeAreRefused) {
  for (const mode_t mode : {0644, 0640, 0604, 0620, 0602, 0660, 0666}) {
    const QString path = PwFile("open-pw", "Secret-1\n", mode);
    ASSERT_EQ(access(P("open-pw").c_str(), R_OK), 0);
    struct stat st = {};
    ASSERT_EQ(stat(P("open-pw").c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, mode);
    const PasswordFileRead r = ReadPasswordFile(path, -1);
    EXPECT_FALSE(r.ok) << std::oct << mode;
    EXPECT_TRUE(r.line.empty());
    EXPECT_TRUE(r.error.contains(QString::asprintf("mode 0%o", mode))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("chmod 600 " + path)) << r.error.toStdString();
  }
}

TEST_F(PasswordFileTest, MissingEmptyOrUnfitFilesAreRefused) {
  ASSERT_EQ(mkdir(P("a-dir").c_str(), 0700), 0);
  const struct {
    QString path;
    const char* says;
  } cases[] = {
      {Path("missing"), "No such file or directory"},
      {Path("a-dir"), "Is a directory"},
      {PwFile("empty", ""), "it is empty"},
      {PwFile("long", std::string(kMaxPasswordLine + 1, 'x') + "\n"), "too long"},
  };
  for (const auto& c : cases) {
    const PasswordFileRead r = ReadPasswordFile(c.path, -1);
    EXPECT_FALSE(r.ok) << c.path.toStdString();
    EXPECT_TRUE(r.error.contains(c.path)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
  }
  // The longest line that is taken.
  const PasswordFileRead r =
      ReadPasswordFile(PwFile("longest", std::string(kMaxPasswordLine, 'y')), -1);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.line.size(), kMaxPasswordLine);
}

TEST_F(PasswordFileTest, StandardInputGivesOneLinePerRead) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string input = "master-pw\r\nfile-pw\n";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  PasswordFileRead r = ReadPasswordFile("-", fds[0]);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Text(r.line), "master-pw");
  r = ReadPasswordFile("-", fds[0]);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Text(r.line), "file-pw");
  r = ReadPasswordFile("-", fds[0]);  // nothing left
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("standard input")) << r.error.toStdString();
  close(fds[0]);
}

TEST_F(PasswordFileTest, StandardInputOnATerminalIsRefused) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal";
  ASSERT_TRUE(isatty(terminal));
  const PasswordFileRead r = ReadPasswordFile("-", terminal);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("terminal")) << r.error.toStdString();
  close(terminal);
}

// On the command line, a password file serves as "/pass:" and "/masterpass:"
// with the same text would.
TEST_F(PasswordFileTest, SwitchesHandOverAsTheirTextSwitchesDo) {
  Write("a.txt", "same");
  Write("b.txt", "same");
  program.pwd.OnePerSession = true;
  // Not ASCII: the bytes under the key are the same as for "/pass:Pässwort-1".
  const QString pw = PwFile("pw", "P\xC3\xA4sswort-1\n");
  const auto o = Run({"/PassFile:" + pw, Path("a.txt")});
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_EQ(PromptsShown(), 0);
  Run({QString::fromUtf8("/pass:P\xC3\xA4sswort-1"), Path("b.txt")});
  // Same key check and same cipher text.
  EXPECT_EQ(Read("a.txt.cry").substr(0, 14), Read("b.txt.cry").substr(0, 14));
  EXPECT_EQ(Read("a.txt.cry").substr(35), Read("b.txt.cry").substr(35));
  EXPECT_EQ(DecryptCopy("a.txt.cry", "P\xE4sswort-1"), "same");  // one byte per character

  // The master password: the database is on for the run and needs no prompt.
  Write("k.txt", "kept");
  const QString master = PwFile("master", "master-1\n");
  port.filePrompts.push_back(Submit(Entry("file-pw1", "file-pw1", false, /*save=*/true)));
  program.pwd.OnePerSession = false;
  Run({"/masterpassfile:" + master, "/usekeyfile", Path("k.txt")});
  EXPECT_TRUE(program.master.PasswordSet);
  EXPECT_FALSE(program.master.Store);  // restored after the run
  EXPECT_TRUE(port.masterPrompts.empty());
  EXPECT_TRUE(Has("keys.460"));
  const auto back = Run({"/masterpass:master-1", Path("k.txt.cry")});
  EXPECT_EQ(back.succeeded, 1);
  EXPECT_EQ(Read("k.txt"), "kept");
}

TEST_F(PasswordFileTest, ARefusedFileEndsTheRunBeforeAnyFile) {
  Write("a.txt", "a");
  const QString open = PwFile("open-pw", "Secret-1\n", 0644);
  const auto o = Run({"/passfile:" + open, Path("a.txt")});
  EXPECT_TRUE(o.aborted);
  EXPECT_EQ(o.files, 0);
  EXPECT_EQ(Read("a.txt"), "a");
  EXPECT_FALSE(Has("a.txt.cry"));
  EXPECT_FALSE(program.pwd.PasswordSet);
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_TRUE(port.messages[0].text.contains("chmod 600"));

  // Characters a password cannot hold, as after "/pass:": a Greek letter,
  // and bytes that are not UTF-8.
  for (const std::string& line : {std::string("Omega-\xCE\xA9-1\n"), std::string("Bad-\xFF-1\n")}) {
    port.messages.clear();
    const auto o2 = Run({"/passfile:" + PwFile("odd-pw", line), Path("a.txt")});
    EXPECT_TRUE(o2.aborted);
    EXPECT_FALSE(program.pwd.PasswordSet);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_TRUE(port.messages[0].text.contains("/passfile:" + Path("odd-pw")))
        << port.messages[0].text.toStdString();
    EXPECT_EQ(Read("a.txt"), "a");
  }

  const auto missing = Run({"/masterpassfile:" + Path("none"), Path("a.txt")});
  EXPECT_TRUE(missing.aborted);
  EXPECT_FALSE(program.master.PasswordSet);
  EXPECT_FALSE(program.master.Store);
  EXPECT_EQ(Read("a.txt"), "a");
}

}  // namespace
}  // namespace lockmere
