/*
 * Reads a password from the first line of a named file, or of the caller's standard input when the
 * path is "-", and turns every refusal into a message for the person. ReadPasswordFile opens the
 * file and checks the opened descriptor: it refuses a directory and a file whose mode has any
 * group or other bit, and it refuses standard input when it is a terminal. ReadFirstLine then
 * takes the bytes into a fixed secure buffer. The descriptor of standard input is never closed
 * here.
 */
#include "shell/password_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace lockmere {
namespace {

QString SystemError(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

// Reads up to the first line end, one byte at a time so that nothing after
// the line is taken from a pipe.
// *empty tells an input that ended before its first byte from an empty line.
bool ReadFirstLine(int fd, SecureBytes* line, int* error, bool* tooLong, bool* empty) {
  // The line is built in this buffer and copied into the result only once it is complete.
  SecureArray<kMaxPasswordLine + 1> buffer;
  std::size_t n = 0;
  bool any = false;
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    // End of input ends the line as "\n" does, so a last line without a line end is accepted.
    if (got == 0) break;
    any = true;
    if (byte == '\n') break;
    // Reached only when a byte that is not "\n" follows a full buffer: a line of exactly 4096
    // bytes is accepted, and a 4097th byte refuses the whole line.
    if (n == kMaxPasswordLine) {
      *tooLong = true;
      return false;
    }
    buffer.bytes[n++] = byte;
    // Clears the local copy of the byte that was just stored.
    byte = 0;
  }
  // A bare "\n" sets `any`, so it gives an empty password with ok true; only input with no byte at
  // all counts as empty.
  if (!any) {
    *empty = true;
    return false;
  }
  // Only one "\r" is dropped: "ab\r\n" keeps n = 2, and "ab\r\r\n" keeps "ab\r".
  if (n > 0 && buffer.bytes[n - 1] == '\r') --n;
  line->Assign(buffer.data(), n);
  return true;
}

}  // namespace

PasswordFileRead ReadPasswordFile(const QString& path, int stdinFd) {
  PasswordFileRead result;
  const bool fromStdin = path == QLatin1String("-");
  const QString shown = fromStdin ? QStringLiteral("standard input") : path;
  int fd = stdinFd;
  if (fromStdin) {
    if (::isatty(fd)) {
      result.error = QStringLiteral(
          "The password is not read from standard input: it is a terminal, where the "
          "password would be shown as it is typed. Leave out \"-\" to be asked without echo.");
      return result;
    }
  } else {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      result.error =
          QStringLiteral("Cannot read the password file %1: %2.").arg(path, SystemError(errno));
      return result;
    }
    // The mode of the file that was opened, not of whatever the name
    // points to a moment later.
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
      result.error =
          QStringLiteral("Cannot read the password file %1: %2.").arg(path, SystemError(errno));
      ::close(fd);
      return result;
    }
    if (S_ISDIR(st.st_mode)) {
      result.error =
          QStringLiteral("Cannot read the password file %1: %2.").arg(path, SystemError(EISDIR));
      ::close(fd);
      return result;
    }
    // Mode 0640 or 0604 is refused, while 0600 and 0400 pass; the mode is shown as four octal
    // digits, for example "0640".
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
      result.error = QStringLiteral(
                         "The password file %1 is refused: other users may read or change it "
                         "(mode %2). Make it private with: chmod 600 %1")
                         .arg(path)
                         .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
      ::close(fd);
      return result;
    }
  }
  int error = 0;
  bool tooLong = false, empty = false;
  result.ok = ReadFirstLine(fd, &result.line, &error, &tooLong, &empty);
  // Standard input is left open, so a later "-" reads the next line of the same descriptor.
  if (!fromStdin) ::close(fd);
  // Empty and too-long input also leave ok false, so they are tested before the general read
  // failure, which would otherwise report error 0.
  if (empty) {
    result.error = QStringLiteral("There is no password in %1: it is empty.").arg(shown);
  } else if (tooLong) {
    result.error =
        QStringLiteral("The first line of %1 is too long for a password (more than %2 bytes).")
            .arg(shown)
            .arg(kMaxPasswordLine);
  } else if (!result.ok) {
    result.error =
        QStringLiteral("Cannot read the password from %1: %2.").arg(shown, SystemError(error));
  }
  return result;
}

}  // namespace lockmere
