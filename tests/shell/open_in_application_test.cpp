// "Open" through the desktop's real launcher: a test desktop entry, named the
// default for text files in a private XDG tree, whose program records its
// arguments and ends; the file is encrypted again once it has ended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>

#include "platform/xdg_launcher.h"
#include "support/program_fixture.h"

namespace lockmere {
namespace {

// Points the XDG variables at a private tree for the life of the object.
class XdgTree {
 public:
  explicit XdgTree(const test::TempDir& root) {
    const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime",
                                                QStandardPaths::LocateDirectory);
    std::filesystem::create_directories(root.File("data/applications"));
    std::filesystem::create_directories(root.File("config"));
    std::filesystem::create_directories(root.File("sys"));
    if (!mime.isEmpty()) {
      std::filesystem::create_directory_symlink(mime.toStdString(), root.File("sys/mime"));
    }
    Set("XDG_DATA_HOME", root.File("data"));
    Set("XDG_DATA_DIRS", root.File("sys"));
    Set("XDG_CONFIG_HOME", root.File("config"));
    Set("XDG_CONFIG_DIRS", root.File("config-dirs"));
    Set("XDG_CURRENT_DESKTOP", "");
  }
  ~XdgTree() {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name.c_str());
      } else {
        qputenv(name.c_str(), value);
      }
    }
  }

 private:
  void Set(const char* name, const std::string& value) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    qputenv(name, QByteArray::fromStdString(value));
  }
  std::vector<std::pair<std::string, QByteArray>> saved_;
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

class OpenInApplication : public test::ProgramFixture {
 protected:
  test::TempDir xdgRoot;
  XdgTree tree{xdgRoot};
  XdgLauncher desktop;
};

TEST_F(OpenInApplication, RecordedArgumentsThenEncryptedAgainWhenTheProgramEnds) {
  // The "application": records its arguments, stays a few seconds (longer
  // than a hand-over to a running instance would), then ends.
  const std::string record = xdgRoot.File("args.txt");
  const std::string script = xdgRoot.File("viewer.sh");
  WriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\nsleep 2.5\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  WriteText(xdgRoot.File("data/applications/test-viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" + script +
                " %f\n"
                "MimeType=text/plain;\n");
  WriteText(xdgRoot.File("config/mimeapps.list"),
            "[Default Applications]\ntext/plain=test-viewer.desktop\n");

  Write("letter.txt", "Dear reader");
  TKV_Pwd engine;
  engine.SetClearPassword("Letter-pw-1", 11);
  ASSERT_EQ(engine.EncryptFile(P("letter.txt"), TripleDes), crOk);
  std::remove(P("letter.txt").c_str());

  // The program with the desktop's launcher instead of the fake one.
  Program real(port, desktop);
  real.lists.ShowDirectory(Q(dir.path()));
  real.lists.ReadFLists();
  FileListModel& list = real.lists.Crypted;
  list.Selection().select(list.index(list.FindCaption("letter.txt"), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  port.filePrompts.push_back(test::Submit(test::Entry("Letter-pw-1")));
  real.openFiles.ProcessDecrCmd("open");
  ASSERT_EQ(real.openFiles.Count(), 1)
      << (port.messages.empty() ? "" : port.messages[0].text.toStdString());
  EXPECT_TRUE(Has("letter.txt"));

  QElapsedTimer waited;
  waited.start();
  while ((Has("letter.txt") || real.openFiles.Count() > 0) && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_FALSE(Has("letter.txt"));
  EXPECT_EQ(real.openFiles.Count(), 0);
  EXPECT_EQ(DecryptCopy("letter.txt.cry", "Letter-pw-1"), "Dear reader");
  EXPECT_EQ(ReadMethodName(P("letter.txt.cry")), "3xDES");  // under its own method
  std::ifstream in(record);
  std::string argument;
  std::getline(in, argument);
  EXPECT_EQ(argument, P("letter.txt"));
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace lockmere
