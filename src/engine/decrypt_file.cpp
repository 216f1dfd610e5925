// The decrypt operation of the file cipher engine.
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "block_cipher.h"
#include "byte_order.h"
#include "crypt_unit.h"
#include "file_checks.h"
#include "key_derivation.h"
#include "progress.h"
#include "temp_output.h"

namespace lockmere {
namespace {

constexpr std::size_t kChunkSize = kPieceSize * 64;

}  // namespace

CryptResult TKV_Pwd::DecryptFile(const std::string& path, int outputMode) {
  FileIo& io = *io_;
  keyCheckFailed_ = false;
  lastSource_ = FileIdentity();
  // The plain name is the encrypted name without its last four characters; it
  // must leave a name in the directory.
  if (path.size() <= 4) return crCreateFailed;
  const std::string target = path.substr(0, path.size() - 4);
  if (target.back() == '/') return crCreateFailed;

  const ScopedFd source(io, io.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  const int src = source.get();
  if (src < 0) return crOpenFailed;
  struct stat st;
  if (io.Fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) return crOpenFailed;
  lastSource_ = FileIdentity::Of(st);
  // A directory of the plain name can never be replaced by the plain file.
  if (IsDirectoryAt(io, target)) return crCreateFailed;

  unsigned char header[kHeaderSize];
  if (ReadFull(io, src, header, kLegacyHeaderSize) != kLegacyHeaderSize) return crReadFailed;
  const bool legacy = header[3] == '7' || header[3] == 'A';
  if (!legacy && ReadFull(io, src, header + kLegacyHeaderSize, kHeaderSize - kLegacyHeaderSize) !=
                     kHeaderSize - kLegacyHeaderSize) {
    return crReadFailed;
  }
  const int methodCode = MethodFromMagicByte(header[3]);
  if (methodCode < 0) return crNotCrypted;
  const auto method = static_cast<EncryptionMethod>(methodCode);

  SecureArray<kMaxKeyLength> key;
  const int keyLength = DeriveKey(method, key.data());
  if (keyLength == 0) return crBadPassword;
  const uint16_t stored = static_cast<uint16_t>(header[12] | (header[13] << 8));
  if (KeyCheckOf(key.data(), static_cast<std::size_t>(keyLength)) != stored) {
    keyCheckFailed_ = true;
    return crBadPassword;
  }

  // A size that the data area cannot hold is a damaged or forged file: it
  // could only fail its checksum, so it fails like a wrong password before
  // any work. Only the padded data are deciphered; bytes after them are not
  // part of the file's content.
  const int32_t size = static_cast<int32_t>(GetLE32(header + 4));
  const uint32_t storedCrc = GetLE32(header + 8);
  const int64_t dataLength =
      PaddedDataLength(size, static_cast<int64_t>(st.st_size) - HeaderLengthOf(method));
  if (dataLength < 0) return crBadPassword;

  TempOutput out(io);
  if (!out.Create(target)) return crCreateFailed;
  std::unique_ptr<unsigned char[]> owned(new (std::nothrow) unsigned char[kChunkSize]);
  if (!owned) return crNoMemory;
  unsigned char* buf = owned.get();
  struct BufferWiper {
    unsigned char* p;
    ~BufferWiper() { ClearBuffer(p, kChunkSize); }
  } wiper{buf};

  BlockCipher cipher;
  cipher.SetUp(method, key.data(), false);
  ClearBuffer(key.data(), key.size());

  BlocksDone = 0;
  BlocksTotal = static_cast<int32_t>(std::min<int64_t>(dataLength / 8, INT32_MAX));
  uint32_t crc = 0;
  bool wroteAny = false;
  auto fail = [&](CryptResult r) {
    out.Discard(wroteAny);
    return r;
  };

  int64_t remainingPlain = size;
  for (int64_t pos = 0; pos < dataLength && remainingPlain > 0;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<int64_t>(kChunkSize, dataLength - pos));
    if (ReadFull(io, src, buf, chunk) != static_cast<ssize_t>(chunk)) return fail(crReadFailed);
    std::size_t plainInChunk = 0;
    for (std::size_t off = 0; off < chunk; off += kPieceSize) {
      const std::size_t piece = std::min(kPieceSize, chunk - off);
      const std::size_t plain =
          static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(piece), remainingPlain));
      if (!cipher.Decrypt(buf + off, piece / 8, plain, crc, stop_)) {
        // Deciphered data of earlier chunks may already be in the file.
        return fail(crAborted);
      }
      remainingPlain -= static_cast<int64_t>(plain);
      plainInChunk += plain;
      RunPump();
    }
    if (plainInChunk > 0) {
      wroteAny = true;
      if (!WriteFull(io, out.fd(), buf, plainInChunk)) return fail(crWriteFailed);
    }
    pos += static_cast<int64_t>(chunk);
  }

  if (crc != storedCrc) return fail(crBadPassword);
  wroteAny = true;  // from here the file holds the whole plain text
  struct stat after;
  if (io.Fstat(src, &after) != 0 || !lastSource_.Matches(after)) return fail(crSourceChanged);
  if (!out.Commit(outputMode)) return fail(crWriteFailed);
  return crOk;
}

}  // namespace lockmere
