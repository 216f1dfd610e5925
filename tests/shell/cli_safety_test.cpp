// lockmere-cli run as a child process without a terminal, on real files, in
// the situations where a careless program destroys or exposes data: names
// that look like patterns, a source saved over while it is read, signals at
// any moment of a decryption, and refusals that must be said.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Exists;
using test::ReadBytes;
using test::WriteBytes;

struct CliRun {
  int status;
  QString err;
};

class CliSafety : public ::testing::Test {
 protected:
  void Prepare(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Q(home.path()));
    env.insert("XDG_CONFIG_HOME", Q(home.path()) + "/config");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Q(files.path()));
    // setsid: no controlling terminal, so nobody can be asked. The program is
    // started directly (exec), so that signals reach it and not a wrapper.
    p.setProgram("setsid");
    p.setArguments(QStringList{"-w", LOCKMERE_CLI} + args);
  }
  CliRun Run(const QStringList& args) {
    QProcess p;
    Prepare(p, args);
    p.start();
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  std::string F(const std::string& n) { return files.File(n); }
  void WriteBig(const std::string& name, int mebibytes, char fill) {
    std::ofstream big(F(name), std::ios::binary);
    std::string chunk(1 << 20, fill);
    for (int i = 0; i < mebibytes; ++i) {
      chunk[0] = static_cast<char>(i);
      big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  // The pid of lockmere-cli: setsid itself once it has exec'd it (it forks
  // only when it leads a process group), or else its only child.
  static pid_t ChildOf(pid_t parent) {
    for (int tries = 0; tries < 500; ++tries) {
      std::ifstream comm("/proc/" + std::to_string(parent) + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == "lockmere-cli") return parent;
      std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                             "/children");
      pid_t child = 0;
      if (children >> child && child > 0) return child;
      QThread::msleep(5);
    }
    return parent;
  }
  // Waits until process `pid` has `path` open (it has begun to read it).
  static bool WaitUntilOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int tries = 0; tries < 2000; ++tries) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code rc;
        if (std::filesystem::read_symlink(e.path(), rc) == path) return true;
      }
      QThread::msleep(2);
    }
    return false;
  }

  test::TempDir home;
  test::TempDir files;
};

TEST_F(CliSafety, ANameIsAPatternOnlyWithStarOrQuestionMark) {
  // Brackets, braces and backslashes are characters of a name, never a class.
  const std::vector<std::string> names = {"file[1].txt", "file1.txt",       "a{b,c}.txt",
                                          "ab.txt",      "back\\slash.txt", "backxslash.txt"};
  for (const auto& n : names) WriteBytes(F(n), test::PatternBytes(100, n.size()));
  for (const char* asked : {"file[1].txt", "a{b,c}.txt", "back\\slash.txt"}) {
    SCOPED_TRACE(asked);
    const CliRun r = Run({"/pass:Pattern-Pass-1", asked});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(Exists(F(std::string(asked) + ".cry")));
    EXPECT_FALSE(Exists(F(asked)));
  }
  // The look-alikes were never touched.
  for (const char* other : {"file1.txt", "ab.txt", "backxslash.txt"}) {
    EXPECT_EQ(ReadBytes(F(other)), test::PatternBytes(100, std::string(other).size()));
  }
  // With "?" the brackets of the pattern still stand for themselves.
  WriteBytes(F("x[2].dat"), {'x'});
  WriteBytes(F("x2.dat"), {'y'});
  const CliRun r = Run({"/pass:Pattern-Pass-1", "x[?].dat"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(Exists(F("x[2].dat.cry")));
  EXPECT_EQ(ReadBytes(F("x2.dat")), test::Bytes{'y'});
}

TEST_F(CliSafety, ANameThatIsNotUtf8IsNeverMatchedToAnotherFile) {
  const std::string bad = F("caf\xe9.txt");  // Latin-1 bytes
  WriteBytes(bad, {'l'});
  WriteBytes(F("caf\xef\xbf\xbd.txt"), {'u'});  // the replacement character itself
  const CliRun r = Run({"/pass:Pattern-Pass-1", QString::fromLocal8Bit(bad.c_str())});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(ReadBytes(bad), test::Bytes{'l'});
  EXPECT_EQ(ReadBytes(F("caf\xef\xbf\xbd.txt")), test::Bytes{'u'});
}

TEST_F(CliSafety, ASourceSavedOverWhileItIsEncryptedIsKept) {
  // An editor or sync tool saves a new version under another name and renames
  // it over the file: the new version must survive, the old one is in .cry.
  WriteBig("big.bin", 64, 'o');
  WriteBytes(F("new"), test::PatternBytes(1000, 7));
  QProcess p;
  Prepare(p, {"/3xdes", "/pass:Replace-Pass-1", "big.bin"});
  p.start();
  ASSERT_TRUE(p.waitForStarted());
  const pid_t cli = ChildOf(static_cast<pid_t>(p.processId()));
  ASSERT_TRUE(WaitUntilOpen(cli, F("big.bin")));
  ASSERT_EQ(::rename(F("new").c_str(), F("big.bin").c_str()), 0);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(err.contains("was replaced by another program")) << err.toStdString();
  EXPECT_EQ(ReadBytes(F("big.bin")), test::PatternBytes(1000, 7));
  EXPECT_TRUE(Exists(F("big.bin.cry")));
  EXPECT_EQ(std::filesystem::file_size(F("big.bin.cry")), 35u + (64u << 20) + 8u);
}

TEST_F(CliSafety, SignalsDuringADecryptionLeaveOneWholeFile) {
  // Whatever the moment: afterwards the directory holds exactly the intact
  // encrypted file, or exactly the finished plain file.
  WriteBig("data.bin", 24, 'd');
  const auto plain = ReadBytes(F("data.bin"));
  ASSERT_EQ(Run({"/idea", "/pass:Signal-Pass-1", "data.bin"}).status, 0);
  const auto encrypted = ReadBytes(F("data.bin.cry"));
  const std::string saved = home.File("saved.cry");
  WriteBytes(saved, encrypted);

  std::mt19937 random(1234);
  for (int sig : {SIGTERM, SIGHUP, SIGKILL, SIGTERM, SIGKILL, SIGHUP}) {
    const int delayMs = static_cast<int>(random() % 400);
    SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(delayMs) + " ms");
    QProcess p;
    Prepare(p, {"/pass:Signal-Pass-1", "data.bin.cry"});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    const pid_t cli = ChildOf(static_cast<pid_t>(p.processId()));
    QThread::msleep(static_cast<unsigned long>(delayMs));
    ::kill(cli, sig);
    ASSERT_TRUE(p.waitForFinished(60000));
    const auto entries = files.Entries();
    ASSERT_EQ(entries.size(), 1u);
    if (entries[0] == "data.bin") {
      EXPECT_EQ(ReadBytes(F("data.bin")), plain);
      ::unlink(F("data.bin").c_str());
    } else {
      EXPECT_EQ(entries[0], "data.bin.cry");
      EXPECT_EQ(ReadBytes(F("data.bin.cry")), encrypted);
      if (sig != SIGKILL) {
        EXPECT_NE(p.exitCode(), 0);
      }
      ::unlink(F("data.bin.cry").c_str());
    }
    WriteBytes(F("data.bin.cry"), encrypted);
  }
}

TEST_F(CliSafety, WithoutATerminalEveryRefusalIsSaid) {
  WriteBytes(F("a.txt"), {'a'});
  CliRun r = Run({"a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("/pass:")) << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("a.txt")), test::Bytes{'a'});

  // The person asked for the password to be kept; without the master
  // password it cannot be, so the file stays as it is.
  r = Run({"/usekeyfile", "/pass:Keep-Pass-1", "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("/masterpass:")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("cannot be stored in the database")) << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("a.txt")), test::Bytes{'a'});
  EXPECT_FALSE(Exists(F("a.txt.cry")));

  // A question answered with its safe default says so.
  WriteBytes(F("a.txt.cry"), {'o'});
  r = Run({"/pass:Keep-Pass-1", "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("taken as \"Cancel\"")) << r.err.toStdString();
}

}  // namespace
}  // namespace lockmere
