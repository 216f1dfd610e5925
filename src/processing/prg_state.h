// The program state record: what runs now and the flags the operations
// exchange. One instance, owned by the program; plain data without locks.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "engine/secure_memory.h"
#include "platform/app_launcher.h"
#include "platform/quiet_watch.h"

namespace lockmere {

// Elements of Activity, one bit each.
enum ActivityFlag : uint8_t {
  paEncrypting = 1u << 0,
  paDecrypting = 1u << 1,
  paDirectoryRun = 1u << 2,
  paDeleting = 1u << 3,
};

// A decrypted file handed to its application, to be encrypted again when the
// application has ended.
struct OpenFileInfoR {
  bool InUse = false;
  std::unique_ptr<AppProcess> Process;
  bool Running = false;
  QString FileName;  // full path of the decrypted plain file
  // The password (masked) and the method the file was decrypted with: it is
  // encrypted again under them, whatever password is current by then.
  SecureBytes Password;
  int Method = 0;
  // "open" or "print".
  QString Verb;
  // When the file was decrypted, in milliseconds since the epoch.
  qint64 DecryptedAtMs = 0;
  // The started process ended at once: the document went to an instance of
  // the application that was already running.
  bool HandOverChecked = false;
  bool HandedOver = false;
  // That instance, watched until it ends; null when it could not be found.
  std::unique_ptr<AppProcess> Instance;
  // The person asked for the file to be encrypted now.
  bool Released = false;
  // Whether the file has been left alone long enough to be encrypted.
  QuietWatch Quiet;
};

constexpr int kOpenFileSlots = 20;

struct OpFilesR {
  std::array<OpenFileInfoR, kOpenFileSlots> Files;
  int32_t Count = 0;
};

class TKV_PrgState {
 public:
  // Read by the file engine after every block and by the loops between files.
  bool StopRequested = false;
  OpFilesR OpenFiles;
  uint8_t Activity = 0;
  bool ListsPending = true;
  bool SavePwdForList = false;
  bool ListsRaised = false;
  bool TargetExisted = false;
  bool DetailsFilled = true;
  // A list run, a directory run or the command line waits in a password
  // prompt: the open-files poll keeps away meanwhile.
  bool InPrompt = false;
  // A list run is in progress. Between its files nothing is in Activity, yet
  // the message loop runs (database reads, the directory walk): a second run
  // started then would take over the working set of the first.
  bool ListRun = false;
  // Files that did not end where the person asked although nothing failed
  // in the engine: a source replaced while it was processed, a file left
  // plain after it was handed to an application. The terminal front end
  // exits non-zero when any were met.
  int Incomplete = 0;

  bool Busy() const { return Activity != 0 || ListRun; }
  bool Has(ActivityFlag f) const { return (Activity & f) != 0; }
  void Add(ActivityFlag f) { Activity = static_cast<uint8_t>(Activity | f); }
  void Remove(ActivityFlag f) { Activity = static_cast<uint8_t>(Activity & ~f); }
};

}  // namespace lockmere
