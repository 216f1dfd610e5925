// Encrypted files opened or printed in the application the desktop associates
// with their plain type: decrypted, handed over, and encrypted again once the
// application has ended. Up to 20 files are out at once.
#pragma once

#include <QTimer>

#include "platform/app_launcher.h"
#include "processing/batch_runner.h"

namespace lockmere {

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
                        DecryptedWith with);
  // The poll: encrypts again the files whose applications have ended.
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

  QTimer NotifyOpenFiles_Timer;

  // An application that ends this soon after its start most likely handed the
  // document to an instance that was already running.
  static constexpr qint64 kHandOverMs = 2000;
  // Such a file is encrypted again once no process has it open and it has not
  // been written for this long.
  static constexpr qint64 kQuietMs = 10000;

 private:
  // Encrypts a file again under the password and method it was decrypted with.
  void EncryptAgain(const QString& name, const DecryptedWith& with);
  bool ReadyForEncryption(OpenFileInfoR& slot);
  // Encrypts the file of a slot again and frees the slot; false (the slot
  // kept) when the encryption was stopped.
  bool EncryptSlot(OpenFileInfoR& slot);
  // Says that a file handed out is still plain (its encryption failed or was
  // refused) and counts it as not done.
  void ReportLeftPlain(const QString& full);

  RunContext c_;
  BatchRunner& runner_;
  AppLauncher& launcher_;
};

}  // namespace lockmere
