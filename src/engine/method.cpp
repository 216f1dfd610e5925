/*
 * Maps method numbers to the fourth magic byte, to key and header lengths and to names. It also
 * reads that byte from a file through a FileIo to name the file's method.
 */
#include "method.h"

#include <errno.h>
#include <fcntl.h>

namespace lockmere {

bool IsWritableMethod(int method) noexcept {
  return method == Idea || method == Des || method == TripleDes;
}

int MethodFromMagicByte(unsigned char b) noexcept {
  switch (b) {
    case '7':
      return DesEcbLegacy;
    case '8':
      return Idea;
    case 'A':
      return DesCbcLegacy;
    case 'B':
      return Des;
    case 'C':
      return TripleDes;
    default:
      return -1;
  }
}

char MagicByteOf(EncryptionMethod method) noexcept {
  static const char kBytes[] = {'7', '8', 'A', 'B', 'C'};
  // The table is indexed by the enum value, so method must be 0 to 4.
  return kBytes[method];
}

int KeyLengthOf(EncryptionMethod method) noexcept {
  // Both DES methods, the legacy ones included, use 8-byte keys.
  return method == Idea ? 16 : method == TripleDes ? 24 : 8;
}

int HeaderLengthOf(EncryptionMethod method) noexcept {
  return (method == DesEcbLegacy || method == DesCbcLegacy) ? kLegacyHeaderSize : kHeaderSize;
}

const char* MethodName(int method) noexcept {
  switch (method) {
    case Idea:
      return "IDEA";
    case TripleDes:
      return "3xDES";
    default:
      return "DES";
  }
}

std::string ReadMethodName(const std::string& path, FileIo& io) {
  struct stat st;
  const ScopedFd handle(io, io.OpenPathOnly(path));
  // The final path component is never followed as a link, and anything but a regular file gives
  // "-".
  if (handle.get() < 0 || io.Fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "-";
  // A file the owner may not read is opened for the moment with owner read
  // permission and then given its former mode back, all through a descriptor
  // of that file.
  const bool lift = (st.st_mode & S_IRUSR) == 0;
  // 07777 keeps the permission and special bits and drops the file type bits.
  if (lift && io.Fchmod(handle.get(), (st.st_mode & 07777) | S_IRUSR) != 0) return "-";
  unsigned char magic[4];
  ssize_t got = -1;
  // Opening through the path-only descriptor reaches the same inode even if the name changes
  // meanwhile.
  const int fd = io.Reopen(handle.get(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0) {
    got = ReadFull(io, fd, magic, sizeof magic);
    io.Close(fd);
  }
  // The former mode is restored whether or not the read succeeded.
  if (lift) io.Fchmod(handle.get(), st.st_mode & 07777);
  if (got != 4) return "-";
  switch (magic[3]) {
    case '7':
    case 'A':
    case 'B':
      return "DES";
    case '8':
      return "IDEA";
    case 'C':
      return "3xDES";
    default:
      return "-";
  }
}

}  // namespace lockmere
