// Encryption methods and the header of a ".cry" file.
#pragma once

#include <cstdint>
#include <string>

#include "file_io.h"

namespace lockmere {

enum EncryptionMethod : int {
  DesEcbLegacy = 0,  // "KV97", read only
  Idea = 1,          // "KV98"
  DesCbcLegacy = 2,  // "KV9A", read only
  Des = 3,           // "KV9B"
  TripleDes = 4,     // "KV9C"
};

constexpr int kHeaderSize = 35;
constexpr int kLegacyHeaderSize = 14;
constexpr int kMaxKeyLength = 24;
constexpr const char* kCryExtension = ".cry";

// True for the methods the encrypt operation writes (1, 3, 4).
bool IsWritableMethod(int method) noexcept;
// The method for the fourth byte of the magic, or -1 when it names none.
int MethodFromMagicByte(unsigned char b) noexcept;
// The fourth byte of the magic written for a method.
char MagicByteOf(EncryptionMethod method) noexcept;
// 8, 16 or 24.
int KeyLengthOf(EncryptionMethod method) noexcept;
// 14 for the legacy layouts, 35 otherwise.
int HeaderLengthOf(EncryptionMethod method) noexcept;

// "DES" for 0, 2, 3; "IDEA" for 1; "3xDES" for 4.
const char* MethodName(int method) noexcept;
// The method name of an encrypted file from its fourth byte: "-" when the
// file cannot be read or is not identified.
std::string ReadMethodName(const std::string& path, FileIo& io = DefaultFileIo());

}  // namespace lockmere
