// A password read from the first line of a file, or from the next line of
// standard input ("-"), so that a script need not put it on the command line
// where every user can see it in the process list.
#pragma once

#include <QString>

#include "engine/secure_memory.h"

namespace lockmere {

constexpr std::size_t kMaxPasswordLine = 4096;

struct PasswordFileRead {
  bool ok = false;
  SecureBytes line;  // without its line end ("\n" or "\r\n")
  QString error;     // why the file was refused, when !ok
};

// Reads the password once and keeps no other copy. Refused: a file that other
// users may read or write, an empty file (not even an empty line), and a
// line longer than kMaxPasswordLine.
// "-" reads one line of `stdinFd`, byte by byte so the next "-" gets the next
// line; a terminal there is refused, since the password would be echoed.
PasswordFileRead ReadPasswordFile(const QString& path, int stdinFd);

}  // namespace lockmere
