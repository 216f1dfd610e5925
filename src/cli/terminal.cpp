#include "cli/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace lockmere {

void ToStderr(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

Terminal::Terminal() {
  fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

Terminal::~Terminal() {
  if (fd_ >= 0) ::close(fd_);
}

void Terminal::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= n;
  }
}

// Reads up to the end of the line. An interrupted read (Ctrl-C) or the end of
// input gives false.
bool Terminal::ReadRaw(SecureBytes* line) {
  line->Clear();
  SecureBytes buffer;
  buffer.Resize(1024);
  std::size_t used = 0;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n <= 0) return false;
    if (c == '\n' || c == '\r') break;
    if (used == buffer.size()) continue;  // an over-long line is cut
    buffer[used++] = static_cast<unsigned char>(c);
  }
  line->Assign(buffer.data(), used);
  return true;
}

std::optional<SecureBytes> Terminal::ReadSecret(const QString& prompt) {
  if (fd_ < 0) return std::nullopt;
  // Echo goes off before the prompt appears, so that nothing typed after it
  // (or typed ahead while it was on its way) shows on the screen.
  termios saved;
  const bool isTty = ::tcgetattr(fd_, &saved) == 0;
  if (isTty) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd_, TCSANOW, &quiet);
  }
  Write(prompt);
  SecureBytes line;
  const bool ok = ReadRaw(&line);
  if (isTty) ::tcsetattr(fd_, TCSANOW, &saved);
  if (!ok) {
    Write(QStringLiteral("\n"));
    return std::nullopt;
  }
  return line;
}

std::optional<QString> Terminal::ReadLine(const QString& prompt) {
  if (fd_ < 0) return std::nullopt;
  Write(prompt);
  SecureBytes line;
  if (!ReadRaw(&line)) {
    Write(QStringLiteral("\n"));
    return std::nullopt;
  }
  return QString::fromLocal8Bit(reinterpret_cast<const char*>(line.data()),
                                static_cast<qsizetype>(line.size()));
}

}  // namespace lockmere
