/*
 * Checks that FileLists reads a directory into two FileListModel tables, Source for plain files
 * and Crypted for ".cry" files, and keeps them right through resyncs, single-item updates, sorting
 * and header clicks. Each test writes real files into a temporary directory and shows it with
 * ShowDirectory or ReadFLists. It then reads captions and cell text back through model indexes.
 * The fixture owns the state, password engine and options that FileLists is built on, and records
 * each status text it reports. Time zone, locale and current directory are changed only under a
 * guard or the fixture's teardown, which put them back.
 */
#include "processing/file_lists.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <optional>
#include <string>

#include "engine/crypt_unit.h"
#include "platform/program_options.h"
#include "processing/dir_cryptor.h"
#include "processing/prg_state.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::TempDir;

// Modification time in Unix seconds; SortingTest adds 100 and 200 to it so each file's time
// differs.
constexpr qint64 kBaseTime = 1614834367;  // 2021-03-04 05:06:07 UTC

// Sets the local time zone and the default locale for one test.
class ZoneAndLocale {
 public:
  // Members are built before this body runs, so savedLocale_ already holds the previous default
  // locale when setDefault replaces it.
  ZoneAndLocale(const char* tz, const QLocale& locale) {
    // An unset TZ stays nullopt, so the destructor unsets it again instead of leaving an empty
    // value behind.
    if (const char* old = getenv("TZ")) savedTz_ = old;
    setenv("TZ", tz, 1);
    // The C library picks up a changed TZ through tzset, so without this call local-time
    // conversions could keep the old zone.
    tzset();
    QLocale::setDefault(locale);
  }
  // Undoes both changes, locale and zone, so tests that run later see the environment as it was.
  ~ZoneAndLocale() {
    QLocale::setDefault(savedLocale_);
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> savedTz_;
  QLocale savedLocale_;
};

class FileListsTest : public ::testing::Test {
 protected:
  // ShowDirectory makes the shown directory the process's current one, so the working directory is
  // saved here and put back in TearDown.
  void SetUp() override { savedCwd_ = QDir::currentPath(); }
  void TearDown() override { QDir::setCurrent(savedCwd_); }

  // Unresolved path of the temporary directory; checks against what FileLists reports use
  // QDir(Dir()).canonicalPath(), since ShownDir and FilePathRole come back resolved.
  QString Dir() const { return QString::fromStdString(tmp_.path()); }
  std::string PathOf(const std::string& name) const { return tmp_.File(name); }

  // A file of `size` bytes starting with `head`.
  void Write(const std::string& name, std::size_t size, const std::string& head = "") {
    // The buffer is filled with 'x' and head is copied over its front, so head must be no longer
    // than size; Write("b.CRY", 4, "KV98") yields exactly the four head bytes.
    std::vector<unsigned char> bytes(size, 'x');
    std::copy(head.begin(), head.end(), bytes.begin());
    test::WriteBytes(PathOf(name), bytes);
  }
  void SetMtime(const std::string& name, qint64 secs) {
    // The first timespec sets the access time, the second the modification time; flags 0 follows a
    // symlink to its target.
    const timespec times[2] = {{static_cast<time_t>(secs), 0}, {static_cast<time_t>(secs), 0}};
    // A fatal assertion here returns only from SetMtime, so the calling test carries on after a
    // failure.
    ASSERT_EQ(utimensat(AT_FDCWD, PathOf(name).c_str(), times, 0), 0);
  }
  void Show() { ASSERT_TRUE(lists_.ShowDirectory(Dir())); }

  static QString Text(const FileListModel& list, int row, int column) {
    // data() without a role asks for Qt::DisplayRole, so every column is read as its shown text.
    return list.index(row, column).data().toString();
  }
  // The text of `column` for the item captioned `caption`.
  static QString TextOf(const FileListModel& list, const QString& caption, int column) {
    // FindCaption gives a negative row when no item has the caption; that is recorded as a failure
    // naming the caption, and an empty string is returned so the rest of the test still runs.
    const int row = list.FindCaption(caption);
    EXPECT_GE(row, 0) << caption.toStdString();
    return row < 0 ? QString() : Text(list, row, column);
  }

  TempDir tmp_;
  // State that FileLists consults, such as Activity and DetailsFilled, which tests set directly to
  // steer how items are filled.
  TKV_PrgState state_;
  // Its OnePerList and OnePerSession flags decide, during a directory run, whether added items
  // stay bare.
  TKV_Pwd pwd_;
  // ShowCry here decides whether encrypted captions keep their ".cry" extension.
  ProgramOptions options_;
  // Status texts in the order FileLists reports them; tests clear it before the step they check.
  QStringList statuses_;
  // Declared after the four members it takes, since members are built in declaration order; the
  // callback appends each status text to statuses_.
  FileLists lists_{state_, pwd_, options_, [this](const QString& s) { statuses_ << s; }};

 private:
  QString savedCwd_;
};

// Directories (even one named sub.cry), the link to a directory and the FIFO appear in neither
// list; links to files and a dangling ".cry" link are kept, and the extension is matched in any
// letter case.
TEST_F(FileListsTest, SplitsTheDirectoryIntoPlainAndEncryptedFiles) {
  Write("a.txt", 3);
  Write(".hidden", 3);
  Write("b.CRY", 4, "KV98");
  Write("c.cry", 4, "KV9B");
  ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(PathOf("sub.cry").c_str(), 0700), 0);
  ASSERT_EQ(symlink("a.txt", PathOf("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", PathOf("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("missing", PathOf("dangling.cry").c_str()), 0);
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);

  struct Case {
    bool showCry;
    QStringList crypted;
  };
  // With ShowCry off a caption drops its ".cry" in whatever case it was written; with it on, the
  // file name is shown unchanged.
  const Case cases[] = {
      {false, {"b", "c", "dangling"}},
      {true, {"b.CRY", "c.cry", "dangling.cry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showCry);
    options_.ShowCry = c.showCry;
    // Cleared each pass so the check below sees only this ShowDirectory call's two texts.
    statuses_.clear();
    Show();
    // The '.' of ".hidden" sorts before letters, so it comes first; hidden files are listed like
    // any other.
    EXPECT_EQ(lists_.Source.Captions(), QStringList({".hidden", "a.txt", "link.txt"}));
    EXPECT_EQ(lists_.Crypted.Captions(), c.crypted);
    EXPECT_EQ(statuses_, QStringList({"Retrieving directory contents...", "Idle."}));
    // The item's file is found on disk whatever the letter case of ".cry".
    EXPECT_EQ(lists_.Crypted.index(0, 0).data(FileListModel::FilePathRole).toString(),
              QDir(Dir()).canonicalPath() + "/b.CRY");
    // Column 4 of the encrypted list names the method the file's head is read as; c.crypted[0] is
    // the caption of b.CRY in both passes.
    EXPECT_EQ(TextOf(lists_.Crypted, c.crypted[0], 4), "IDEA");
  }
}

TEST_F(FileListsTest, DetailColumnsDescribeTheFile) {
  // The date must come out in UTC whatever the local zone is.
  const ZoneAndLocale zone("IST-5:30", QLocale(QLocale::English, QLocale::UnitedStates));
  Write("a.txt", 900);
  SetMtime("a.txt", kBaseTime);
  Write(".hidden", 1);
  Write("ro.txt", 1);
  ASSERT_EQ(chmod(PathOf("ro.txt").c_str(), 0444), 0);
  Write("big.bin", 0);
  // 3 << 30 is 3,221,225,472 bytes, past the 32-bit range; truncate makes a sparse file, so no
  // disk space is spent on it.
  ASSERT_EQ(truncate(PathOf("big.bin").c_str(), 3LL << 30), 0);  // sparse, 3 GiB
  Write("i.cry", 40, "KV98");
  Write("t.cry", 40, "KV9C");
  Write("d.cry", 40, "KV97");
  // Shorter than a full head, so its method column is expected as "-".
  Write("short.cry", 2, "KV");
  // A head the lists are expected to show as "-".
  Write("other.cry", 40, "PK\3\4");
  // A link to a valid encrypted file; its columns describe the link, not i.cry.
  ASSERT_EQ(symlink("i.cry", PathOf("l.cry").c_str()), 0);
  Show();

  const FileListModel& src = lists_.Source;
  EXPECT_EQ(TextOf(src, "a.txt", 1), "900");
  EXPECT_EQ(TextOf(src, "a.txt", 2), "3/4/21 05:06:07");
  // Compared against the MIME database's own description of text/plain, so the expected text
  // follows whatever database is installed; the next check keeps this from passing when both sides
  // are empty.
  EXPECT_EQ(TextOf(src, "a.txt", 4), QMimeDatabase().mimeTypeForName("text/plain").comment());
  EXPECT_FALSE(TextOf(src, "a.txt", 4).isEmpty());
  EXPECT_EQ(TextOf(src, "big.bin", 1), "3,221,225,472");  // grouped as the locale does

  struct AttributesCase {
    const char* caption;
    const char* attributes;
  };
  // The cases show "A" first for a regular file, "H" second for a name starting with '.', and "R"
  // third for a file without write permission.
  for (const AttributesCase& c :
       {AttributesCase{"a.txt", "A---"}, AttributesCase{".hidden", "AH--"},
        AttributesCase{"ro.txt", "A-R-"}}) {
    EXPECT_EQ(TextOf(src, c.caption, 3), c.attributes) << c.caption;
  }

  struct MethodCase {
    const char* caption;
    const char* method;
  };
  // Captions lack ".cry" because options_ keeps ShowCry off in this test; "short", "other" and "l"
  // are all expected as "-".
  for (const MethodCase& c :
       {MethodCase{"i", "IDEA"}, MethodCase{"t", "3xDES"}, MethodCase{"d", "DES"},
        MethodCase{"short", "-"}, MethodCase{"other", "-"}, MethodCase{"l", "-"}}) {
    EXPECT_EQ(TextOf(lists_.Crypted, c.caption, 4), c.method) << c.caption;
  }
  // A link is described by itself: not a regular file, never read through.
  EXPECT_EQ(TextOf(lists_.Crypted, "l", 3), "----");
}

TEST_F(FileListsTest, ColumnsAndItemFlags) {
  Write("a.txt", 5);
  Show();
  const FileListModel& src = lists_.Source;
  const FileListModel& cry = lists_.Crypted;
  // Columns 0 to 4 hold name, size, date, attributes, and file type or encryption method.
  ASSERT_EQ(src.columnCount(), 5);
  EXPECT_EQ(src.headerData(4, Qt::Horizontal).toString(), "File Type");
  // The same column 4 is titled differently in each list.
  EXPECT_EQ(cry.headerData(4, Qt::Horizontal).toString(), "Encrypted by");
  EXPECT_EQ(src.headerData(0, Qt::Horizontal).toString(), "Name");
  // Sizes are right-aligned; the name column returns no alignment at all, leaving the view's
  // default.
  EXPECT_EQ(src.index(0, 1).data(Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_FALSE(src.index(0, 0).data(Qt::TextAlignmentRole).isValid());
  // Static, so widths depend only on list kind and column, not on a model instance.
  EXPECT_EQ(FileListModel::ColumnWidth(ListKind::Source, 0), 100);
  EXPECT_EQ(FileListModel::ColumnWidth(ListKind::Source, 1), 80);

  // This item can be selected and dragged but not edited in place.
  const Qt::ItemFlags flags = src.flags(src.index(0, 0));
  EXPECT_TRUE(flags & Qt::ItemIsSelectable);
  EXPECT_TRUE(flags & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(flags & Qt::ItemIsEditable);
}

TEST_F(FileListsTest, ResyncFollowsTheDirectoryAndKeepsTheSelection) {
  Write("keep.txt", 10);
  Write("gone.txt", 10);
  Write("grows.txt", 10);
  Write("sealed", 40, "KV98");
  ASSERT_EQ(rename(PathOf("sealed").c_str(), PathOf("sealed.cry").c_str()), 0);
  Show();
  FileListModel& src = lists_.Source;
  // The row of keep.txt is looked up rather than assumed, since rows follow the sort.
  src.Selection().select(src.index(src.FindCaption("keep.txt"), 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(lists_.Resync(false)) << "nothing changed on disk";

  ASSERT_EQ(unlink(PathOf("gone.txt").c_str()), 0);
  // Rewriting with a new size changes only the item's details, not the set of names, and Resync
  // must still notice it.
  Write("grows.txt", 2000);
  // "a-new.txt" sorts before every earlier name, so it lands at row 0.
  Write("a-new.txt", 5);
  Write("fresh.cry", 40, "KV9C");
  EXPECT_TRUE(lists_.Resync(false));
  EXPECT_EQ(src.Captions(), QStringList({"a-new.txt", "grows.txt", "keep.txt"}));
  // The expected text comes from the default locale, so the check holds whatever grouping that
  // locale uses.
  EXPECT_EQ(TextOf(src, "grows.txt", 1), QLocale().toString(2000));
  EXPECT_EQ(lists_.Crypted.Captions(), QStringList({"fresh", "sealed"}));
  EXPECT_EQ(TextOf(lists_.Crypted, "fresh", 4), "3xDES");
  // The selected item is still selected, wherever it moved.
  const QModelIndexList selected = src.Selection().selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(src.Caption(selected[0].row()), "keep.txt");
}

// Encrypted files whose every column sorts them differently.
class SortingTest : public FileListsTest {
 protected:
  // Sizes 900, 1000 and 10, times base+200, base and base+100, only a.cry read-only, and heads
  // expected as IDEA, DES and 3xDES give each column its own order of a, b and C.
  void SetUp() override {
    FileListsTest::SetUp();
    Write("a.cry", 900, "KV98");  // IDEA, newest, read-only
    SetMtime("a.cry", kBaseTime + 200);
    ASSERT_EQ(chmod(PathOf("a.cry").c_str(), 0444), 0);
    Write("b.cry", 1000, "KV9B");  // DES, oldest
    SetMtime("b.cry", kBaseTime);
    Write("C.cry", 10, "KV9C");  // Triple-DES
    SetMtime("C.cry", kBaseTime + 100);
    Write("x.txt", 1);
    Write("y.txt", 5);
    Show();
  }
};

TEST_F(SortingTest, EachColumnSortsByItsValue) {
  struct Case {
    int column;
    bool descending;
    QStringList order;
  };
  // Column 1 orders by number (10, 900, 1000), where text order would put "1000" first; column 3
  // has "A---" for b and C and "A-R-" for a, so b and C tie and stay in name order; column 4 sorts
  // "3xDES", "DES", "IDEA" as text.
  const Case cases[] = {
      {0, false, {"a", "b", "C"}}, {0, true, {"C", "b", "a"}},
      {1, false, {"C", "a", "b"}}, {1, true, {"b", "a", "C"}},  // numbers: 900 before 1000
      {2, false, {"b", "C", "a"}}, {2, true, {"a", "C", "b"}},
      {3, false, {"b", "C", "a"}}, {3, true, {"a", "b", "C"}},  // ties keep their order
      {4, false, {"C", "b", "a"}}, {4, true, {"a", "b", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << (c.descending ? " desc" : " asc"));
    // Each case starts from a fresh read sorted by name ascending, so the tie in column 3 is
    // checked against the same starting order a, b, C.
    lists_.SortColumn = 0;
    lists_.SortDescending = false;
    lists_.ReadFLists();
    ASSERT_EQ(lists_.Crypted.Captions(), QStringList({"a", "b", "C"}));
    lists_.SortColumn = c.column;
    lists_.SortDescending = c.descending;
    lists_.SortList(ListKind::Crypted);
    EXPECT_EQ(lists_.Crypted.Captions(), c.order);
  }
}

TEST_F(SortingTest, EveryHeaderClickFlipsTheDirection) {
  // Column 0 is already the sort column, ascending, so this click turns it to descending: C, b, a.
  lists_.Source_ListViewColumnClick(ListKind::Crypted, 0);
  EXPECT_EQ(lists_.Crypted.Captions(), QStringList({"C", "b", "a"}));
  lists_.Source_ListViewColumnClick(ListKind::Crypted, 0);
  EXPECT_EQ(lists_.Crypted.Captions(), QStringList({"a", "b", "C"}));
  // A click on a new column still flips the direction, ascending after the click before, so column
  // 1 sorts descending: b (1000), a (900), C (10).
  lists_.Source_ListViewColumnClick(ListKind::Crypted, 1);
  EXPECT_EQ(lists_.Crypted.Captions(), QStringList({"b", "a", "C"}));
  // Only the clicked list is sorted.
  EXPECT_EQ(lists_.Source.Captions(), QStringList({"x.txt", "y.txt"}));

  // While items are bare, clicks change nothing.
  state_.DetailsFilled = false;
  lists_.Source_ListViewColumnClick(ListKind::Crypted, 2);
  EXPECT_EQ(lists_.SortColumn, 1);
  EXPECT_TRUE(lists_.SortDescending);
  EXPECT_EQ(lists_.Crypted.Captions(), QStringList({"b", "a", "C"}));
  // Nor does sorting by anything but the name.
  lists_.SortList(ListKind::Source);
  EXPECT_EQ(lists_.Source.Captions(), QStringList({"x.txt", "y.txt"}));
}

TEST_F(SortingTest, SelectionFollowsItsItems) {
  FileListModel& list = lists_.Crypted;
  list.Selection().select(list.index(list.FindCaption("a"), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  list.Selection().select(list.index(list.FindCaption("b"), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

  lists_.Source_ListViewColumnClick(ListKind::Crypted, 0);  // C, b, a
  TKV_DirCryptor set;
  // Names come in the list's current order C, b, a, so the result is b then a, whatever order they
  // were selected in.
  CollectSelection(set, list, list.Selection(), lists_.ShownDir());
  EXPECT_EQ(set.SelectedNames, QStringList({"b", "a"}));
  EXPECT_EQ(set.WorkDir, lists_.ShownDir());

  // Removing an unselected row above them must not shift the selection onto other items.
  lists_.RemoveListItem(ListKind::Crypted, "C");
  CollectSelection(set, list, list.Selection(), lists_.ShownDir());
  EXPECT_EQ(set.SelectedNames, QStringList({"b", "a"}));

  // A full re-read replaces the items and leaves nothing selected.
  lists_.ReadFLists();
  EXPECT_FALSE(list.Selection().hasSelection());
}

TEST_F(FileListsTest, DirectoryRunWithoutPromptsAddsBareItems) {
  Write("a.txt", 7);
  Write("b.CRY", 7, "KV98");
  struct Case {
    bool run, onePerList, onePerSession, bare;
  };
  // Only a directory run with a one-per-list or one-per-session password leaves items bare; a run
  // with neither flag, or no run, fills details.
  const Case cases[] = {
      {true, true, false, true},
      {true, false, true, true},
      {true, false, false, false},
      {false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.run << c.onePerList << c.onePerSession);
    // Activity is cleared first so Show fills details whatever the last case left.
    state_.Activity = 0;
    Show();
    ASSERT_TRUE(state_.DetailsFilled);

    // A run adds its outputs one by one.
    state_.Activity = c.run ? paDirectoryRun : 0;
    pwd_.OnePerList = c.onePerList;
    pwd_.OnePerSession = c.onePerSession;
    // "b" is already listed; it is added again, so the list holds it twice.
    lists_.AddListItem(ListKind::Crypted, "b");
    EXPECT_EQ(state_.DetailsFilled, !c.bare);
    ASSERT_EQ(lists_.Crypted.Captions(), QStringList({"b", "b"}));
    // The added item is at row 1; its caption is "b", yet when filled its method comes from
    // "b.CRY" on disk.
    EXPECT_EQ(Text(lists_.Crypted, 1, 4), c.bare ? "" : "IDEA");  // read from "b.CRY"

    // A full re-read under the same run and flags keeps the same bareness as the added item.
    lists_.ReadFLists();
    EXPECT_EQ(state_.DetailsFilled, !c.bare);
    EXPECT_EQ(Text(lists_.Source, 0, 1), c.bare ? "" : "7");
    EXPECT_EQ(Text(lists_.Crypted, 0, 4), c.bare ? "" : "IDEA");
  }

  // Once the run is over, lists read anew carry details even when empty.
  ASSERT_EQ(mkdir(PathOf("empty").c_str(), 0700), 0);
  state_.Activity = 0;
  // The bare state is set by hand to check that showing an empty directory clears it.
  state_.DetailsFilled = false;
  ASSERT_TRUE(lists_.ShowDirectory(Dir() + "/empty"));
  EXPECT_TRUE(state_.DetailsFilled);
}

TEST_F(FileListsTest, UpdateMovesAProcessedFileBetweenTheLists) {
  int n = 0;
  for (bool showCry : {false, true}) {
    for (bool toCrypted : {false, true}) {
      for (bool keepSource : {false, true}) {
        SCOPED_TRACE(testing::Message() << "showCry " << showCry << " toCrypted " << toCrypted
                                        << " keep " << keepSource);
        // Eight combinations, each in its own subdirectory case0 to case7, so the files of one
        // case never reach another's lists.
        const std::string sub = "case" + std::to_string(n++);
        ASSERT_EQ(mkdir(PathOf(sub).c_str(), 0700), 0);
        auto path = [&](const std::string& name) { return PathOf(sub + "/" + name); };
        options_.ShowCry = showCry;
        // The list already holds a later name in the target list.
        if (toCrypted) {
          test::WriteBytes(path("a.txt"), {'p'});
          test::WriteBytes(path("b.txt.cry"), {'K', 'V', '9', 'B'});
        } else {
          test::WriteBytes(path("a.txt.cry"), {'K', 'V', '9', '8'});
          test::WriteBytes(path("b.txt"), {'p'});
        }
        ASSERT_TRUE(lists_.ShowDirectory(QString::fromStdString(PathOf(sub))));

        // The operation writes its output and, unless the source survives, removes it.
        if (toCrypted) {
          // Six bytes, so the size column should read "6", with the head expected as IDEA.
          test::WriteBytes(path("a.txt.cry"), {'K', 'V', '9', '8', 0, 0});
          if (!keepSource) unlink(path("a.txt").c_str());
        } else {
          test::WriteBytes(path("a.txt"), {'p', 'l', 'a', 'i', 'n'});
          if (!keepSource) unlink(path("a.txt.cry").c_str());
        }
        // The name is the caption of the processed item: "a.txt" in Source when encrypting; in
        // Crypted it carries ".cry" only when ShowCry is on.
        const QString name = toCrypted ? "a.txt" : (showCry ? "a.txt.cry" : "a.txt");
        lists_.UpdateFLists(name, toCrypted, keepSource);

        const QString crypted = showCry ? "a.txt.cry" : "a.txt";
        const QString otherCrypted = showCry ? "b.txt.cry" : "b.txt";
        if (toCrypted) {
          EXPECT_EQ(lists_.Crypted.Captions(), QStringList({crypted, otherCrypted}));
          EXPECT_EQ(TextOf(lists_.Crypted, crypted, 1), "6");
          EXPECT_EQ(TextOf(lists_.Crypted, crypted, 4), "IDEA");
          // The processed file leaves its list unless the source was kept.
          EXPECT_EQ(lists_.Source.Captions(), keepSource ? QStringList{"a.txt"} : QStringList{});
        } else {
          EXPECT_EQ(lists_.Source.Captions(), QStringList({"a.txt", "b.txt"}));
          EXPECT_EQ(TextOf(lists_.Source, "a.txt", 1), "5");
          EXPECT_EQ(lists_.Crypted.Captions(), keepSource ? QStringList{crypted} : QStringList{});
        }
      }
    }
  }
}

TEST_F(FileListsTest, RemoveTakesOnlyTheFirstExactMatch) {
  Write("Readme.txt", 1);
  Write("readme.txt", 1);
  Show();
  // Now two items carry exactly "readme.txt".
  lists_.AddListItem(ListKind::Source, "readme.txt");
  ASSERT_EQ(lists_.Source.Captions(), QStringList({"Readme.txt", "readme.txt", "readme.txt"}));

  // None of these three removes anything: the match is case-sensitive, "absent" is in no list, and
  // Crypted does not hold the name.
  lists_.RemoveListItem(ListKind::Source, "README.TXT");
  lists_.RemoveListItem(ListKind::Source, "absent");
  lists_.RemoveListItem(ListKind::Crypted, "readme.txt");
  EXPECT_EQ(lists_.Source.Captions().size(), 3);

  lists_.RemoveListItem(ListKind::Source, "readme.txt");
  EXPECT_EQ(lists_.Source.Captions(), QStringList({"Readme.txt", "readme.txt"}));
}

TEST_F(FileListsTest, ShowDirectoryEntersTheDirectoryOrChangesNothing) {
  Write("a.txt", 1);
  Write("file", 1);
  QStringList shown;
  // Called with the canonical path each time a directory is shown.
  lists_.onDirectoryShown = [&](const QString& dir) { shown << dir; };
  const QString canonical = QDir(Dir()).canonicalPath();

  // The trailing slash is dropped and the path resolved as canonicalPath does; the shown directory
  // also becomes the process's current one.
  ASSERT_TRUE(lists_.ShowDirectory(Dir() + "/"));
  EXPECT_EQ(lists_.ShownDir(), canonical);
  EXPECT_EQ(QDir::currentPath(), canonical);
  EXPECT_EQ(shown, QStringList{canonical});
  EXPECT_EQ(lists_.Source.Captions(), QStringList({"a.txt", "file"}));

  statuses_.clear();
  // A missing path, a plain file and an empty string all fail, and each leaves the shown
  // directory, the current directory, the lists and the status texts as they were, with no
  // callback.
  for (const QString& bad : {Dir() + "/missing", Dir() + "/file", QString()}) {
    EXPECT_FALSE(lists_.ShowDirectory(bad)) << bad.toStdString();
  }
  EXPECT_EQ(lists_.ShownDir(), canonical);
  EXPECT_EQ(QDir::currentPath(), canonical);
  EXPECT_EQ(shown.size(), 1);
  EXPECT_TRUE(statuses_.isEmpty());
  EXPECT_EQ(lists_.Source.Captions(), QStringList({"a.txt", "file"}));

  // The root stays "/" rather than being trimmed to an empty string.
  ASSERT_TRUE(lists_.ShowDirectory("/"));
  EXPECT_EQ(lists_.ShownDir(), "/");
}

TEST_F(FileListsTest, SubdirectoriesAreSortedWithoutLinks) {
  for (const char* d : {"beta", "Alpha", ".hid", "gamma", "Beta"}) {
    ASSERT_EQ(mkdir(PathOf(d).c_str(), 0700), 0);
  }
  ASSERT_EQ(symlink("beta", PathOf("link").c_str()), 0);
  Write("file.txt", 1);
  Show();
  // Hidden directories are listed, the link and the file are not; order ignores case, and here
  // "Beta" precedes "beta".
  EXPECT_EQ(lists_.Subdirectories(), QStringList({".hid", "Alpha", "Beta", "beta", "gamma"}));
}

}  // namespace
}  // namespace lockmere
