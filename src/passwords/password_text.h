// Passwords are keyed with one byte per character: the text typed, in the
// Windows-1252 character set (ASCII stays as it is). Encrypted files and
// password databases keyed that way on other systems open here, and ours open
// there. Every password that enters the program (a prompt, a command-line
// switch, a password file) goes through EncodePasswordText before it is held,
// and its length is the number of bytes that gives: one per character.
#pragma once

#include <QString>
#include <cstddef>

#include "engine/crypt_unit.h"
#include "engine/secure_memory.h"

namespace lockmere {

// Converts a password given as UTF-8 into its key bytes in Windows-1252.
// Returns false, with *out empty, when the text is not valid UTF-8 or holds a
// character that Windows-1252 cannot hold; the caller refuses the password
// with UnusablePasswordMessage. No copy of the text is left behind.
bool EncodePasswordText(const void* utf8, std::size_t length, SecureBytes* out);
inline bool EncodePasswordText(const SecureBytes& utf8, SecureBytes* out) {
  return EncodePasswordText(utf8.data(), utf8.size(), out);
}

// The key bytes of a held password back as UTF-8, for handing it to a prompt
// as if it had been typed. Every byte gives a character.
SecureBytes DecodePasswordText(const void* bytes, std::size_t length);

// The engine's held file password as such text; empty when none is held.
SecureBytes HeldPasswordText(const TKV_Pwd& pwd);

// The message that refuses a password with such a character. `source` names
// where it came from ("/pass:"), or is empty for a password typed at a prompt.
QString UnusablePasswordMessage(const QString& source = QString());

}  // namespace lockmere
