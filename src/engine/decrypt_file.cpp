// The decrypt operation of the file cipher engine.
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "block_cipher.h"
#include "byte_order.h"
#include "crypt_unit.h"
#include "decipher_data.h"
#include "file_checks.h"
#include "key_derivation.h"
#include "progress.h"
#include "temp_output.h"

namespace lockmere {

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
  BlockCipher cipher;
  cipher.SetUp(method, key.data(), false);
  ClearBuffer(key.data(), key.size());

  BlocksDone = 0;
  BlocksTotal = static_cast<int32_t>(std::min<int64_t>(dataLength / 8, INT32_MAX));
  const DecipherOutcome data =
      DecipherData(io, src, out.fd(), cipher, dataLength / 8, size, stop_, pump_);
  bool wroteAny = data.wroteAny;
  auto fail = [&](CryptResult r) {
    out.Discard(wroteAny);
    return r;
  };
  if (data.result != crOk) return fail(data.result);
  const uint32_t crc = data.crc;

  if (crc != storedCrc) return fail(crBadPassword);
  wroteAny = true;  // from here the file holds the whole plain text
  struct stat after;
  if (io.Fstat(src, &after) != 0 || !lastSource_.Matches(after)) return fail(crSourceChanged);
  if (!out.Commit(outputMode)) return fail(crWriteFailed);
  return crOk;
}

}  // namespace lockmere
