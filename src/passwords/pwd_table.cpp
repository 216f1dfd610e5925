/*
 * Reads and rewrites the password database once per access. Adding, extracting and forgetting each
 * clear the entry list and load the whole file through ReadTable. Adding and forgetting then
 * change the sorted list and write it back through WriteTable, and every access clears the list
 * again at its end. The file is a 14-byte header followed by the "name=password" lines, enciphered
 * with IDEA in CBC mode under a key derived from the master password. When no master password is
 * held, the prompt callback is asked for one first.
 */
#include "passwords/pwd_table.h"

#include <errno.h>
#include <fcntl.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/crc32.h"
#include "engine/idea.h"
#include "engine/key_derivation.h"
#include "engine/temp_output.h"

namespace lockmere {
namespace {

// Read and write in chunks of this size, a multiple of the 8-byte IDEA block, so every full chunk
// is whole blocks and the pump runs once per chunk.
constexpr std::size_t kChunk = 10240;
// Header layout: bytes 0-3 the magic, 4-7 the text length and 8-11 the CRC-32 (both
// little-endian), 12-13 the key check, low byte first.
constexpr int kHeader = 14;
const char kMagic[4] = {'P', 'T', '9', '8'};
const char kAccessError[] = "Error occured while accessing database of passwords.";

// Byte-wise order with a shorter prefix first: "a=1" sorts before "a=12", and both sort before
// "b=1".
bool EntryLess(const SecureBytes& a, const SecureBytes& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}
bool EntryEqual(const SecureBytes& a, const SecureBytes& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Holds a master key and its IDEA schedules; zeroed when it goes.
struct MasterKey {
  SecureArray<kMaxKeyLength> key;
  // The expanded key schedule, inverted in place when deciphering; after Derive it is all that
  // remains of the key.
  uint16_t schedule[kIdeaSubkeys] = {};
  // Check value of the derived key, compared with or written to header bytes 12-13, so a wrong
  // master password is refused before any text is deciphered.
  uint16_t check = 0;
  ~MasterKey() { SecureZero(schedule, sizeof schedule); }

  // Derives the 16-byte key (lowering the password length to 16); false when
  // no password is held.
  bool Derive(TKV_MasterPass& master, bool forDecryption) {
    int used = 0;
    // DeriveKey returns 0 when no master password is held; used receives the key length that the
    // check value is computed over.
    if (master.DeriveKey(Idea, key.data(), &used) == 0) return false;
    check = KeyCheckOf(key.data(), static_cast<std::size_t>(used));
    IdeaExpandKey(key.data(), schedule);
    // IDEA deciphers with the inverse of the enciphering schedule; the copy keeps IdeaInvertKey
    // from reading the array it writes.
    if (forDecryption) {
      uint16_t enc[kIdeaSubkeys];
      std::memcpy(enc, schedule, sizeof enc);
      IdeaInvertKey(enc, schedule);
      SecureZero(enc, sizeof enc);
    }
    // Only the schedule is needed from here on, so the raw key is cleared at once.
    ClearBuffer(key.data(), key.size());
    return true;
  }
};

// CBC over whole 8-byte blocks in place; chain carries the last ciphertext block between calls, so
// chunk-by-chunk processing equals one pass over the stream, and the caller's zeroed chain is the
// initial vector.
void CbcBlocks(unsigned char* buf, std::size_t blocks, const uint16_t* z, unsigned char chain[8],
               bool encrypt) {
  for (std::size_t i = 0; i < blocks; ++i) {
    unsigned char* b = buf + 8 * i;
    unsigned char saved[8];
    // Deciphering overwrites the block, so its ciphertext is saved first to become the next chain
    // value.
    std::memcpy(saved, b, 8);
    if (encrypt) {
      for (int j = 0; j < 8; ++j) b[j] ^= chain[j];
      IdeaProcessBlock(b, b, z);
      std::memcpy(chain, b, 8);
    } else {
      IdeaProcessBlock(b, b, z);
      for (int j = 0; j < 8; ++j) b[j] ^= chain[j];
      std::memcpy(chain, saved, 8);
    }
    SecureZero(saved, 8);
  }
}

}  // namespace

TKV_PwdTable::TKV_PwdTable(TKV_Pwd& engine, UserPort& port) : engine_(engine), port_(port) {}

std::string TKV_PwdTable::DatabaseFile() const {
  // A database reached through a symbolic link is read and rewritten where
  // the link points, so the link stays a link.
  const QString path = MasterPass.DatabasePath();
  const QFileInfo info(path);
  // canonicalFilePath is empty for a link whose target does not exist, so the link's own path is
  // used then.
  const QString real = info.isSymLink() ? info.canonicalFilePath() : QString();
  return QFile::encodeName(real.isEmpty() ? path : real).toStdString();
}

void TKV_PwdTable::ShowAccessError() {
  port_.ShowMessage(QString::fromLatin1(kAccessError), MessageType::Error, mbOK);
}

void TKV_PwdTable::PromptForMasterPwd() {
  if (promptForMaster_) promptForMaster_();
}

void TKV_PwdTable::StorePwd(const QString& path) {
  // The prompt may leave no master password set, so the state is tested again and a cancelled
  // prompt stores nothing.
  if (!MasterPass.PasswordSet) PromptForMasterPwd();
  if (MasterPass.PasswordSet) AddPwd(path);
}

bool TKV_PwdTable::RetrievePwd(const QString& path) {
  // With storing switched off no look-up is made and no prompt is shown.
  if (!MasterPass.Store) return false;
  if (!MasterPass.PasswordSet) PromptForMasterPwd();
  return MasterPass.PasswordSet && ExtractPwd(path);
}

int TKV_PwdTable::Find(const QByteArray& name) const {
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const SecureBytes& e = Entries[i];
    // A damaged line without "=" holds no password and names no file.
    const auto* eq = static_cast<const unsigned char*>(std::memchr(e.data(), '=', e.size()));
    if (!eq) continue;
    // The name's length is compared first, so "a" does not match an entry "ab=..."; every entry is
    // scanned in turn.
    const std::size_t nameLength = static_cast<std::size_t>(eq - e.data());
    if (nameLength == static_cast<std::size_t>(name.size()) &&
        std::memcmp(e.data(), name.constData(), nameLength) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TKV_PwdTable::Insert(SecureBytes entry) {
  // lower_bound keeps Entries sorted and an exact duplicate line is dropped, but two lines of one
  // name with different passwords can both stay, which is why AddPwd removes every entry of the
  // name first.
  const auto at = std::lower_bound(Entries.begin(), Entries.end(), entry, EntryLess);
  if (at != Entries.end() && EntryEqual(*at, entry)) return;
  Entries.insert(at, std::move(entry));
}

void TKV_PwdTable::AddPwd(const QString& path) {
  // One entry is one line, and its name ends at the first "=": a name with
  // "=" or a line break, or a password with a line break, cannot be stored
  // so that it is found again.
  const QByteArray name = QFile::encodeName(path);
  // engine_.Password holds masked bytes, so the line breaks are searched for as masked values.
  const bool lineBreak =
      std::memchr(engine_.Password.data(), '\n' ^ kMaskByte, engine_.Password.size()) ||
      std::memchr(engine_.Password.data(), '\r' ^ kMaskByte, engine_.Password.size());
  if (name.contains('=') || name.contains('\n') || name.contains('\r') || lineBreak) {
    port_.ShowMessage(QStringLiteral("The password for %1 was not saved: the database of passwords "
                                     "cannot hold a name with \"=\" or a line break.")
                          .arg(path),
                      MessageType::Error, mbOK);
    return;
  }
  // crOpenFailed means no database exists yet: the table starts empty and the write creates the
  // file. Any other failure stops here, so an unreadable database is not replaced by a one-entry
  // table.
  ClearTable();
  CryptResult r = ReadTable(true);
  if (r != crOk && r != crOpenFailed) {
    ClearTable();
    ShowAccessError();
    return;
  }
  // Every entry of the name goes (a damaged file may hold several), so that
  // the next look-up finds the password stored now.
  for (int found = Find(name); found >= 0; found = Find(name)) {
    Entries.erase(Entries.begin() + found);
  }

  // The held length is clamped to 0..Password.size(), so a negative or oversized PasswordLength
  // cannot read past the buffer.
  const std::size_t pwLength = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(engine_.PasswordLength, 0)), engine_.Password.size());
  SecureBytes entry;
  // Layout is the name bytes, "=", then the password; a name of 8 bytes and a 5-byte password give
  // a 14-byte entry.
  entry.Resize(static_cast<std::size_t>(name.size()) + 1 + pwLength);
  std::memcpy(entry.data(), name.constData(), static_cast<std::size_t>(name.size()));
  entry[static_cast<std::size_t>(name.size())] = '=';
  unsigned char* clear = entry.data() + name.size() + 1;
  std::memcpy(clear, engine_.Password.data(), pwLength);
  MaskBytes(clear, pwLength);  // the entry holds the password as typed
  Insert(std::move(entry));

  // The table is cleared whether or not the write succeeds; only the error message depends on the
  // result.
  r = WriteTable();
  ClearTable();
  if (r != crOk) ShowAccessError();
}

bool TKV_PwdTable::ExtractPwd(const QString& path) {
  ClearTable();
  const CryptResult r = ReadTable(true);
  if (r != crOk && r != crOpenFailed) {
    ClearTable();
    ShowAccessError();
    return false;
  }
  const int found = Find(QFile::encodeName(path));
  if (found < 0) {
    ClearTable();
    return false;
  }
  const SecureBytes& e = Entries[static_cast<std::size_t>(found)];
  const auto* eq = static_cast<const unsigned char*>(std::memchr(e.data(), '=', e.size()));
  // Find only returns entries that hold "=", so eq is not null; the value is everything after the
  // first "=", and it may itself contain "=".
  const std::size_t valueAt = static_cast<std::size_t>(eq - e.data()) + 1;
  engine_.SetClearPassword(e.data() + valueAt, e.size() - valueAt);
  ClearTable();
  return true;
}

void TKV_PwdTable::ForgetRetrievedPwd(const QString& path, CryptResult result) {
  // A checksum that failed on a damaged file says nothing about the
  // password: only a refused key check proves it wrong.
  const bool provedWrong = result == crBadPassword && engine_.LastKeyCheckFailed();
  if (result != crOk && !provedWrong) return;
  // Forgetting never prompts: without a held master password the entry stays.
  if (!MasterPass.Store || !MasterPass.PasswordSet) return;
  ClearTable();
  CryptResult r = ReadTable(true);
  // Here a missing database is left alone without a message, since there is nothing to remove.
  if (r != crOk) {
    ClearTable();
    if (r != crOpenFailed) ShowAccessError();
    return;
  }
  const int found = Find(QFile::encodeName(path));
  if (found < 0) {
    ClearTable();
    return;
  }
  Entries.erase(Entries.begin() + found);
  r = WriteTable();
  ClearTable();
  if (r != crOk) ShowAccessError();
}

void TKV_PwdTable::ClearTable() {
  for (auto& e : Entries) e.Clear();
  Entries.clear();
}

void TKV_PwdTable::WipeStream(SecureBytes& stream) {
  if (!stream.empty()) SecureZero(stream.data(), stream.size());
}

CryptResult TKV_PwdTable::ReadTable(bool readEntries) {
  FileIo& io = *io_;
  // O_NONBLOCK keeps the open from waiting on a FIFO placed at the database path; the S_ISREG test
  // then refuses anything that is not a regular file.
  const ScopedFd file(io, io.Open(DatabaseFile(), O_RDONLY | O_NONBLOCK));
  const int fd = file.get();
  // Only a database that does not exist yet counts as empty; one that exists
  // but cannot be opened must not be replaced by the next write.
  if (fd < 0) return errno == ENOENT ? crOpenFailed : crReadFailed;

  struct stat st;
  if (io.Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return crReadFailed;
  unsigned char header[kHeader];
  if (ReadFull(io, fd, header, kHeader) != kHeader) return crReadFailed;
  // A file without the magic is reported as not encrypted rather than as a wrong password.
  if (std::memcmp(header, kMagic, 4) != 0) return crNotCrypted;

  MasterKey key;
  if (!key.Derive(MasterPass, true)) return crBadPassword;
  // The key check runs before anything is deciphered, so a different master password gives
  // crBadPassword without the body being read.
  if (key.check != static_cast<uint16_t>(header[12] | (header[13] << 8))) return crBadPassword;
  // With readEntries false the call ends after the key check, which verifies the master password
  // alone.
  if (!readEntries) return crOk;

  const int32_t plainLength = static_cast<int32_t>(GetLE32(header + 4));
  const uint32_t storedCrc = GetLE32(header + 8);
  const int64_t dataLength = static_cast<int64_t>(st.st_size) - kHeader;
  // A negative declared text length, or one longer than the body, is reported like a wrong key.
  if (plainLength < 0 || plainLength > dataLength) return crBadPassword;

  SecureBytes stream;
  stream.Resize(static_cast<std::size_t>(plainLength));
  SecureArray<kChunk> buffer;
  unsigned char chain[8] = {};
  uint32_t crc = 0;
  std::size_t appended = 0;
  // done <= dataLength lets a body that is an exact multiple of kChunk end with an empty read; a
  // short chunk ends the loop.
  for (int64_t done = 0; done <= dataLength; done += kChunk) {
    const std::size_t size = static_cast<std::size_t>(std::min<int64_t>(kChunk, dataLength - done));
    if (ReadFull(io, fd, buffer.data(), size) != static_cast<ssize_t>(size)) {
      WipeStream(stream);
      return crReadFailed;
    }
    CbcBlocks(buffer.data(), size / 8, key.schedule, chain, false);
    // Only the first plainLength bytes go into the stream; the padding is dropped but still
    // checksummed. A 13-byte text with a 16-byte body takes 13 bytes.
    const std::size_t take = std::min(size, static_cast<std::size_t>(plainLength) - appended);
    // An empty text has no stream storage at all: nothing to copy into it.
    if (take > 0) std::memcpy(stream.data() + appended, buffer.data(), take);
    appended += take;
    // The CRC covers the deciphered, padded body, the same bytes WriteTable checksums before
    // enciphering.
    crc = Crc32Update(crc, buffer.data(), size);
    if (pump_) pump_();
    if (size < kChunk) break;
  }
  SecureZero(chain, sizeof chain);
  // A checksum mismatch gives the same result as a wrong key.
  if (crc != storedCrc) {
    WipeStream(stream);
    return crBadPassword;
  }

  // One entry per line; the list keeps itself sorted and free of repeats.
  ClearTable();
  std::size_t start = 0;
  // i == stream.size() closes the last line, and the empty runs between "\r" and "\n" are skipped,
  // so "a=1\r\nb=2\r\n" gives two entries.
  for (std::size_t i = 0; i <= stream.size(); ++i) {
    if (i < stream.size() && stream[i] != '\n' && stream[i] != '\r') continue;
    if (i > start) Insert(SecureBytes(stream.data() + start, i - start));
    start = i + 1;
  }
  WipeStream(stream);
  return crOk;
}

CryptResult TKV_PwdTable::WriteTable() {
  FileIo& io = *io_;
  MasterKey key;
  // With no held master password nothing can be written, reported as crCreateFailed.
  if (!key.Derive(MasterPass, false)) return crCreateFailed;

  SecureBytes stream;
  std::size_t textLength = 0;
  // Each line takes two more bytes for its "\r\n".
  for (const auto& e : Entries) textLength += e.size() + 2;
  stream.Resize(textLength);
  std::size_t at = 0;
  for (const auto& e : Entries) {
    if (!e.empty()) std::memcpy(stream.data() + at, e.data(), e.size());
    at += e.size();
    stream[at++] = '\r';
    stream[at++] = '\n';
  }
  // The length is read back as a signed 32-bit value, so a text this large is refused before the
  // file is created.
  if (textLength > INT32_MAX - 16) return crWriteFailed;
  // Padding always adds 1 to 8 bytes: 13 bytes pad to 16 and 16 bytes pad to 24, so the body is
  // never empty.
  const std::size_t padded = textLength + 8 - textLength % 8;

  TempOutput out(io);
  if (!out.Create(DatabaseFile())) return crCreateFailed;
  unsigned char header[kHeader];
  std::memcpy(header, kMagic, 4);
  PutLE32(header + 4, static_cast<uint32_t>(textLength));
  // A placeholder: the checksum is known only after the whole body has been written.
  PutLE32(header + 8, 0);
  header[12] = static_cast<unsigned char>(key.check);
  header[13] = static_cast<unsigned char>(key.check >> 8);
  if (!WriteFull(io, out.fd(), header, kHeader)) return crWriteFailed;

  SecureArray<kChunk> buffer;
  unsigned char chain[8] = {};
  uint32_t crc = 0;
  for (std::size_t done = 0; done < padded; done += kChunk) {
    const std::size_t size = std::min(kChunk, padded - done);
    // text is how much of this chunk comes from the stream, and the rest is zero padding; the last
    // chunk of a 13-byte text holds 13 text bytes and 3 zeros.
    const std::size_t text = done < textLength ? std::min(size, textLength - done) : 0;
    if (text) std::memcpy(buffer.data(), stream.data() + done, text);
    std::memset(buffer.data() + text, 0, size - text);  // padding
    // The CRC is taken before enciphering, over the bytes ReadTable checksums after deciphering.
    crc = Crc32Update(crc, buffer.data(), size);
    CbcBlocks(buffer.data(), size / 8, key.schedule, chain, true);
    if (!WriteFull(io, out.fd(), buffer.data(), size)) return crWriteFailed;
  }
  WipeStream(stream);
  // The checksum replaces its provisional value at offset 8.
  if (!out.PatchLE32(8, crc) || !out.Commit()) return crWriteFailed;
  return crOk;
}

}  // namespace lockmere
