#include "crypt_unit.h"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "block_cipher.h"
#include "byte_order.h"
#include "file_checks.h"
#include "key_derivation.h"
#include "progress.h"
#include "temp_output.h"

namespace lockmere {
namespace {

// The engine reads and writes this many pieces per system call.
constexpr std::size_t kPiecesPerChunk = 64;
constexpr std::size_t kChunkSize = kPieceSize * kPiecesPerChunk;

struct Buffer {
  explicit Buffer(std::size_t n) : data(new (std::nothrow) unsigned char[n]), size(n) {}
  ~Buffer() {
    if (data) ClearBuffer(data.get(), size);
  }
  std::unique_ptr<unsigned char[]> data;
  std::size_t size;
};

}  // namespace

void TKV_Pwd::SetClearPassword(const void* clear, std::size_t length) {
  Password.Assign(clear, length);
  MaskBytes(Password.data(), Password.size());
  PasswordLength = static_cast<int32_t>(length);
  FromCommandLine = false;
}

void TKV_Pwd::ForgetPassword() noexcept {
  Password.Clear();
  PasswordLength = 0;
  PasswordSet = false;
  FromCommandLine = false;
}

int TKV_Pwd::DeriveKey(EncryptionMethod method, unsigned char* key, int* used) {
  const int k = KeyLengthOf(method);
  const int l = std::min({static_cast<int>(PasswordLength), k, static_cast<int>(Password.size())});
  if (used) *used = std::max(l, 0);
  if (l <= 0) return 0;
  if (k == 8) {
    std::memset(key, 0, 8);
    std::memcpy(key, Password.data(), static_cast<std::size_t>(l));
    // The legacy layouts keyed DES with the typed password itself.
    if (method == DesEcbLegacy || method == DesCbcLegacy)
      MaskBytes(key, static_cast<std::size_t>(l));
  } else {
    StretchKey(key, Password.data(), k, l);
  }
  return k;
}

CryptResult TKV_Pwd::EncryptFile(const std::string& source, int methodCode, int outputMode) {
  lastSource_ = FileIdentity();
  if (!IsWritableMethod(methodCode)) return crCreateFailed;
  const auto method = static_cast<EncryptionMethod>(methodCode);
  FileIo& io = *io_;

  ScopedFd src(io, io.Open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  if (src.get() < 0) return crOpenFailed;
  struct stat st;
  if (io.Fstat(src.get(), &st) != 0 || !S_ISREG(st.st_mode)) return crOpenFailed;
  if (st.st_size > INT32_MAX) return crTooLarge;
  const int64_t size = st.st_size;
  lastSource_ = FileIdentity::Of(st);

  // A directory of the encrypted name can never be replaced by the output.
  if (IsDirectoryAt(io, source + kCryExtension)) return crCreateFailed;
  TempOutput out(io);
  if (!out.Create(source + kCryExtension)) return crCreateFailed;
  Buffer buffer(kChunkSize);
  if (!buffer.data) return crNoMemory;
  unsigned char* buf = buffer.data.get();

  SecureArray<kMaxKeyLength> key;
  const int keyLength = DeriveKey(method, key.data());
  if (keyLength == 0) return crBadPassword;

  unsigned char header[kHeaderSize] = {'K', 'V', '9',
                                       static_cast<unsigned char>(MagicByteOf(method))};
  PutLE32(header + 4, static_cast<uint32_t>(size));
  PutLE32(header + 8, 0);  // provisional checksum, rewritten at the end
  const uint16_t check = KeyCheckOf(key.data(), static_cast<std::size_t>(keyLength));
  header[12] = static_cast<unsigned char>(check);
  header[13] = static_cast<unsigned char>(check >> 8);
  if (!WriteFull(io, out.fd(), header, sizeof header)) return crWriteFailed;

  BlockCipher cipher;
  cipher.SetUp(method, key.data(), true);

  const int64_t padded = size + 8 - size % 8;
  BlocksDone = 0;
  BlocksTotal = static_cast<int32_t>(padded / 8);
  uint32_t crc = 0;

  for (int64_t pos = 0; pos < padded;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<int64_t>(kChunkSize, padded - pos));
    const std::size_t plain =
        static_cast<std::size_t>(std::clamp<int64_t>(size - pos, 0, static_cast<int64_t>(chunk)));
    if (plain > 0 && ReadFull(io, src.get(), buf, plain) != static_cast<ssize_t>(plain)) {
      return crReadFailed;
    }
    std::memset(buf + plain, 0, chunk - plain);  // padding
    for (std::size_t off = 0; off < chunk; off += kPieceSize) {
      const std::size_t piece = std::min(kPieceSize, chunk - off);
      const std::size_t piecePlain = plain > off ? std::min(piece, plain - off) : 0;
      if (!cipher.Encrypt(buf + off, piece / 8, piecePlain, crc, stop_)) return crAborted;
      RunPump();
    }
    if (!WriteFull(io, out.fd(), buf, chunk)) return crWriteFailed;
    pos += static_cast<int64_t>(chunk);
  }

  // A source that grew while it was read would lose its tail when the caller
  // wipes it: refuse it as unreadable.
  unsigned char probe;
  if (ReadFull(io, src.get(), &probe, 1) != 0) return crReadFailed;
  // Written to in place while it was read: the encrypted copy may hold a mix
  // of old and new data, and wiping the source would lose the new.
  struct stat after;
  if (io.Fstat(src.get(), &after) != 0 || !lastSource_.Matches(after)) return crSourceChanged;

  // The checksum replaces its provisional value at offset 8.
  if (!out.PatchLE32(8, crc) || !out.Commit(outputMode)) return crWriteFailed;
  return crOk;
}

}  // namespace lockmere
