#include "passwords/password_text.h"

#include <cstdint>

#include "engine/key_derivation.h"

namespace lockmere {
namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where Windows-1252 defines none.
// Every other byte, and each of those five, is the character of the same
// number, as the code page tables of Windows map them both ways.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// The byte of a character, or -1 when Windows-1252 has none for it.
int ByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  if (c < 0xA0 && kHighControls[c - 0x80] == 0) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == c) return 0x80 + i;
  }
  return -1;
}

char32_t CharacterOf(unsigned char b) {
  if (b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80] != 0) return kHighControls[b - 0x80];
  return b;
}

// Reads one UTF-8 sequence at p (n bytes left); returns its length, or 0 when
// it is not a valid, shortest-form sequence of a scalar value.
std::size_t NextCharacter(const unsigned char* p, std::size_t n, char32_t* c) {
  const unsigned char b = p[0];
  std::size_t len;
  char32_t value;
  if (b < 0x80) {
    *c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2, value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, value = b & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return len;
}

}  // namespace

bool EncodePasswordText(const void* utf8, std::size_t length, SecureBytes* out) {
  const auto* p = static_cast<const unsigned char*>(utf8);
  SecureBytes bytes;
  bytes.Resize(length);  // never more bytes than the UTF-8 text has
  std::size_t used = 0;
  for (std::size_t at = 0; at < length;) {
    char32_t c = 0;
    const std::size_t len = NextCharacter(p + at, length - at, &c);
    const int b = len ? ByteOf(c) : -1;
    c = 0;
    if (b < 0) {
      out->Clear();
      return false;
    }
    bytes[used++] = static_cast<unsigned char>(b);
    at += len;
  }
  bytes.Resize(used);
  *out = std::move(bytes);
  return true;
}

SecureBytes DecodePasswordText(const void* bytes, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  SecureBytes text;
  text.Resize(length * 3);  // no character of Windows-1252 needs more than three bytes
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = CharacterOf(p[i]);
    if (c < 0x80) {
      text[used++] = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      text[used++] = static_cast<unsigned char>(0xC0 | (c >> 6));
      text[used++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      text[used++] = static_cast<unsigned char>(0xE0 | (c >> 12));
      text[used++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      text[used++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  text.Resize(used);
  return text;
}

QString UnusablePasswordMessage(const QString& source) {
  const QString what = source.isEmpty() ? QStringLiteral("The password")
                                        : QStringLiteral("The password after %1").arg(source);
  return what + QStringLiteral(
                    " holds a character that cannot be used in a password. Passwords may hold "
                    "only the letters, digits and signs of the Western European character set "
                    "(Windows-1252).");
}

SecureBytes HeldPasswordText(const TKV_Pwd& pwd) {
  SecureBytes clear;
  if (pwd.PasswordSet) {
    clear = pwd.Password;
    MaskBytes(clear.data(), clear.size());
  }
  return DecodePasswordText(clear.data(), clear.size());
}

}  // namespace lockmere
