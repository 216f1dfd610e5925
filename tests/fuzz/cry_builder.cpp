#include "cry_builder.h"

#include <algorithm>
#include <cstring>

#include "engine/crc32.h"
#include "engine/crypt_unit.h"
#include "engine/des.h"
#include "engine/key_derivation.h"
#include "engine/method.h"

namespace lockmere::fuzz {
namespace {

// 14-byte header; DES keyed with the first eight bytes of the password
// itself, each block alone (code 0) or chained from zero (code 2).
Bytes LegacyFile(int method, const std::string& password, const Bytes& plain) {
  unsigned char key[8] = {};
  std::memcpy(key, password.data(), std::min<std::size_t>(8, password.size()));
  Bytes file(kLegacyHeaderSize, 0);
  file[0] = 'K';
  file[1] = 'V';
  file[2] = '9';
  file[3] = method == DesEcbLegacy ? '7' : 'A';
  PutLE32(file, 4, static_cast<uint32_t>(plain.size()));
  PutLE32(file, 8, Crc32Update(0, plain.data(), plain.size()));
  const uint16_t check = KeyCheckOf(key, sizeof key);
  file[12] = static_cast<unsigned char>(check);
  file[13] = static_cast<unsigned char>(check >> 8);
  Bytes padded = plain;
  padded.resize(plain.size() + 8 - plain.size() % 8, 0);
  // The table-driven DES: the same cipher as the reader's bit-serial one, and
  // much faster under the fuzzer's instrumentation.
  DesSchedule schedule;
  DesKeySchedule(schedule, key, kDesEncrypt);
  unsigned char chain[8] = {};
  for (std::size_t at = 0; at < padded.size(); at += 8) {
    for (int i = 0; i < 8; ++i) {
      chain[i] = method == DesCbcLegacy ? chain[i] ^ padded[at + i] : padded[at + i];
    }
    DesProcessBlock(schedule, chain);
    file.insert(file.end(), chain, chain + 8);
  }
  return file;
}

}  // namespace

Bytes CryFile(int method, const std::string& password, const Bytes& plain) {
  if (!IsWritableMethod(method)) return LegacyFile(method, password, plain);
  Sandbox box;
  const std::string path = box.File("plain");
  WriteFile(path, plain);
  TKV_Pwd engine;
  engine.SetClearPassword(password.data(), password.size());
  const CryptResult r = engine.EncryptFile(path, method);
  if (r != crOk) Fail("cry_builder", "encrypting a plain text failed: " + std::to_string(r));
  return ReadFile(path + kCryExtension);
}

}  // namespace lockmere::fuzz
