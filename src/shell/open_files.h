// Encrypted files opened or printed in the application the desktop associates
// with their plain type: decrypted, handed over, and encrypted again once the
// application has ended and the file has been left alone. Up to 20 files are
// out at once. After that, the name is watched while the program runs: a
// plain file saved there again is encrypted again.
#pragma once

#include <QTimer>
#include <functional>
#include <vector>

#include "platform/app_launcher.h"
#include "platform/quiet_watch.h"
#include "processing/batch_runner.h"

namespace lockmere {

// Something the front ends tell the person about files that are out.
struct OpenFileNotice {
  enum Kind {
    HandedToRunning,  // handed to a running instance, followed until it ends
    HandedToUnknown,  // handed on to an instance that cannot be found
    SavedAgain,       // a plain file appeared again and was encrypted again
    BackupLeft,       // an editor's plain backup remains beside the file
  };
  Kind kind;
  QString path;  // the plain file (for BackupLeft: the backup)
  QString app;
  QString text;
};

// A file that is out, as the front ends show it.
struct OutFile {
  QString path;
  QString app;
  QString state;  // in words
  bool handedOver = false;
};

class OpenFiles {
 public:
  OpenFiles(RunContext context, BatchRunner& runner, AppLauncher& launcher);

  // Hands a file to its application; null when none could be started.
  std::unique_ptr<AppProcess> OpenAssociatedApp(const QString& path, const QString& dir,
                                                const QString& verb);
  // Decrypts and hands over: the selection of the Crypted list (empty path),
  // or one file already decrypted from the command line (path in list form).
  void ProcessDecrCmd(const QString& verb, const QString& path = QString());
  // Hands the selected plain files to their applications, without tracking.
  void ProcessCmd(const QString& verb);
  // Records a handed-over file; false when the table is full.
  bool CreateFileObject(const QString& path, std::unique_ptr<AppProcess> process,
                        DecryptedWith with, const QString& verb = QStringLiteral("open"));
  // The poll: encrypts again the files whose applications have ended and
  // that have been left alone, and the plain files saved again at a name
  // already encrypted again.
  void NotifyOpenFiles();
  // The program must end (a termination signal): encrypts the files that are
  // out now, whether their applications still run or not, for at most
  // `withinMs`; those it could not finish stay out.
  void EncryptAllNow(int withinMs);
  // Full paths of the files that are out.
  QStringList NamesOut() const;
  // The close check: may the program close now?
  bool FormCloseQuery();

  int Count() const { return c_.state.OpenFiles.Count; }

  // The files that are out, in table order.
  std::vector<OutFile> FilesOut() const;
  // The person asks for a file that is out to be encrypted without waiting
  // for its application: it is encrypted once it has not changed for
  // kQuietMs. False when the file is not out.
  bool EncryptNow(const QString& path);
  // Plain copies an editor left beside files encrypted again (backups).
  const QStringList& SideCopies() const { return sideCopies_; }
  // Wipes one of them; false when that failed.
  bool WipeSideCopy(const QString& path);

  // Called with each notice, for the front end to show.
  std::function<void(const OpenFileNotice&)> onNotice;
  // Milliseconds of a monotonic clock; tests set their own.
  std::function<qint64()> Clock;

  QTimer NotifyOpenFiles_Timer;

  // An application that ends this soon after its start most likely handed the
  // document to an instance that was already running.
  static constexpr qint64 kHandOverMs = 2000;
  // A file is encrypted again once it has been the same version, closed by
  // every process and without a lock file, for this long without a break.
  static constexpr qint64 kQuietMs = 2000;

 private:
  // A name encrypted again, watched for a plain file saved there later.
  struct Watched {
    QString path;
    FileSignature encrypted;  // the ".cry" file written
    SecureBytes Password;
    int Method = 0;
    QString app;
    qint64 decryptedAtMs = 0;
    QuietWatch quiet;
    // A plain version at the name that was encrypted but could not be
    // removed: it is not saved anew.
    FileSignature ignore;
  };

  // Encrypts a file again under the password and method it was decrypted with.
  bool EncryptAgain(const QString& name, const DecryptedWith& with, bool replace = false);
  // The hand-over check and the waiting rules; true when the slot's file may
  // be encrypted now.
  bool ReadyForEncryption(OpenFileInfoR& slot);
  void NoteHandOver(OpenFileInfoR& slot);
  // Runs an encryption of the poll with the working set of its own.
  bool EncryptInPoll(const QString& path, const DecryptedWith& with, bool replace);
  // After a file is encrypted again: side copies, then the watch.
  void AfterEncrypted(const QString& path, const DecryptedWith& with, const QString& app,
                      qint64 decryptedAtMs, const FileSignature& encryptedVersion);
  void PollWatched();
  void Notify(OpenFileNotice::Kind kind, const QString& path, const QString& app,
              const QString& text);
  void UpdateTimer();
  // Encrypts the file of a slot again and frees the slot; false (the slot
  // kept) when the encryption was stopped.
  bool EncryptSlot(OpenFileInfoR& slot);
  // Says that a file handed out is still plain (its encryption failed or was
  // refused) and counts it as not done.
  void ReportLeftPlain(const QString& full);

  RunContext c_;
  BatchRunner& runner_;
  AppLauncher& launcher_;
  std::vector<Watched> watched_;
  QStringList sideCopies_;
};

}  // namespace lockmere
