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
#include <QStandardPaths>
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

  // After a decryption of data.bin.cry that may have been stopped: exactly
  // one whole file is there. True when it is the encrypted one (stopped).
  // Leaves data.bin.cry alone in the directory for the next run.
  bool ExpectOneWholeFile(const test::Bytes& plain, const test::Bytes& encrypted) {
    const auto entries = files.Entries();
    EXPECT_EQ(entries.size(), 1u);
    const bool stopped = !entries.empty() && entries[0] == "data.bin.cry";
    if (stopped) {
      EXPECT_EQ(ReadBytes(F("data.bin.cry")), encrypted);
    } else {
      EXPECT_EQ(ReadBytes(F("data.bin")), plain);
    }
    for (const auto& e : entries) ::unlink(F(e).c_str());
    WriteBytes(F("data.bin.cry"), encrypted);
    return stopped;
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
    const bool stopped = ExpectOneWholeFile(plain, encrypted);
    if (stopped && sig != SIGKILL) {
      EXPECT_NE(p.exitCode(), 0);
    }
  }
}

TEST_F(CliSafety, TheWindowStopsLikeStopOnTermination) {
  // The window program, started on a command line that decrypts a file, is
  // sent SIGTERM or SIGHUP at a random moment: one whole file stays.
  WriteBig("data.bin", 24, 'w');
  const auto plain = ReadBytes(F("data.bin"));
  ASSERT_EQ(Run({"/idea", "/pass:Window-Pass-1", "data.bin"}).status, 0);
  const auto encrypted = ReadBytes(F("data.bin.cry"));
  // "One password for a session": the command line's password answers the
  // prompt, and no tip of the day waits for a click.
  const std::string ini = home.File("config/Lockmere/crypt file.ini");
  auto settings = ReadBytes(ini);
  std::string text(settings.begin(), settings.end());
  for (auto [from, to] : {std::pair<std::string, std::string>{"OnePassword=0", "OnePassword=1"},
                          {"ShowTIP=1", "ShowTIP=0"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  WriteBytes(ini, test::Bytes(text.begin(), text.end()));

  std::mt19937 random(99);
  for (int sig : {SIGTERM, SIGHUP, SIGTERM}) {
    const int delayMs = 200 + static_cast<int>(random() % 600);
    SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(delayMs) + " ms");
    QProcess p;
    Prepare(p, {});
    QProcessEnvironment env = p.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProgram(LOCKMERE_GUI);
    p.setArguments({"/pass:Window-Pass-1", "data.bin.cry"});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(static_cast<unsigned long>(delayMs));
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Done before the signal (status 0), or stopped: then the signal was
    // caught (unless it came before the handler was in place).
    const bool stopped = ExpectOneWholeFile(plain, encrypted);
    if (stopped && p.exitStatus() == QProcess::NormalExit) {
      EXPECT_EQ(p.exitCode(), 128 + sig);
    }
  }
}

TEST_F(CliSafety, TerminationEncryptsFilesOutInApplicationsAgain) {
  // A viewer that keeps the file out until it is killed, named the default
  // application for text files in a private XDG tree.
  test::TempDir xdg;
  std::filesystem::create_directories(xdg.File("data/applications"));
  std::filesystem::create_directories(xdg.File("config"));
  const std::string pidFile = xdg.File("viewer.pid");
  const std::string script = xdg.File("viewer.sh");
  {
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nexec sleep 60\n";
    std::ofstream(xdg.File("data/applications/test-viewer.desktop"))
        << "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" << script
        << " %f\nMimeType=text/plain;\n";
    std::ofstream(xdg.File("config/mimeapps.list"))
        << "[Default Applications]\ntext/plain=test-viewer.desktop\n";
  }
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  WriteBytes(F("letter.txt"), {'h', 'i', '\n'});
  ASSERT_EQ(Run({"/pass:Letter-Pass-1", "letter.txt"}).status, 0);

  QProcess p;
  Prepare(p, {"/pass:Letter-Pass-1", "/open", "letter.txt.cry"});
  QProcessEnvironment env = p.processEnvironment();
  const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime",
                                              QStandardPaths::LocateDirectory);
  std::filesystem::create_directories(xdg.File("sys"));
  if (!mime.isEmpty()) {
    std::filesystem::create_directory_symlink(mime.toStdString(), xdg.File("sys/mime"));
  }
  env.insert("XDG_DATA_HOME", Q(xdg.File("data")));
  env.insert("XDG_DATA_DIRS", Q(xdg.File("sys")));
  env.insert("XDG_CONFIG_DIRS", Q(xdg.File("config")));
  env.insert("XDG_CURRENT_DESKTOP", "");
  p.setProcessEnvironment(env);
  // mimeapps.list is read from XDG_CONFIG_HOME, where the settings also live.
  std::filesystem::create_directories(home.File("config"));
  std::filesystem::copy_file(xdg.File("config/mimeapps.list"), home.File("config/mimeapps.list"));
  p.start();
  ASSERT_TRUE(p.waitForStarted());
  for (int i = 0; i < 1000 && !Exists(pidFile); ++i) QThread::msleep(10);
  ASSERT_TRUE(Exists(pidFile)) << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
  EXPECT_TRUE(Exists(F("letter.txt")));  // out in the viewer
  const pid_t cli = ChildOf(static_cast<pid_t>(p.processId()));
  ::kill(cli, SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
  EXPECT_EQ(files.Entries(), std::vector<std::string>{"letter.txt.cry"});
  pid_t viewer = 0;
  std::ifstream(pidFile) >> viewer;
  if (viewer > 0) ::kill(viewer, SIGKILL);
  EXPECT_EQ(Run({"/pass:Letter-Pass-1", "letter.txt.cry"}).status, 0);
  EXPECT_EQ(ReadBytes(F("letter.txt")), (test::Bytes{'h', 'i', '\n'}));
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
