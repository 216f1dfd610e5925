// Passwords as key bytes: Windows-1252 checked byte by byte against the C
// library's own converter (iconv), and the texts that have no such bytes.
#include "passwords/password_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace lockmere {
namespace {

std::string Str(const SecureBytes& b) {
  return std::string(b.data(), b.data() + b.size());
}

// The character of one Windows-1252 byte as UTF-8, by iconv; empty when iconv
// knows none.
std::string IconvUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  return std::string(out, outp);
}

TEST(PasswordText, EveryByteOfWindows1252BothWays) {
  int known = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = IconvUtf8(static_cast<unsigned char>(b));
    const std::string decoded = Str(DecodePasswordText(byte.data(), 1));
    SecureBytes encoded;
    ASSERT_TRUE(EncodePasswordText(decoded.data(), decoded.size(), &encoded));
    EXPECT_EQ(Str(encoded), byte);
    if (!utf8.empty()) {
      ++known;
      EXPECT_EQ(decoded, utf8);
    }
  }
  EXPECT_GE(known, 251);  // all but the five bytes the code page leaves undefined
  // A whole password: ASCII stays as it is.
  const std::string typed = "Pa\xC3\x9F-\xE2\x82\xAC-\xC5\x93-\xE2\x80\x9Cq\xE2\x80\x9D ~1";
  SecureBytes bytes;
  ASSERT_TRUE(EncodePasswordText(typed.data(), typed.size(), &bytes));
  EXPECT_EQ(Str(bytes), "Pa\xDF-\x80-\x9C-\x93q\x94 ~1");
}

TEST(PasswordText, TextsWithoutBytesAreRefused) {
  const char* const refused[] = {
      "\xE2\x9C\x93",      // check mark
      "Cafe\xCC\x81",      // "e" with a separate combining accent
      "\xC4\x80",          // A with macron, U+0100
      "\xF0\x9F\x98\x80",  // an emoji
      "ab\xC3",            // a sequence cut short
      "\xC0\xAF",          // an over-long "/"
      "\xED\xA0\x80",      // a surrogate
      "\xE9t\xE9",         // Latin-1 bytes, not UTF-8
      "\xEF\xBF\xBD",      // the replacement character of a bad argument
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    SecureBytes out;
    out.Assign("x", 1);
    EXPECT_FALSE(EncodePasswordText(text, std::char_traits<char>::length(text), &out));
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace lockmere
