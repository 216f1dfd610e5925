// lockmere-cli "/open" with an editor that is already running: the stand-in
// single-instance editor receives the file from a later start of itself,
// which ends at once; the file stays out until the instance ends, and an edit
// saved long after the hand-over ends up encrypted, with nothing plain left.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "engine/crypt_unit.h"
#include "engine/method.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

class RunningInstance : public ::testing::Test {
 protected:
  RunningInstance() {
    std::filesystem::create_directories(home.File("data/applications"));
    std::filesystem::create_directories(home.File("config"));
    std::filesystem::create_directories(home.File("sys"));
    const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime",
                                                QStandardPaths::LocateDirectory);
    if (!mime.isEmpty()) {
      std::filesystem::create_directory_symlink(mime.toStdString(), home.File("sys/mime"));
    }
    WriteText(home.File("data/applications/standin-editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Stand-in editor\nExec=" +
                  std::string(STANDIN_EDITOR) + " %f\nMimeType=text/plain;\n");
    WriteText(home.File("config/mimeapps.list"),
              "[Default Applications]\ntext/plain=standin-editor.desktop\n");
    env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Q(home.path()));
    env.insert("XDG_CONFIG_HOME", Q(home.File("config")));
    env.insert("XDG_DATA_HOME", Q(home.File("data")));
    env.insert("XDG_DATA_DIRS", Q(home.File("sys")));
    env.insert("XDG_CACHE_HOME", Q(home.File("cache")));
    env.insert("XDG_CURRENT_DESKTOP", "");
    env.insert("STANDIN_EDITOR_SOCKET", Q(home.File("editor.sock")));
    env.insert("STANDIN_EDITOR_LOG", Q(home.File("editor.log")));
  }
  ~RunningInstance() override {
    if (instance.state() != QProcess::NotRunning) {
      instance.kill();
      instance.waitForFinished(5000);
    }
  }

  // Runs the editor once (a request to the instance) and waits for it.
  int Editor(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(STANDIN_EDITOR, args);
    p.waitForFinished(20000);
    return p.exitCode();
  }
  bool WaitForLog(const QString& line, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
      QFile log(Q(home.File("editor.log")));
      if (log.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(log.readAll()).contains(line)) {
        return true;
      }
      QThread::msleep(50);
    }
    return false;
  }
  static void SleepUntil(const QElapsedTimer& since, qint64 ms) {
    const qint64 left = ms - since.elapsed();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  }

  test::TempDir home;
  test::TempDir files;
  QProcessEnvironment env;
  QProcess instance;
};

TEST_F(RunningInstance, AnEditSavedLongAfterTheHandOverIsEncryptedWhenTheInstanceEnds) {
  // The editor is running before Lockmere hands it anything.
  instance.setProcessEnvironment(env);
  instance.start(STANDIN_EDITOR, {"--serve"});
  ASSERT_TRUE(WaitForLog("serving", 20000));

  const std::string plain = files.File("notes.txt");
  WriteText(plain, "first text");
  TKV_Pwd engine;
  engine.SetClearPassword("Notes-pass-1", 12);
  ASSERT_EQ(engine.EncryptFile(plain, TripleDes), crOk);
  std::filesystem::remove(plain);

  QProcess cli;
  cli.setProcessEnvironment(env);
  cli.setWorkingDirectory(Q(files.path()));
  // setsid: no controlling terminal, as from a file manager.
  cli.start("setsid", {"-w", LOCKMERE_CLI, "/pass:Notes-pass-1", "/open", "notes.txt.cry"});
  ASSERT_TRUE(WaitForLog("opened " + Q(plain), 30000));
  QElapsedTimer handedOver;
  handedOver.start();

  // Well past the moment the old rule encrypted a closed, unchanged file.
  SleepUntil(handedOver, 15000);
  EXPECT_TRUE(test::Exists(plain));
  ASSERT_EQ(Editor({"--save", Q(plain), "edited fifteen seconds later"}), 0);
  SleepUntil(handedOver, 21000);
  EXPECT_TRUE(test::Exists(plain));
  ASSERT_EQ(Editor({"--quit"}), 0);

  ASSERT_TRUE(cli.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
  EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains(Q(plain) +
                           " was handed to a running Stand-in editor and will be encrypted again "
                           "when Stand-in editor ends."))
      << err.toStdString();

  // Nothing plain remains: only the encrypted file, and it holds the edit.
  EXPECT_EQ(QDir(Q(files.path())).entryList(QDir::Files | QDir::Hidden),
            QStringList{"notes.txt.cry"});
  const std::string copy = home.File("copy.txt.cry");
  std::filesystem::copy_file(files.File("notes.txt.cry"), copy);
  TKV_Pwd check;
  check.SetClearPassword("Notes-pass-1", 12);
  ASSERT_EQ(check.DecryptFile(copy), crOk);
  std::ifstream in(home.File("copy.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "edited fifteen seconds later");
  EXPECT_EQ(ReadMethodName(files.File("notes.txt.cry")), "3xDES");
}

}  // namespace
}  // namespace lockmere
