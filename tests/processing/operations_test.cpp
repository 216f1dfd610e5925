// Single-file operations, list runs, delete and the progress display, on real
// temporary directories through the scripted port.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include "engine/progress.h"
#include "platform/paths.h"
#include "support/faulty_io.h"
#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

// Fixture with a temporary directory (dir), the program under test (program) and a scripted user
// port (port) whose queued answers reply to prompts and messages in turn.
class Operations : public test::ProgramFixture {};

TEST_F(Operations, EncryptAndDecryptASelectionWithOnePasswordForTheList) {
  Write("a.txt", "alpha");
  Write("b.txt", "bravo");
  Write("c.txt", "not selected");
  program.lists.ReadFLists();
  Select(ListKind::Source, {"a.txt", "b.txt"});
  // onePerList makes one prompt serve the whole selection: two files, one prompt.
  port.filePrompts.push_back(Submit(Entry("list-pw1", "list-pw1", /*onePerList=*/true)));
  program.runner.EncrFileList();
  EXPECT_EQ(PromptsShown(), 1);
  // List runs offer a "cancel all" choice on the prompt.
  EXPECT_EQ(port.fileSetups[0].cancelAllVisible, true);
  EXPECT_FALSE(Has("a.txt"));
  EXPECT_EQ(Captions(ListKind::Source), QStringList{"c.txt"});
  // Encrypted captions lack ".cry" since ShowCry is off.
  EXPECT_EQ(Captions(ListKind::Crypted), (QStringList{"a.txt", "b.txt"}));
  EXPECT_EQ(DecryptCopy("a.txt.cry", "list-pw1"), "alpha");
  EXPECT_FALSE(program.pwd.PasswordSet);  // forgotten at the end of the run

  Select(ListKind::Crypted, {"a.txt", "b.txt"});
  // Decryption takes no confirmation, so the second field is empty.
  port.filePrompts.push_back(Submit(Entry("list-pw1", "", true)));
  program.runner.DecrFileList();
  EXPECT_EQ(Read("a.txt"), "alpha");
  EXPECT_EQ(Read("b.txt"), "bravo");
  EXPECT_FALSE(Has("a.txt.cry"));
  EXPECT_TRUE(Captions(ListKind::Crypted).isEmpty());
  EXPECT_TRUE(port.messages.empty());
  EXPECT_FALSE(port.progressShown);
}

TEST_F(Operations, OverwriteQuestionAndOneEntryAfterOverwriting) {
  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry);
    program.options.ShowCry = showCry;
    // Rewritten each pass, since the OK answer of the pass before removed a.txt.
    Write("a.txt", "new text");
    Write("a.txt.cry", "old encrypted");
    program.lists.ReadFLists();
    // Cancel leaves both files as they were.
    port.messageAnswers = {mrCancel};
    EncryptOne("a.txt", "pass-123");
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(
        port.messages[0].text,
        "File " + Path("a.txt.cry") + " already exist in the list of encrypted files. Overwrite?");
    EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK | mbCancel});
    EXPECT_EQ(Read("a.txt"), "new text");
    EXPECT_EQ(Read("a.txt.cry"), "old encrypted");

    port.messageAnswers = {mrOk};
    // With OK the old file is replaced and the list keeps a single item for it, in both caption
    // styles.
    EncryptOne("a.txt", "pass-123");
    EXPECT_FALSE(Has("a.txt"));
    EXPECT_EQ(DecryptCopy("a.txt.cry", "pass-123"), "new text");
    const QString caption = showCry ? "a.txt.cry" : "a.txt";
    EXPECT_EQ(program.lists.Crypted.Captions().count(caption), 1);
    // Removed so the next pass starts only with what it writes.
    std::remove(P("a.txt.cry").c_str());
    port.messages.clear();
  }
}

TEST_F(Operations, ReadOnlySourceGivesReadOnlyEncryptedFileAndIsWiped) {
  Write("ro.txt", "keep me secret");
  ASSERT_EQ(chmod(P("ro.txt").c_str(), 0444), 0);
  program.lists.ReadFLists();
  EncryptOne("ro.txt", "pass-123");
  EXPECT_FALSE(Has("ro.txt"));
  struct stat st;
  ASSERT_EQ(stat(P("ro.txt.cry").c_str(), &st), 0);
  // The encrypted file takes the read-only mode 0444 of its source, and the read-only source is
  // still removed.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(Operations, EngineFailureLeavesFilesModesAndListsAsTheyWere) {
  Write("a.txt", std::string(30000, 'x'));
  ASSERT_EQ(chmod(P("a.txt").c_str(), 0440), 0);
  // An older encrypted copy with its own mode 0604, which the failed run must leave with the same
  // bytes and mode.
  Write("a.txt.cry", "older encrypted copy");
  ASSERT_EQ(chmod(P("a.txt.cry").c_str(), 0604), 0);
  program.lists.ReadFLists();
  test::FaultyIo io;
  io.failWriteAt = 2;  // the data, after the header: the disk is full
  program.pwd.SetFileIo(&io);
  // The overwrite question is passed, so the failure comes after it and must still leave the old
  // copy.
  port.messageAnswers = {mrOk};  // overwrite the older copy
  EncryptOne("a.txt", "pass-123");
  // The stack-held io is detached before the checks and before it goes out of scope.
  program.pwd.SetFileIo(nullptr);
  EXPECT_EQ(port.messages.back().text,
            "Processing file a.txt has been aborted. The disk may be full.");
  // Only the two original entries remain; nothing partial is left in the directory.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "a.txt.cry"}));
  EXPECT_EQ(Read("a.txt.cry"), "older encrypted copy");
  struct stat st;
  ASSERT_EQ(stat(P("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0440u);
  ASSERT_EQ(stat(P("a.txt.cry").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(Captions(ListKind::Source), QStringList{"a.txt"});
  EXPECT_EQ(Captions(ListKind::Crypted), QStringList{"a.txt"});
}

TEST_F(Operations, SymbolicLinksAreRefusedAndMissingFilesReported) {
  Write("target.txt", "real");
  ASSERT_EQ(symlink("target.txt", P("link.txt").c_str()), 0);
  program.lists.ReadFLists();
  Select(ListKind::Source, {"link.txt"});
  port.filePrompts.push_back(Submit(Entry("pass-123", "pass-123")));
  // The link is refused with a message, and neither it nor its target changes.
  program.runner.EncrFileList();
  EXPECT_EQ(port.MessageTexts(),
            std::vector<QString>{"File " + Path("link.txt") +
                                 " is a symbolic link and was left as it is."});
  EXPECT_EQ(Read("target.txt"), "real");
  EXPECT_TRUE(Has("link.txt"));
  EXPECT_FALSE(Has("link.txt.cry"));

  port.messages.clear();
  std::remove(P("target.txt").c_str());
  // EncrFile is called directly, outside a run, so the working directory is set by hand.
  program.work.WorkDir = Q(dir.path());
  // A missing file gives false and a "not found" message with its full path.
  EXPECT_FALSE(program.ops.EncrFile("gone.txt"));
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{"File " + Path("gone.txt") + " not found."});
}

TEST_F(Operations, CryptedNamesWithAndWithoutTheExtensionShown) {
  const struct {
    bool showCry;
    const char* file;
    const char* caption;
    const char* plain;
  } cases[] = {{false, "r.txt.cry", "r.txt", "r.txt"},
               {true, "r.txt.cry", "r.txt.cry", "r.txt"},
               {false, "u.CRY", "u", "u"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    program.options.ShowCry = c.showCry;
    Write("plain", "text of " + std::string(c.file));
    // A separate engine makes the encrypted file outside the program; it is then renamed to the
    // case's name, so the lists meet it as an existing file.
    TKV_Pwd engine;
    engine.SetClearPassword("pass-123", 8);
    ASSERT_EQ(engine.EncryptFile(P("plain"), Idea), crOk);
    std::rename(P("plain.cry").c_str(), P(c.file).c_str());
    std::remove(P("plain").c_str());
    program.lists.ReadFLists();
    ASSERT_EQ(Captions(ListKind::Crypted), QStringList{c.caption});
    Select(ListKind::Crypted, {c.caption});
    port.filePrompts.push_back(Submit(Entry("pass-123")));
    program.runner.DecrFileList();
    EXPECT_EQ(port.fileSetups.back().methodLabel, "IDEA");  // read from the file found
    EXPECT_EQ(Read(c.plain), "text of " + std::string(c.file));
    EXPECT_FALSE(Has(c.file));
    // Decryption strips ".cry" from the file name in any letter case: "u.CRY" gives "u".
    EXPECT_EQ(Captions(ListKind::Source), QStringList{c.plain});
    std::remove(P(c.plain).c_str());
  }
  EXPECT_TRUE(port.messages.empty());
}

// A directory of the plain name: after "Overwrite?" is answered with OK the
// file is refused as not creatable before any work, and all stays as it was.
TEST_F(Operations, DirectoryOfThePlainNameCannotBeCreated) {
  program.options.ShowCry = false;
  Write("foo", "text");
  TKV_Pwd engine;
  engine.SetClearPassword("pass-123", 8);
  ASSERT_EQ(engine.EncryptFile(P("foo"), Idea), crOk);
  std::remove(P("foo").c_str());
  ASSERT_EQ(mkdir(P("foo").c_str(), 0700), 0);
  const std::string encrypted = Read("foo.cry");
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"foo"});
  port.filePrompts.push_back(Submit(Entry("pass-123")));
  // Two OKs: one for "Overwrite?", one for the error message.
  port.messageAnswers = {mrOk, mrOk};
  // BlocksDone is a global counter; reset here so a zero afterwards shows no block was processed.
  BlocksDone = 0;
  program.runner.DecrFileList();
  ASSERT_EQ(port.messages.size(), 2u);
  EXPECT_TRUE(port.messages[0].text.endsWith("Overwrite?"));
  EXPECT_EQ(port.messages[1].text, "Couldn't create a new file.");
  EXPECT_EQ(BlocksDone, 0);
  EXPECT_EQ(Read("foo.cry"), encrypted);
  EXPECT_TRUE(QDir(QString::fromStdString(P("foo"))).exists());
}

TEST_F(Operations, ListsChangeOnlyWhileTheyShowTheWorkingDirectory) {
  Write("a.txt", "alpha");
  program.lists.ReadFLists();
  program.work.WorkDir = Q(dir.path());
  program.pwd.SetClearPassword("pass-123", 8);
  ASSERT_EQ(mkdir(P("elsewhere").c_str(), 0700), 0);
  // The lists now show "elsewhere" while WorkDir stays the temporary directory, so encrypting
  // there must not add "a.txt" to a list of another directory.
  program.lists.ShowDirectory(Path("elsewhere"));
  EXPECT_TRUE(program.ops.EncrFile("a.txt"));
  EXPECT_TRUE(Has("a.txt.cry"));
  EXPECT_TRUE(Captions(ListKind::Crypted).isEmpty());
}

TEST_F(Operations, WrongPasswordAnsweredWithAllEndsTheList) {
  for (const char* name : {"x1", "x2", "x3"}) {
    Write(name, name);
    TKV_Pwd engine;
    engine.SetClearPassword("right-pw", 8);
    ASSERT_EQ(engine.EncryptFile(P(name), Des), crOk);
    std::remove(P(name).c_str());
  }
  program.lists.ReadFLists();
  program.pwd.OnePerSession = true;  // one prompt would serve all three
  Select(ListKind::Crypted, {"x1", "x2", "x3"});
  port.filePrompts.push_back(Submit(Entry("wrong-pw")));
  // All on the invalid-password message ends the list: one message, and all three files stay
  // encrypted.
  port.messageAnswers = {mrAll};
  program.runner.DecrFileList();
  EXPECT_EQ(port.MessageTexts(),
            std::vector<QString>{"Invalid password for the file x1 !Press 'All' button to abort "
                                 "processing the file list."});
  EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK | mbAll});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x1.cry", "x2.cry", "x3.cry"}));
  EXPECT_FALSE(program.state.StopRequested);  // cleared at the end of the run
}

TEST_F(Operations, CancelSkipsOneFileAndCancelAllEndsTheRun) {
  for (const char* name : {"f1", "f2", "f3", "f4"}) Write(name, name);
  program.lists.ReadFLists();
  Select(ListKind::Source, {"f1", "f2", "f3", "f4"});
  // Cancel skips f1, the submitted entry encrypts f2, and Cancel All at f3 ends the run before f4
  // is prompted for: three prompts for four files.
  port.filePrompts = {test::Close(prCancel), Submit(Entry("pass-123", "pass-123")),
                      test::Close(prCancelAll)};
  program.runner.EncrFileList();
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"f1", "f2.cry", "f3", "f4"}));
  EXPECT_EQ(PromptsShown(), 3);
}

TEST_F(Operations, DatabaseKnowsTheSecondOfThreeFiles) {
  // Store turns on the password database; its master password is asked for once across all three
  // encryptions.
  program.master.Store = true;
  port.masterPrompts.push_back(Submit(Entry("master-1", "master-1")));
  for (const char* name : {"d1", "d2", "d3"}) Write(name, name);
  program.lists.ReadFLists();
  EncryptOne("d1", "first-pw");
  // Only d2's password is saved.
  EncryptOne("d2", "second-pw", /*save=*/true);
  EncryptOne("d3", "third-pw");
  EXPECT_EQ(port.masterShown, 1);
  EXPECT_TRUE(Has("keys.460"));

  Select(ListKind::Crypted, {"d1", "d2", "d3"});
  // Prompts 0 to 2 were the three encryptions; decryption prompts only for d1 and d3 (prompts 3
  // and 4), while d2's password comes from the database.
  port.filePrompts = {Submit(Entry("first-pw")), Submit(Entry("third-pw"))};
  program.runner.DecrFileList();
  EXPECT_EQ(Read("d1") + Read("d2") + Read("d3"), "d1d2d3");
  ASSERT_EQ(PromptsShown(), 5);
  EXPECT_EQ(port.fileSetups[3].fileName, "d1");
  EXPECT_EQ(port.fileSetups[4].fileName, "d3");
  EXPECT_TRUE(port.messages.empty());
  // The entry proved itself and is gone from the database.
  program.work.WorkDir = Q(dir.path());
  EXPECT_FALSE(program.table.RetrievePwd(Path("d2")));
}

TEST_F(Operations, StopDuringAFileAsksAndAbortsIt) {
  // 3 << 20 bytes, 3 MiB, so the pump is reached while the file is still in progress.
  Write("big.bin", std::string(3 << 20, 'b'));
  program.lists.ReadFLists();
  bool asked = false;
  // The first pump call presses Stop; the flag keeps later calls from pressing it again.
  program.pwd.SetPump([&] {
    if (!asked) {
      asked = true;
      program.runner.StopProcess_ButtonClick();
    }
  });
  port.messageAnswers = {mrOk};  // "Do you really want to cancel the process?"
  EncryptOne("big.bin", "pass-123");
  EXPECT_EQ(port.MessageTexts(), (std::vector<QString>{"Do you really want to cancel the process?",
                                                       "You have aborted processing big.bin."}));
  EXPECT_EQ(port.messages[0].type, MessageType::Confirmation);
  // The aborted file leaves no output beside big.bin.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.bin"});
  EXPECT_FALSE(program.state.StopRequested);
}

TEST_F(Operations, BusyGuardTurnsCommandsAway) {
  // With a deletion in progress both commands stop at the busy check: a status text, and neither a
  // message nor a prompt.
  program.state.Add(paDeleting);
  program.runner.EncrFileList();
  program.runner.DoForAll(false);
  EXPECT_EQ(port.LastStatus(), "Please wait until the process is finished.");
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(PromptsShown(), 0);
}

// A tree: the start directory, then its subdirectories depth first in name
// order without regard to case, and back to the start.
TEST_F(Operations, EncryptAllWalksTheTreeAndStopsBetweenDirectories) {
  // "a" and "c" are lower case and "B" upper, so a case-sensitive order would visit B first; the
  // walk goes a, a/deep, B, c.
  for (const char* d : {"B", "a", "a/deep", "c"}) ASSERT_EQ(mkdir(P(d).c_str(), 0700), 0);
  for (const char* f : {"top.txt", "B/b.txt", "a/a.txt", "a/deep/d.txt", "c/c.txt"}) Write(f, f);
  program.pwd.OnePerSession = true;
  program.lists.ReadFLists();
  std::vector<QString> order;
  // Status texts may repeat; only a change to a new "Encrypting file" text is recorded, so each
  // file appears once.
  port.onStatus = [&](const QString& text) {
    if (text.startsWith("Encrypting file ") && (order.empty() || order.back() != text)) {
      order.push_back(text);
    }
  };
  port.messageAnswers = {mrYes};  // "Recurse subdirectories?"
  port.filePrompts.push_back(Submit(Entry("tree-pw1", "tree-pw1")));
  program.runner.DoForAll(false);
  EXPECT_EQ(order, (std::vector<QString>{"Encrypting file top.txt ...", "Encrypting file a.txt ...",
                                         "Encrypting file d.txt ...", "Encrypting file b.txt ...",
                                         "Encrypting file c.txt ..."}));
  // The run ends back in the start directory, with details filled and no directory run left in
  // Activity.
  EXPECT_EQ(program.lists.ShownDir(), Q(dir.path()));
  EXPECT_EQ(port.messages[0].text, "Recurse subdirectories?");
  EXPECT_TRUE(Has("a/deep/d.txt.cry"));
  EXPECT_FALSE(program.state.Has(paDirectoryRun));
  EXPECT_TRUE(program.state.DetailsFilled);

  // Decrypt All, stopped while the walk moves on after directory "a".
  port.messages.clear();
  port.messageAnswers = {mrYes};
  // Stop is pressed on a search status once a/a.txt is plain again; the checks below expect the
  // start directory, a and a/deep decrypted and B and c still encrypted.
  port.onStatus = [&](const QString& text) {
    if (text == "Processing search for files..." && Has("a/a.txt")) {
      program.runner.StopProcess_ButtonClick();  // no file runs: no question
    }
  };
  program.runner.DoForAll(true);
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{"Recurse subdirectories?"});
  EXPECT_TRUE(Has("top.txt"));
  EXPECT_TRUE(Has("a/a.txt"));
  EXPECT_TRUE(Has("a/deep/d.txt"));
  EXPECT_TRUE(Has("B/b.txt.cry"));
  EXPECT_TRUE(Has("c/c.txt.cry"));
  EXPECT_FALSE(program.state.StopRequested);
  EXPECT_EQ(program.lists.ShownDir(), Q(dir.path()));
}

TEST_F(Operations, DeleteAllAndCancelAll) {
  const QStringList names{"k1", "k2", "k3", "k4", "k5"};
  for (const QString& n : names) Write(n, "x");
  program.lists.ReadFLists();
  Select(ListKind::Source, names);
  // Skip leaves k1, and Cancel All at k2 ends the deletion: two questions, five files left.
  port.deleteAnswers = {DeleteChoice::Skip, DeleteChoice::CancelAll};
  program.deleter.FileDel(ListKind::Source);
  EXPECT_EQ(dir.Entries().size(), 5u);
  EXPECT_EQ(port.deleteQuestions, (std::vector<QString>{Path("k1"), Path("k2")}));

  port.deleteQuestions.clear();
  Select(ListKind::Source, names);
  // Delete takes k1 and Delete All at k2 takes it and the rest without asking again: two
  // questions, no files left.
  port.deleteAnswers = {DeleteChoice::Delete, DeleteChoice::DeleteAll};
  program.deleter.FileDel(ListKind::Source);
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_EQ(port.deleteQuestions.size(), 2u);
  EXPECT_TRUE(Captions(ListKind::Source).isEmpty());
  EXPECT_FALSE(program.state.Busy());
}

TEST_F(Operations, DeletingALinkRemovesOnlyTheLinkAndCryptedFilesKeepTheirExtension) {
  Write("t.txt", "target");
  ASSERT_EQ(symlink("t.txt", P("l.txt").c_str()), 0);
  Write("e.cry", "encrypted");
  program.lists.ReadFLists();
  Select(ListKind::Source, {"l.txt"});
  port.deleteAnswers = {DeleteChoice::Delete};
  // Only the link is removed; its target keeps its content.
  program.deleter.FileDel(ListKind::Source);
  EXPECT_FALSE(Has("l.txt"));
  EXPECT_EQ(Read("t.txt"), "target");

  Select(ListKind::Crypted, {"e"});
  port.deleteAnswers = {DeleteChoice::Delete};
  program.deleter.FileDel(ListKind::Crypted);
  // The question names the file on disk, "e.cry", though the list caption is "e".
  EXPECT_EQ(port.deleteQuestions.back(), Path("e.cry"));
  EXPECT_FALSE(Has("e.cry"));
}

TEST(ProgressDisplay, StatusSwingsInWithTwentySixWrites) {
  test::FakeUserPort port;
  TKV_PrgState state;
  ProgressDisplay progress(state, port);
  progress.UpdateStatus("Idle.");
  // 25 indented writes whose indent falls to 0 and rises again to shrinking peaks 4, 3, 2, 1, then
  // one write of the plain text: 26 in all.
  const int indents[] = {4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 1, 0, 1, 0};
  ASSERT_EQ(port.statusTexts.size(), 26u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(port.statusTexts[i], QString(indents[i], ' ') + "Idle.");
  EXPECT_EQ(port.statusTexts[25], "Idle.");
  port.statusTexts.clear();
  // Empty text swings too, starting from four spaces and ending empty.
  progress.UpdateStatus("");
  EXPECT_EQ(port.statusTexts.front(), "    ");
  EXPECT_EQ(port.statusTexts.back(), "");
}

// The locale that numbers are written in, for one test.
class ScopedLocale {
 public:
  // saved_ is built before this body runs, so it holds the default locale being replaced.
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

// A locale that writes numbers without grouping.
QLocale PlainNumbers() {
  // The C locale with group separators off, so numbers print as bare digits.
  QLocale plain = QLocale::c();
  plain.setNumberOptions(QLocale::OmitGroupSeparator);
  return plain;
}

TEST(ProgressDisplay, BarsEveryTickStatisticsOnceASecondOfTicks) {
  const ScopedLocale plain(PlainNumbers());
  test::FakeUserPort port;
  TKV_PrgState state;
  ProgressDisplay progress(state, port);
  state.Add(paDecrypting);
  // The figures below show 8-byte blocks: 5000 done are 40000 bytes, and the 80000-byte total is
  // 78 KBytes after dividing by 1024.
  BlocksTotal = 10000;
  BlocksDone = 5000;
  progress.StartProgressTimer();
  progress.Process_Timer.stop();  // ticks are driven by hand
  // 18 ticks move the bars but write no statistics.
  for (int tick = 1; tick <= 18; ++tick) progress.Process_TimerTimer();
  EXPECT_EQ(port.statPanelWrites, 0);
  EXPECT_EQ(port.progressBars, std::make_pair(50, 50));
  progress.Process_TimerTimer();  // the 19th: tag 19 -> 20
  // Tag 20 at 50 ms per tick is one second; half the blocks done in that second leaves 1 s
  // remaining of 2 s estimated, and 40000 / 1024 shows as 39 KBytes.
  EXPECT_EQ(port.statPanels[StatPanel::Elapsed], "Elapsed: 00m:01s");
  EXPECT_EQ(port.statPanels[StatPanel::Remaining], "Remaining: 00m:01s");
  EXPECT_EQ(port.statPanels[StatPanel::Estimated], "Estimated: 00m:02s");
  EXPECT_EQ(port.statPanels[StatPanel::Throughput], "Throughout: 40000 bytes per second");
  EXPECT_EQ(port.statPanels[StatPanel::Done], "Done: 39 KBytes");
  EXPECT_EQ(port.statPanels[StatPanel::Size], "Size: 78 Kbytes");
  const int writes = port.statPanelWrites;
  // The statistics come again only after another 20 ticks: 19 more write nothing, the 20th writes.
  for (int tick = 0; tick < 19; ++tick) progress.Process_TimerTimer();
  EXPECT_EQ(port.statPanelWrites, writes);
  progress.Process_TimerTimer();
  EXPECT_GT(port.statPanelWrites, writes);

  // While decrypting, 2500 of 10000 gives (25, 75); encrypting the same gives (75, 25), so the
  // pair's order follows the direction.
  BlocksDone = 2500;  // decrypting: the plain side fills
  progress.Process_TimerTimer();
  EXPECT_EQ(port.progressBars, std::make_pair(25, 75));
  state.Remove(paDecrypting);
  state.Add(paEncrypting);
  progress.Process_TimerTimer();
  EXPECT_EQ(port.progressBars, std::make_pair(75, 25));
  // Large files and long runs need 64-bit intermediates.
  BlocksTotal = 268435455;
  BlocksDone = 268435000;
  progress.Process_TimerTimer();
  EXPECT_EQ(port.progressBars, std::make_pair(1, 99));
  // Minutes are not carried into hours: 4000 s is 66m:40s and 360000 s is 6000m:00s.
  EXPECT_EQ(ProgressDisplay::FormatTime(75), "01m:15s");
  EXPECT_EQ(ProgressDisplay::FormatTime(4000), "66m:40s");
  EXPECT_EQ(ProgressDisplay::FormatTime(6000 * 60), "6000m:00s");
}

TEST(ProgressDisplay, TheLastFiguresOfAFileAreShownWithTheLocalesDigitGrouping) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  test::FakeUserPort port;
  TKV_PrgState state;
  ProgressDisplay progress(state, port);
  state.Add(paEncrypting);
  BlocksTotal = 1 << 20;  // 8 MiB
  BlocksDone = 0;
  progress.StartProgressTimer();
  progress.Process_Timer.stop();  // ticks are driven by hand
  for (int tick = 0; tick < 25; ++tick) {
    // Each tick adds 1/30 of the file, so after 25 ticks it is not finished; the 19th call,
    // bringing Tag to 20, writes the figures at 1048576 × 19 / 30 = 664098 blocks, 5,312,784
    // bytes, shown as 5,188 KBytes.
    BlocksDone = BlocksTotal * (tick + 1) / 30;
    progress.Process_TimerTimer();
  }
  EXPECT_EQ(port.statPanels[StatPanel::Done], "Done: 5,188 KBytes");  // at 20 ticks
  // The file ends between two whole seconds of ticks: its end still shows.
  BlocksDone = BlocksTotal;
  // StopProgressTimer writes the final figures although no 20-tick boundary was reached.
  progress.StopProgressTimer();
  EXPECT_EQ(port.statPanels[StatPanel::Done], "Done: 8,192 KBytes");
  EXPECT_EQ(port.statPanels[StatPanel::Size], "Size: 8,192 Kbytes");
  EXPECT_EQ(port.statPanels[StatPanel::Remaining], "Remaining: 00m:00s");
  // 1.3 s shows as 00m:01s; the throughput below is 8,388,608 bytes / 1.3 s = 6,452,775 with the
  // fraction dropped.
  EXPECT_EQ(port.statPanels[StatPanel::Elapsed], "Elapsed: 00m:01s");
  // 26 ticks of 50 ms: 8 MiB in 1.3 seconds.
  EXPECT_EQ(port.statPanels[StatPanel::Throughput], "Throughout: 6,452,775 bytes per second");
}

// Lets the message loop run for a while, as a modal question does.
void RunEventsFor(int ms) {
  // Runs events in slices of at most 10 ms until ms have passed, so timers fire as they would
  // under a modal dialog's loop.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class StopQuestion : public test::ProgramFixture {};

TEST_F(StopQuestion, TheFilesClockStandsStillWhileTheQuestionIsOpen) {
  program.state.Add(paEncrypting);
  BlocksTotal = 1000;
  BlocksDone = 10;
  program.progress.StartProgressTimer();
  // The real timer runs for 200 ms, so Tag should have advanced by now.
  RunEventsFor(200);
  const int before = program.progress.Tag;
  ASSERT_GT(before, 1) << "the timer did not tick";
  int during = -1;
  // Called while the question is shown; the loop runs 300 ms inside it, and Tag is read before the
  // answer returns.
  port.onMessage = [&](const QString&) {
    RunEventsFor(300);
    during = program.progress.Tag;
  };
  port.messageAnswers = {mrCancel};
  program.runner.StopProcess_ButtonClick();
  EXPECT_EQ(port.messages.back().text, "Do you really want to cancel the process?");
  // Tag did not move while the question was open.
  EXPECT_EQ(during, before);
  EXPECT_FALSE(program.state.StopRequested);
  // Answered "Cancel": the file goes on, and so does its clock.
  RunEventsFor(200);
  EXPECT_GT(program.progress.Tag, before);
  // Stops the timer and clears the activity the test added.
  program.progress.StopProgressTimer();
  program.state.Remove(paEncrypting);
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

TEST(WorkingSet, PathsAndTheSelectionInListOrder) {
  // The root's slash is not doubled and an empty directory gives the bare name; for a file in the
  // root DirectoryPart keeps "/".
  EXPECT_EQ(MakePath("/", "a.txt"), "/a.txt");
  EXPECT_EQ(MakePath("/data", "a.txt"), "/data/a.txt");
  EXPECT_EQ(MakePath("", "a.txt"), "a.txt");
  EXPECT_EQ(DirectoryPart("/data/a.txt"), "/data");
  EXPECT_EQ(DirectoryPart("/a.txt"), "/");
  EXPECT_EQ(NamePart("/data/a.txt"), "a.txt");
}

class WorkingSetSelection : public test::ProgramFixture {};

TEST_F(WorkingSetSelection, CollectsInListOrderOrNothing) {
  for (const char* n : {"s1", "s2", "s3"}) Write(n, n);
  program.lists.ReadFLists();
  TKV_DirCryptor set;
  // A stale name that must be cleared when nothing is selected.
  set.SelectedNames = {"stale"};
  FileListModel& list = program.lists.Source;
  // The names belong to the shown directory, wherever the process's current
  // directory has gone meanwhile.
  const QString shown = program.lists.ShownDir();
  // The current directory moves away; CollectSelection uses the shown directory passed in, not the
  // current one.
  ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
  CollectSelection(set, list, list.Selection(), program.lists.ShownDir());
  // No selection clears SelectedNames and still sets WorkDir.
  EXPECT_TRUE(set.SelectedNames.isEmpty());
  EXPECT_EQ(set.WorkDir, shown);
  QDir::setCurrent(shown);
  Select(ListKind::Source, {"s3", "s1"});  // selected in the other order
  CollectSelection(set, list, list.Selection(), program.lists.ShownDir());
  // In list order s1, s3, not the order they were selected in.
  EXPECT_EQ(set.SelectedNames, (QStringList{"s1", "s3"}));
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

class RunGuard : public test::ProgramFixture {};

// Between the files of a run nothing is in Activity, but the message loop
// runs while the password database is read: a command arriving then must not
// start a second run over the first one's working set.
TEST_F(RunGuard, CommandsArrivingBetweenFilesAreTurnedAway) {
  for (const char* n : {"g1", "g2"}) Write(n, n);
  program.lists.ReadFLists();
  program.master.Store = true;
  program.state.SavePwdForList = false;
  port.masterPrompts.push_back(Submit(Entry("master-1", "master-1")));
  int nested = 0;
  // The table's pump runs while the database is used; each call tries all three commands while the
  // first run is between files.
  program.table.SetPump([&] {
    ++nested;
    program.runner.EncrFileList();
    program.runner.DoForAll(false);
    program.deleter.FileDel(ListKind::Source);
  });
  Select(ListKind::Source, {"g1", "g2"});
  // save=true puts the password into the database, so the table is used during the run and the
  // pump fires.
  port.filePrompts.push_back(Submit(Entry("pass-123", "pass-123", true, /*save=*/true)));
  program.runner.EncrFileList();
  EXPECT_GT(nested, 0);
  // The nested commands open no prompt of their own.
  EXPECT_EQ(PromptsShown(), 1);
  EXPECT_TRUE(Has("g1.cry") && Has("g2.cry"));
  EXPECT_EQ(port.messages.size(), 0u);
  EXPECT_FALSE(program.state.Busy());
}

}  // namespace
}  // namespace lockmere
