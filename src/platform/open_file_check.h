// Whether a file is still in use: helpers for deciding when a document handed
// to an application that was already running may be encrypted again.
#pragma once

#include <QString>

namespace lockmere {

// True when some process has the file open or mapped into its memory, under
// any name (hard links count). Looks through /proc/<pid>/fd and
// /proc/<pid>/maps of every process, this one included; processes that may
// not be inspected are passed over. False for a file that does not exist.
bool IsFileOpenByAnyProcess(const QString& path);

// Milliseconds since the file was last modified (0 when its time lies in the
// future), or -1 when it does not exist.
qint64 MsSinceLastWrite(const QString& path);

}  // namespace lockmere
