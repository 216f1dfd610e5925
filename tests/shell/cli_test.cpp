// lockmere-cli itself, run without a terminal (in a session of its own), on
// real files: exit status, messages on standard error and the files on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>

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

class Cli : public ::testing::Test {
 protected:
  CliRun Start(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Q(home.path()));
    env.insert("XDG_CONFIG_HOME", Q(home.path()) + "/config");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Q(files.path()));
    // setsid: no controlling terminal, so nobody can be asked.
    p.start("setsid", QStringList{"-w", LOCKMERE_CLI} + args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  std::string F(const std::string& n) { return files.File(n); }

  test::TempDir home;
  test::TempDir files;
};

TEST_F(Cli, EncryptDecryptAndWrongPassword) {
  const test::Bytes text = test::PatternBytes(50000);
  WriteBytes(F("report.odt"), text);

  CliRun r = Start({"/pass:Right-Pass-1", "report.odt"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_FALSE(Exists(F("report.odt")));
  EXPECT_TRUE(Exists(F("report.odt.cry")));
  EXPECT_TRUE(Exists(home.File("config/Lockmere/crypt file.ini")));

  const test::Bytes encrypted = ReadBytes(F("report.odt.cry"));
  r = Start({"/pass:Wrong-Pass-1", "report.odt.cry"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.contains("Invalid password for the file report.odt !Press 'All' button to "
                     "abort processing the file list."))
      << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("report.odt.cry")), encrypted);
  EXPECT_FALSE(Exists(F("report.odt")));

  r = Start({"/pass:Right-Pass-1", Q(F("report.odt.cry"))});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("report.odt")), text);
  EXPECT_FALSE(Exists(F("report.odt.cry")));
}

TEST_F(Cli, WithoutTerminalOrPasswordNothingChanges) {
  WriteBytes(F("a.txt"), {'a'});
  const CliRun r = Start({"a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadBytes(F("a.txt")), test::Bytes{'a'});
  EXPECT_FALSE(Exists(F("a.txt.cry")));

  // An existing target is not overwritten when nobody can be asked.
  WriteBytes(F("a.txt.cry"), {'o', 'l', 'd'});
  const CliRun r2 = Start({"/pass:Some-Pass-1", "a.txt"});
  EXPECT_EQ(r2.status, 1);
  EXPECT_TRUE(r2.err.contains("already exist in the list of encrypted files. Overwrite?"));
  EXPECT_EQ(ReadBytes(F("a.txt.cry")), (test::Bytes{'o', 'l', 'd'}));
}

TEST_F(Cli, InterruptStopsTheFileAndLeavesItAsItWas) {
  {
    std::ofstream big(F("big.bin"), std::ios::binary);
    const std::string chunk(1 << 20, 'q');
    for (int i = 0; i < 400; ++i)
      big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", Q(home.path()));
  env.insert("XDG_CONFIG_HOME", Q(home.path()) + "/config");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(Q(files.path()));
  p.start("setsid", QStringList{"-w", LOCKMERE_CLI, "/3xdes", "/pass:Some-Pass-1", "big.bin"});
  ASSERT_TRUE(p.waitForStarted());
  // Ctrl-C once the file is under way (Triple-DES takes seconds for it).
  QThread::msleep(800);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError())
                  .contains("You have aborted processing big.bin."));
  EXPECT_EQ(files.Entries(), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(std::filesystem::file_size(F("big.bin")), 400u << 20);
}

// A script hands the password over without putting it in the process list.
TEST_F(Cli, PasswordsFromStandardInputAndFromAFile) {
  WriteBytes(F("a.txt"), {'a', 'b', 'c'});
  // Standard input is read only when "-" asks for it.
  CliRun r = Start({"a.txt"}, "Piped-Pass-1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists(F("a.txt.cry")));

  r = Start({"/passfile:-", "a.txt"}, "Piped-Pass-1\n");
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(Exists(F("a.txt.cry")));
  EXPECT_FALSE(Exists(F("a.txt")));

  // A password file others can read is refused, and nothing is touched.
  const std::string pw = home.File("pw");
  WriteBytes(pw, {'P', 'i', 'p', 'e', 'd', '-', 'P', 'a', 's', 's', '-', '1', '\n'});
  ASSERT_EQ(::chmod(pw.c_str(), 0644), 0);
  const test::Bytes encrypted = ReadBytes(F("a.txt.cry"));
  r = Start({"/passfile:" + Q(pw), "a.txt.cry"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("chmod 600 " + Q(pw))) << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("a.txt.cry")), encrypted);

  r = Start({"/passfile:" + Q(home.File("missing")), "a.txt.cry"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("No such file or directory")) << r.err.toStdString();

  ASSERT_EQ(::chmod(pw.c_str(), 0600), 0);
  r = Start({"/passfile:" + Q(pw), "a.txt.cry"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(ReadBytes(F("a.txt")), (test::Bytes{'a', 'b', 'c'}));
}

// A file that takes more than a second gets a progress line on a terminal,
// and scripts and logs get the messages alone. The program is held stopped
// for a second in the middle of the file, so the file takes long enough on
// any machine.
TEST_F(Cli, ProgressLineOnlyWhenStandardErrorIsATerminal) {
  {
    std::ofstream big(F("big.bin"), std::ios::binary);
    const std::string chunk(1 << 20, 'p');
    for (int i = 0; i < 48; ++i)
      big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  // Runs the program with standard error on `errFd` (a pipe when -1) and no
  // controlling terminal; returns what reached a terminal at `drainFd`.
  auto run = [&](const QStringList& args, int errFd, int drainFd, QString* piped) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Q(home.path()));
    env.insert("XDG_CONFIG_HOME", Q(home.path()) + "/config");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Q(files.path()));
    if (errFd >= 0) p.setChildProcessModifier([errFd] { ::dup2(errFd, STDERR_FILENO); });
    p.start("setsid", QStringList{"-w", LOCKMERE_CLI} + args);
    EXPECT_TRUE(p.waitForStarted());
    if (errFd >= 0) ::close(errFd);
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(p.processId()), SIGSTOP);
    QThread::msleep(1100);
    ::kill(static_cast<pid_t>(p.processId()), SIGCONT);
    // Drained while it runs, so the terminal's buffer never blocks the program.
    std::string shown;
    char buf[4096];
    for (bool finished = false; !finished;) {
      finished = p.waitForFinished(100);
      for (ssize_t n; drainFd >= 0 && (n = ::read(drainFd, buf, sizeof buf)) > 0;) {
        shown.append(buf, static_cast<size_t>(n));
      }
    }
    EXPECT_EQ(p.exitCode(), 0) << shown << p.readAllStandardError().toStdString();
    if (piped) *piped = QString::fromLocal8Bit(p.readAllStandardError());
    return shown;
  };

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  const std::string shown = run({"/3xdes", "/pass:Some-Pass-1", "big.bin"}, slave, master, nullptr);
  ::close(master);
  EXPECT_NE(shown.find("\rEncrypting file big.bin ..."), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of 48.0 MiB  "), std::string::npos) << shown;
  EXPECT_NE(shown.find("/s  "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left"), std::string::npos) << shown;

  QString piped;
  run({"/pass:Some-Pass-1", "big.bin.cry"}, -1, -1, &piped);
  EXPECT_FALSE(piped.contains('\r')) << piped.toStdString();
  EXPECT_FALSE(piped.contains("MiB")) << piped.toStdString();
  EXPECT_EQ(std::filesystem::file_size(F("big.bin")), 48u << 20);
}

// On a terminal: a file passed on to a program that cannot be followed waits
// until the person presses Enter; then it is encrypted again and the run
// ends well. (script(1) gives lockmere-cli a terminal of its own.)
TEST_F(Cli, EnterEncryptsAFilePassedOnToAProgramThatCannotBeFollowed) {
  std::filesystem::create_directories(home.File("data/applications"));
  std::filesystem::create_directories(home.File("sys"));
  std::filesystem::create_directories(home.File("config"));
  const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime",
                                              QStandardPaths::LocateDirectory);
  if (!mime.isEmpty()) {
    std::filesystem::create_directory_symlink(mime.toStdString(), home.File("sys/mime"));
  }
  // A "viewer" that ends at once, as a start that hands its document on does.
  std::ofstream(home.File("data/applications/quick.desktop"))
      << "[Desktop Entry]\nType=Application\nName=Quick viewer\nExec=true %f\n"
         "MimeType=text/plain;\n";
  std::ofstream(home.File("config/mimeapps.list"))
      << "[Default Applications]\ntext/plain=quick.desktop\n";
  WriteBytes(F("memo.txt"), {'m', 'e', 'm', 'o'});
  ASSERT_EQ(Start({"/pass:Memo-Pass-1", "memo.txt"}).status, 0);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", Q(home.path()));
  env.insert("XDG_CONFIG_HOME", Q(home.File("config")));
  env.insert("XDG_DATA_HOME", Q(home.File("data")));
  env.insert("XDG_DATA_DIRS", Q(home.File("sys")));
  env.insert("XDG_CURRENT_DESKTOP", "");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(Q(files.path()));
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("script", {"-qec", QString(LOCKMERE_CLI) + " /open memo.txt.cry", "/dev/null"});
  QString seen;
  auto waitFor = [&](const QString& text) {
    QElapsedTimer t;
    t.start();
    while (!seen.contains(text) && t.elapsed() < 20000) {
      p.waitForReadyRead(100);
      seen += QString::fromLocal8Bit(p.readAll());
    }
    return seen.contains(text);
  };
  ASSERT_TRUE(waitFor("Enter the password")) << seen.toStdString();
  p.write("Memo-Pass-1\n");
  ASSERT_TRUE(waitFor("Press Enter to encrypt it now.")) << seen.toStdString();
  EXPECT_TRUE(seen.contains(Q(F("memo.txt")) + " was handed to Quick viewer"))
      << seen.toStdString();
  QThread::msleep(1000);
  EXPECT_TRUE(Exists(F("memo.txt")));  // waits for the person
  p.write("\n");
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << (seen + QString::fromLocal8Bit(p.readAll())).toStdString();
  EXPECT_EQ(files.Entries(), std::vector<std::string>{"memo.txt.cry"});
}

TEST_F(Cli, HelpVersionAndUsage) {
  CliRun r = Start({"--help"});
  EXPECT_EQ(r.status, 0);
  r = Start({});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains("Usage: lockmere-cli"));
}

}  // namespace
}  // namespace lockmere
