// Encrypted files opened in their applications and encrypted again when the
// applications end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <functional>

#include "support/program_fixture.h"

namespace lockmere {
namespace {

using test::Entry;
using test::Submit;

// Fixture that swaps the open-file tracker's clock for the test's own counter and collects its
// notices, so tests step time in 200 ms polls without waiting.
class OpenFilesTest : public test::ProgramFixture {
 protected:
  OpenFilesTest() {
    // The tracker reads time only through Clock, so advancing `now` is what lets the quiet periods
    // pass.
    program.openFiles.Clock = [this] { return now; };
    program.openFiles.onNotice = [this](const OpenFileNotice& n) { notices.push_back(n); };
  }
  // Polls as the timer does, over ms of the test's clock; `before` runs
  // before each poll.
  void PollFor(qint64 ms, const std::function<void()>& before = {}) {
    // Each step runs `before`, polls once and advances the clock 200 ms; t includes ms, so
    // PollFor(2000) polls eleven times and moves the clock 2200 ms.
    for (qint64 t = 0; t <= ms; t += 200, now += 200) {
      if (before) before();
      program.openFiles.NotifyOpenFiles();
    }
  }
  void Age(const QString& name, int seconds) {
    // Sets access and modification times `seconds` in the past; a negative value puts them in the
    // future.
    const time_t old = time(nullptr) - seconds;
    struct utimbuf times {
      old, old
    };
    ASSERT_EQ(utime(P(name).c_str(), &times), 0);
  }
  // Arbitrary start for the test clock; only differences between polls matter.
  qint64 now = 100000;
  std::vector<OpenFileNotice> notices;

  // Leaves only name.cry, holding "text of <name>" under IDEA and pw.
  void MakeEncrypted(const char* name, const std::string& pw) {
    Write(name, std::string("text of ") + name);
    TKV_Pwd engine;
    engine.SetClearPassword(pw.data(), pw.size());
    ASSERT_EQ(engine.EncryptFile(P(name), Idea), crOk);
    std::remove(P(name).c_str());
  }
  // "Open" from the Crypted list's menu.
  void OpenFromList(const QString& caption, const std::string& pw) {
    // Re-reads the lists so the new .cry file can be selected before "open" runs on the selection.
    program.lists.ReadFLists();
    Select(ListKind::Crypted, {caption});
    port.filePrompts.push_back(Submit(Entry(pw)));
    program.openFiles.ProcessDecrCmd("open");
  }
};

TEST_F(OpenFilesTest, EndedApplicationsFileIsEncryptedAgainUnderItsOwnPassword) {
  MakeEncrypted("a.txt", "password-A");
  MakeEncrypted("b.txt", "password-B");
  // Opening B last makes password-B the current one, which the checks on A's file rely on.
  OpenFromList("a.txt", "password-A");
  OpenFromList("b.txt", "password-B");
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(program.openFiles.Count(), 2);
  EXPECT_TRUE(program.openFiles.NotifyOpenFiles_Timer.isActive());
  EXPECT_TRUE(Has("a.txt"));
  EXPECT_FALSE(Has("a.txt.cry"));

  PollFor(3000);  // both still running
  EXPECT_EQ(program.openFiles.Count(), 2);

  // The current password is B's now; A's file still goes back under A, once
  // it has been left alone for a while.
  launcher.launches[0].process->running = false;
  // The ended process's file stays plain through these polls; the next 200 ms poll, two seconds
  // after the first quiet poll, encrypts it.
  PollFor(1800);
  EXPECT_TRUE(Has("a.txt"));
  PollFor(200);
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_FALSE(Has("a.txt"));
  EXPECT_EQ(DecryptCopy("a.txt.cry", "password-A"), "text of a.txt");

  launcher.launches[1].process->running = false;
  PollFor(2000);
  EXPECT_EQ(DecryptCopy("b.txt.cry", "password-B"), "text of b.txt");
  EXPECT_EQ(program.openFiles.Count(), 0);
  EXPECT_TRUE(port.messages.empty());
  // Only the two open prompts appeared: each file goes back under the password it was decrypted
  // with, unasked.
  EXPECT_EQ(PromptsShown(), 2);  // no prompt for the encryption again
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(program.openFiles.NamesOut().isEmpty());
  EXPECT_EQ(program.state.Incomplete, 0);
}

TEST_F(OpenFilesTest, TheTimerEncryptsOnceTheFileIsLeftAlone) {
  // With the wall clock and the real timer, the loop below waits up to eight seconds for the file
  // to be encrypted on its own.
  program.openFiles.Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  MakeEncrypted("t.txt", "password-T");
  OpenFromList("t.txt", "password-T");
  launcher.launches[0].process->running = false;
  QElapsedTimer waited;
  waited.start();
  while (Has("t.txt") && waited.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_FALSE(Has("t.txt"));
  EXPECT_TRUE(Has("t.txt.cry"));
}

TEST_F(OpenFilesTest, PollKeepsAwayFromOtherOperationsAndPrompts) {
  MakeEncrypted("p.txt", "password-P");
  OpenFromList("p.txt", "password-P");
  launcher.launches[0].process->running = false;
  // While a prompt is up, and then while a delete runs, polls leave the file alone though its
  // process has ended.
  program.state.InPrompt = true;
  PollFor(3000);
  program.state.InPrompt = false;
  program.state.Add(paDeleting);
  PollFor(3000);
  program.state.Remove(paDeleting);
  EXPECT_TRUE(Has("p.txt"));
  // Once both are cleared one poll is enough, as the file has long been quiet.
  program.openFiles.NotifyOpenFiles();
  EXPECT_FALSE(Has("p.txt"));
}

TEST_F(OpenFilesTest, AStoppedEncryptionIsTriedAgainNotForgotten) {
  // 30000 bytes make the encryption long enough to call the pump mid-work.
  Write("s.txt", std::string(30000, 's'));
  TKV_Pwd engine;
  engine.SetClearPassword("password-S", 10);
  ASSERT_EQ(engine.EncryptFile(P("s.txt"), Idea), crOk);
  std::remove(P("s.txt").c_str());
  OpenFromList("s.txt", "password-S");
  launcher.launches[0].process->running = false;
  program.state.StopRequested = true;  // left over from before: not for this file
  bool stopOnce = true;
  // The pump requests a stop only on its first call, so the stop lands during this file's
  // encryption and the retry on the next tick runs to the end.
  program.pwd.SetPump([&] {
    if (stopOnce) program.state.StopRequested = true;
    stopOnce = false;
  });
  PollFor(2000);  // stopped in the middle
  EXPECT_TRUE(Has("s.txt"));
  EXPECT_EQ(program.openFiles.Count(), 1);
  // The stopped file stays plain and tracked, and the abort is reported once.
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{"You have aborted processing s.txt."});
  program.openFiles.NotifyOpenFiles();  // the next tick
  EXPECT_FALSE(Has("s.txt"));
  EXPECT_EQ(program.openFiles.Count(), 0);
  EXPECT_EQ(DecryptCopy("s.txt.cry", "password-S"), std::string(30000, 's'));
}

TEST_F(OpenFilesTest, TwentyFilesAtMost) {
  // Fills every slot directly with fake processes; the check shows kOpenFileSlots is 20.
  for (int i = 0; i < kOpenFileSlots; ++i) {
    program.openFiles.CreateFileObject(
        Path(QString("o%1").arg(i)),
        std::make_unique<test::FakeProcess>(std::make_shared<test::FakeProcessState>()),
        DecryptedWith{});
  }
  EXPECT_EQ(program.openFiles.Count(), 20);
  MakeEncrypted("full.txt", "password-F");
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"full.txt"});
  // With every slot taken, "open" from the list stops before asking for a password.
  program.openFiles.ProcessDecrCmd("open");  // nothing at all, not even a prompt
  EXPECT_TRUE(Has("full.txt.cry"));
  EXPECT_EQ(PromptsShown(), 0);

  program.pwd.OnePerSession = true;
  program.policy.HandOverPass("password-F");
  // The password is already handed over, so the file is decrypted; with no free slot it is
  // encrypted again at once, counted as succeeded, with Incomplete raised and a "No more than 20
  // files" message.
  const auto o = program.commandLine.ProcessParameters({"/open", Path("full.txt.cry")});
  // Decrypted, but not opened: it goes back under its password at once, and
  // the run says so and counts as not done.
  EXPECT_FALSE(Has("full.txt"));
  EXPECT_EQ(DecryptCopy("full.txt.cry", "password-F"), "text of full.txt");
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_EQ(o.succeeded, 1);
  EXPECT_GT(program.state.Incomplete, 0);
  EXPECT_TRUE(port.MessageTexts().back().startsWith("No more than 20 files"));
}

TEST_F(OpenFilesTest, FailedHandOverEncryptsAgainAtOnce) {
  MakeEncrypted("f.txt", "password-F");
  // A failed launch leaves nothing plain: the file is encrypted again at once and one message
  // names it.
  launcher.fail = true;
  OpenFromList("f.txt", "password-F");
  EXPECT_FALSE(Has("f.txt"));
  EXPECT_EQ(DecryptCopy("f.txt.cry", "password-F"), "text of f.txt");
  EXPECT_EQ(port.MessageTexts(),
            std::vector<QString>{"Unable to shell the respective application for the file " +
                                 Path("f.txt") + " ."});
  EXPECT_EQ(program.openFiles.Count(), 0);
}

TEST_F(OpenFilesTest, CloseCheck) {
  // With nothing open the window may close; a running encryption refuses the close without a
  // message.
  EXPECT_TRUE(program.openFiles.FormCloseQuery());
  program.state.Add(paEncrypting);
  EXPECT_FALSE(program.openFiles.FormCloseQuery());
  EXPECT_TRUE(port.messages.empty());
  program.state.Remove(paEncrypting);

  MakeEncrypted("c.txt", "password-C");
  OpenFromList("c.txt", "password-C");
  // The first close attempt gets Cancel, keeping the window and the open file; the second gets OK,
  // which lets the program close without re-encrypting.
  port.messageAnswers = {mrCancel, mrOk};
  EXPECT_FALSE(program.openFiles.FormCloseQuery());
  EXPECT_EQ(program.openFiles.Count(), 1);
  EXPECT_TRUE(program.openFiles.FormCloseQuery());
  EXPECT_EQ(port.messages[0].text,
            "Some crypted files have been decrypted  and opened in their associated applications. "
            "If you press 'OK' then program will exit without re-encrypting the opened files. "
            "Press 'Cancel' button to ensure that all such files are closed. Terminate respective "
            "applications.");
  EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK | mbCancel});
  EXPECT_EQ(port.messages[0].type, MessageType::Information);
}

// The ways a file may still be in use; each keeps it plain until it has been
// left alone for two seconds without a break.
TEST_F(OpenFilesTest, AFileIsEncryptedOnlyAfterTwoQuietSeconds) {
  struct Case {
    const char* what;
    std::function<void()> during, end;  // during: before each poll
  };
  // held is the descriptor of the "open in a process" case, -1 while none is held; saves numbers
  // the versions the save case writes.
  int held = -1;
  int saves = 0;
  const std::vector<Case> cases = {
      {"office lock file", [this] { Write(".~lock.q.txt#", "lock"); },
       [this] { std::remove(P(".~lock.q.txt#").c_str()); }},
      {"vi swap file", [this] { Write(".q.txt.swp", "swap"); },
       [this] { std::remove(P(".q.txt.swp").c_str()); }},
      {"Emacs lock link", [this] { symlink("user@host.1", P(".#q.txt").c_str()); },
       [this] { std::remove(P(".#q.txt").c_str()); }},
      {"open in a process",
       [this, &held] {
         // Opened only on the first poll, so later polls open no further descriptors.
         if (held < 0) held = open(P("q.txt").c_str(), O_RDONLY);
       },
       [&held] {
         close(held);
         held = -1;
       }},
      {"being saved (new versions renamed over it)",
       [this, &saves] {
         // A new version renamed over q.txt at every poll, as an editor's save does.
         Write("q.txt.new", "version " + std::to_string(++saves));
         ASSERT_EQ(rename(P("q.txt.new").c_str(), P("q.txt").c_str()), 0);
       },
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    launcher.launches.clear();
    MakeEncrypted("q.txt", "password-Q");
    OpenFromList("q.txt", "password-Q");
    ASSERT_EQ(launcher.launches.size(), 1u);
    launcher.launches[0].process->running = false;  // ran for a minute, then ended
    // One second of polls after the end, then three seconds of disturbance: the file must still be
    // plain.
    PollFor(1000);
    PollFor(3000, c.during);
    EXPECT_TRUE(Has("q.txt"));
    // The last content written is what must come out after encryption, which matters for the save
    // case.
    const std::string last = Read("q.txt");
    c.end();
    // Steps the clock back one poll so the quiet period counts from the last poll that saw the
    // disturbance.
    now -= 200;  // the last poll saw the disturbance
    PollFor(1800);
    EXPECT_TRUE(Has("q.txt"));  // two seconds from the last disturbance
    PollFor(200);
    EXPECT_FALSE(Has("q.txt"));
    EXPECT_EQ(program.openFiles.Count(), 0);
    EXPECT_EQ(DecryptCopy("q.txt.cry", "password-Q"), last);
    // Removes the .cry so the next case starts afresh from MakeEncrypted.
    std::remove(P("q.txt.cry").c_str());
  }
}

TEST_F(OpenFilesTest, HandedToARunningInstanceWaitsForItToEnd) {
  MakeEncrypted("h.txt", "password-H");
  OpenFromList("h.txt", "password-H");
  // A name and a separate instance state stand for an application that passed the document to an
  // already running copy of itself.
  auto& process = *launcher.launches[0].process;
  process.name = "Editor";
  process.instance = std::make_shared<test::FakeProcessState>();
  process.running = false;
  // Ending after 300 ms with an instance set yields one HandedToRunning notice naming Editor.
  process.lifetimeMs = 300;  // ended at once: the document went to the instance
  program.openFiles.NotifyOpenFiles();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, OpenFileNotice::HandedToRunning);
  EXPECT_EQ(notices[0].text, Path("h.txt") +
                                 " was handed to a running Editor and will be encrypted again "
                                 "when Editor ends.");
  // Closed, unchanged and old: still the instance may show it and save it.
  Age("h.txt", 60);
  PollFor(12000);
  EXPECT_TRUE(Has("h.txt"));
  const std::vector<OutFile> out = program.openFiles.FilesOut();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].app, "Editor");
  EXPECT_TRUE(out[0].handedOver);
  EXPECT_EQ(out[0].state, "open in the running Editor until it ends");

  // The edit made while the instance runs is kept; once the instance ends, two quiet seconds later
  // the edited text is encrypted, with no second notice.
  Write("h.txt", "edited after twelve seconds");
  PollFor(4000);
  process.instance->running = false;
  PollFor(1800);
  EXPECT_TRUE(Has("h.txt"));
  PollFor(400);
  EXPECT_FALSE(Has("h.txt"));
  EXPECT_EQ(DecryptCopy("h.txt.cry", "password-H"), "edited after twelve seconds");
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(OpenFilesTest, PassedOnWithoutAnInstanceWaitsForEncryptNow) {
  MakeEncrypted("u.txt", "password-U");
  OpenFromList("u.txt", "password-U");
  auto& process = *launcher.launches[0].process;
  process.running = false;
  // A 50 ms lifetime with no instance gives a HandedToUnknown notice, and the file waits, listed
  // in NamesOut, through thirty seconds of polls.
  process.lifetimeMs = 50;  // and no earlier instance can be found
  Age("u.txt", 60);
  PollFor(30000);
  EXPECT_TRUE(Has("u.txt"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, OpenFileNotice::HandedToUnknown);
  EXPECT_EQ(program.openFiles.NamesOut(), QStringList{Path("u.txt")});

  // EncryptNow returns false for a path the tracker does not hold.
  EXPECT_FALSE(program.openFiles.EncryptNow(Path("other.txt")));
  // Asked for now, a file that some process keeps open goes all the same,
  // once it has stopped changing.
  const int held = open(P("u.txt").c_str(), O_RDONLY);
  EXPECT_TRUE(program.openFiles.EncryptNow(Path("u.txt")));
  PollFor(1800);
  EXPECT_TRUE(Has("u.txt"));
  PollFor(200);
  close(held);
  EXPECT_FALSE(Has("u.txt"));
  EXPECT_EQ(DecryptCopy("u.txt.cry", "password-U"), "text of u.txt");
}

TEST_F(OpenFilesTest, APrintedFileIsEncryptedAtTheNextPollAfterLpEnds) {
  MakeEncrypted("page.txt", "password-P");
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"page.txt"});
  port.filePrompts.push_back(Submit(Entry("password-P")));
  // The print verb is launched; its short-lived process is not taken as a hand-over, so one poll
  // encrypts the file again and no notice appears.
  program.openFiles.ProcessDecrCmd("print");
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].verb, "print");
  launcher.launches[0].process->running = false;
  launcher.launches[0].process->lifetimeMs = 80;  // lp ends once the job is queued
  program.openFiles.NotifyOpenFiles();
  EXPECT_FALSE(Has("page.txt"));
  EXPECT_EQ(DecryptCopy("page.txt.cry", "password-P"), "text of page.txt");
  EXPECT_TRUE(notices.empty());  // never waits for a running instance
}

TEST_F(OpenFilesTest, APlainFileSavedAgainAtTheNameIsEncryptedAgain) {
  MakeEncrypted("w.txt", "password-W");
  OpenFromList("w.txt", "password-W");
  launcher.launches[0].process->running = false;
  PollFor(2000);
  ASSERT_FALSE(Has("w.txt"));
  // After the encryption the timer keeps running to watch the name for a plain file saved again.
  EXPECT_TRUE(program.openFiles.NotifyOpenFiles_Timer.isActive());  // the name is watched

  // The editor saves after all, while another password is current.
  program.policy.HandOverPass("password-other");
  Write("w.txt", "saved after the encryption");
  PollFor(1800);
  EXPECT_TRUE(Has("w.txt"));
  PollFor(200);
  EXPECT_FALSE(Has("w.txt"));
  EXPECT_EQ(DecryptCopy("w.txt.cry", "password-W"), "saved after the encryption");
  // The existing .cry is replaced without a message, and one SavedAgain notice reports it.
  EXPECT_TRUE(port.messages.empty());  // the ".cry" is replaced without a question
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, OpenFileNotice::SavedAgain);
  EXPECT_EQ(notices[0].text,
            Path("w.txt") + " was saved again in plain text and has been encrypted again.");

  // Decrypted on purpose, the plain file is the person's: it stays.
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"w.txt"});
  port.filePrompts.push_back(Submit(Entry("password-W")));
  // Decrypting through the runner instead of "open" ends the watch: the plain file stays, no .cry
  // is made and the timer stops.
  program.runner.DecrFileList();
  ASSERT_TRUE(Has("w.txt"));
  PollFor(5000);
  EXPECT_TRUE(Has("w.txt"));
  EXPECT_FALSE(Has("w.txt.cry"));
  EXPECT_FALSE(program.openFiles.NotifyOpenFiles_Timer.isActive());
}

// A path whose two URI spellings differ (GLib escapes ';', Qt does not).
TEST_F(OpenFilesTest, ThumbnailsGoAndAnEditorBackupIsNamed) {
  // The cache variable points at a temp tree for the thumbnail checks and is restored at the end.
  test::TempDir cache;
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path()));
  const QString name = "my notes;1.txt";
  const QString dirUri = "file://" + QString::fromStdString(dir.path());
  // A thumbnail name is the hex MD5 of the file URI followed by ".png".
  auto thumb = [&](const QString& uri) {
    return QString::fromLatin1(
               QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           ".png";
  };
  // The two spellings give two hashes; thumbnails under both must go, while the one for other.txt
  // must stay.
  const QString glib = thumb(dirUri + "/my%20notes%3B1.txt");
  const QString qt = thumb(dirUri + "/my%20notes;1.txt");
  const QString other = thumb(dirUri + "/other.txt");
  const std::vector<std::string> thumbs = {
      cache.File("thumbnails/normal/") + glib.toStdString(),
      cache.File("thumbnails/large/") + qt.toStdString(),
      cache.File("thumbnails/xx-large/") + glib.toStdString(),
      cache.File("thumbnails/fail/gnome-thumbnail-factory/") + glib.toStdString()};
  const std::string kept = cache.File("thumbnails/normal/") + other.toStdString();
  for (const std::string& t : thumbs) {
    std::filesystem::create_directories(std::filesystem::path(t).parent_path());
    test::WriteBytes(t, {'p', 'n', 'g'});
  }
  test::WriteBytes(kept, {'p', 'n', 'g'});

  MakeEncrypted(name.toUtf8().constData(), "password-N");
  Write("older.txt~", "backup from before");
  // An hour-old backup of another file, which must not be named as a side copy.
  Age("older.txt~", 3600);
  OpenFromList(name, "password-N");
  Write(name + "~", "text of the editor's backup");
  // A negative age puts the backup's times after the decryption, so it is reported in SideCopies
  // with a BackupLeft notice.
  Age(name + "~", -2);  // written a moment after the decryption
  launcher.launches[0].process->running = false;
  PollFor(2000);
  ASSERT_FALSE(Has(name));

  for (const std::string& t : thumbs) EXPECT_FALSE(test::Exists(t)) << t;
  EXPECT_TRUE(test::Exists(kept));
  EXPECT_EQ(program.openFiles.SideCopies(), QStringList{Path(name + "~")});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, OpenFileNotice::BackupLeft);
  EXPECT_TRUE(notices[0].text.startsWith(Path(name + "~")));
  EXPECT_TRUE(program.openFiles.WipeSideCopy(Path(name + "~")));
  EXPECT_FALSE(Has(name + "~"));
  EXPECT_TRUE(program.openFiles.SideCopies().isEmpty());
  if (savedCache.isNull()) {
    qunsetenv("XDG_CACHE_HOME");
  } else {
    qputenv("XDG_CACHE_HOME", savedCache);
  }
}

// Decrypting over a plain file that was written after the ".cry" file: the
// question says so, and without an answer the edited file stays.
TEST_F(OpenFilesTest, ANewerPlainFileIsNeverSilentlyReplaced) {
  MakeEncrypted("n.txt", "password-N");
  // Ageing the .cry two minutes makes the freshly written plain file newer, which adds the warning
  // to the overwrite question.
  Age("n.txt.cry", 120);
  Write("n.txt", "edited since");
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"n.txt"});
  port.filePrompts.push_back(Submit(Entry("password-N")));
  port.messageAnswers = {mrCancel};
  program.runner.DecrFileList();
  EXPECT_EQ(Read("n.txt"), "edited since");
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text,
            "File " + Path("n.txt") +
                " already exist in the list of non encrypted files. Overwrite?\nThe existing "
                "file " +
                Path("n.txt") +
                " is newer than the encrypted file: overwriting it loses the changes made since.");

  // An older plain file gets the question as it always was.
  Age("n.txt", 3600);
  // Aged an hour, the plain file gets the question without the warning, and OK overwrites it with
  // the decrypted text.
  port.messages.clear();
  program.lists.ReadFLists();
  Select(ListKind::Crypted, {"n.txt"});
  port.filePrompts.push_back(Submit(Entry("password-N")));
  port.messageAnswers = {mrOk};
  program.runner.DecrFileList();
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, "File " + Path("n.txt") +
                                       " already exist in the list of non encrypted files. "
                                       "Overwrite?");
  EXPECT_EQ(Read("n.txt"), "text of n.txt");
}

// A real holder: the stand-in editor, kept open like an office suite, lets go
// of the file for a moment while it saves. The save is never cut, and the
// saved version is the one encrypted once the editor ends.
TEST_F(OpenFilesTest, ASaveWithABriefReleaseIsNeverCut) {
  program.openFiles.Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STANDIN_EDITOR_SOCKET", Path("editor.sock"));
  env.insert("STANDIN_EDITOR_LOG", Path("editor.log"));
  auto logHas = [&](const QString& line) {
    QFile log(Path("editor.log"));
    return log.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(log.readAll()).contains(line);
  };
  auto runFor = [](qint64 ms, const std::function<void()>& each) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
      if (each) each();
    }
  };
  auto editor = [&](const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(STANDIN_EDITOR, args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
  };

  MakeEncrypted("r.txt", "password-R");
  OpenFromList("r.txt", "password-R");
  QProcess instance;
  instance.setProcessEnvironment(env);
  instance.start(STANDIN_EDITOR, {"--serve", "--hold"});
  QElapsedTimer waited;
  waited.start();
  while (!logHas("serving") && waited.elapsed() < 20000) QThread::msleep(50);
  ASSERT_TRUE(editor({Path("r.txt")}));
  ASSERT_TRUE(logHas("opened " + Path("r.txt")));
  // Once the launched program is marked ended, only the serving instance still holds the file.
  launcher.launches[0].process->running = false;  // the started program has ended

  QProcess save;
  save.setProcessEnvironment(env);
  // The save lets go of the file briefly; cut records whether r.txt ever vanished during the save
  // or the 2.5 s after it.
  save.start(STANDIN_EDITOR, {"--save-released", Path("r.txt"), "saved with a release"});
  bool cut = false;
  runFor(400, [&] { cut = cut || !Has("r.txt"); });
  while (save.state() != QProcess::NotRunning) {
    runFor(20, [&] { cut = cut || !Has("r.txt"); });
  }
  runFor(2500, [&] { cut = cut || !Has("r.txt"); });  // held open again
  EXPECT_FALSE(cut);
  EXPECT_EQ(Read("r.txt"), "saved with a release");

  // Quitting the instance releases the file; the loop then waits up to eight seconds for the saved
  // version to be encrypted.
  ASSERT_TRUE(editor({"--quit"}));
  instance.waitForFinished(10000);
  waited.restart();
  while (Has("r.txt") && waited.elapsed() < 8000) runFor(50, {});
  EXPECT_FALSE(Has("r.txt"));
  EXPECT_EQ(DecryptCopy("r.txt.cry", "password-R"), "saved with a release");
}

}  // namespace
}  // namespace lockmere
