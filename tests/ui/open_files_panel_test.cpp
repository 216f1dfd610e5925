// The window's list of files open in applications, on real widgets
// (offscreen): what it shows, "Encrypt now" and "Wipe".
#include "ui/open_files_panel.h"

#include <utime.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "support/program_fixture.h"

namespace lockmere::test {
namespace {

class OpenFilesPanelTest : public ProgramFixture {
 protected:
  OpenFilesPanelTest() {
    // The clock reads now on every call, so each change Poll makes to now is seen by the next
    // notification instead of real time passing.
    program.openFiles.Clock = [this] { return now; };
  }
  void Poll(int times) {
    // Each round notifies once and then moves the clock 200 ms on, so Poll(12) notifies at 0, 200,
    // … 2200 ms past the start and leaves now 2400 ms later.
    for (int i = 0; i < times; ++i, now += 200) program.openFiles.NotifyOpenFiles();
  }
  // What a file decrypted under pw was decrypted with.
  static DecryptedWith With(const char* pw) {
    // Runs the clear password through TKV_Pwd and pairs the engine's Password with Idea; strlen
    // leaves out the terminating zero.
    TKV_Pwd engine;
    engine.SetClearPassword(pw, strlen(pw));
    return DecryptedWith{engine.Password, Idea};
  }
  qint64 now = 0;
};

TEST_F(OpenFilesPanelTest, ShowsTheFilesOutAndEncryptsTheChosenOneNow) {
  OpenFilesPanel panel(program.openFiles);
  EXPECT_TRUE(panel.isHidden());  // nothing to show

  Write("report.txt", "plain text");
  auto state = std::make_shared<FakeProcessState>();
  state->name = "Writer";
  state->running = false;
  state->lifetimeMs = 120;  // passed on at once, to an instance that cannot be found
  program.openFiles.CreateFileObject(Path("report.txt"), std::make_unique<FakeProcess>(state),
                                     With("Report-pw-1"));
  // One notification lets the watch notice the handed-on file before the panel reads it.
  Poll(1);
  panel.Refresh();
  EXPECT_FALSE(panel.isHidden());
  ASSERT_EQ(panel.Files_TreeWidget->topLevelItemCount(), 1);
  QTreeWidgetItem* row = panel.Files_TreeWidget->topLevelItem(0);
  EXPECT_EQ(row->text(0), "report.txt");
  EXPECT_EQ(row->text(1), "Writer");
  EXPECT_EQ(row->text(2), "passed on by Writer; waiting for \"Encrypt now\"");
  EXPECT_TRUE(panel.Notice_Label->text().startsWith(Path("report.txt") + " was handed to Writer"));
  EXPECT_TRUE(panel.SideCopies_ListWidget->isHidden());

  // The row's status changes on the click itself, with no Refresh in between.
  QTest::mouseClick(panel.EncryptNow_Button, Qt::LeftButton);
  EXPECT_EQ(panel.Files_TreeWidget->topLevelItem(0)->text(2),
            "encrypted as soon as it stops changing");
  // Twelve rounds span 2400 ms of clock time; only then is the plain file expected gone and its
  // .cry copy to decrypt under the same password.
  Poll(12);
  EXPECT_FALSE(Has("report.txt"));
  EXPECT_EQ(DecryptCopy("report.txt.cry", "Report-pw-1"), "plain text");
  panel.Refresh();
  EXPECT_EQ(panel.Files_TreeWidget->topLevelItemCount(), 0);
}

TEST_F(OpenFilesPanelTest, WipesAnEditorBackupItLists) {
  OpenFilesPanel panel(program.openFiles);
  Write("memo.txt", "plain text");
  auto state = std::make_shared<FakeProcessState>();
  program.openFiles.CreateFileObject(Path("memo.txt"), std::make_unique<FakeProcess>(state),
                                     With("Memo-pw-12"));
  Write("memo.txt~", "the editor's backup");
  // The backup's access and modification times are both set two seconds past the current
  // wall-clock time before its process stops.
  const time_t later = time(nullptr) + 2;
  struct utimbuf times {
    later, later
  };
  ASSERT_EQ(utime(P("memo.txt~").c_str(), &times), 0);
  state->running = false;
  Poll(12);
  ASSERT_FALSE(Has("memo.txt"));
  panel.Refresh();
  ASSERT_FALSE(panel.SideCopies_ListWidget->isHidden());
  ASSERT_EQ(panel.SideCopies_ListWidget->count(), 1);
  EXPECT_EQ(panel.SideCopies_ListWidget->item(0)->text(), Path("memo.txt~"));
  // The click removes the file from disk and its line from the list without a Refresh.
  QTest::mouseClick(panel.Wipe_Button, Qt::LeftButton);
  EXPECT_FALSE(Has("memo.txt~"));
  EXPECT_EQ(panel.SideCopies_ListWidget->count(), 0);
}

}  // namespace
}  // namespace lockmere::test

int main(int argc, char** argv) {
  // qEnvironmentVariableIsEmpty is true both when the variable is unset and when it is empty, so
  // either one falls back to offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication must exist before any test builds a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
