// Checks the ciphers and the checksum against known answers and round-trips a
// file through every method in a temporary directory.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/crc32.h"
#include "engine/crypt_unit.h"
#include "engine/des.h"
#include "engine/idea.h"
#include "engine/wipe.h"

using namespace lockmere;

namespace {

// The count of failed checks decides the exit status in main.
int failures = 0;

void Check(bool ok, const char* what) {
  // The name is padded to 44 columns so the results line up.
  printf("%-44s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++failures;
}

bool RoundTrip(const std::string& dir, int method) {
  const std::string plain = dir + "/sample.txt";
  const char text[] = "Lockmere self-check: a short text that spans a few blocks.";
  FILE* f = fopen(plain.c_str(), "wb");
  if (!f) return false;
  // sizeof text includes the terminating NUL, so that byte is written and later compared too.
  fwrite(text, 1, sizeof text, f);
  fclose(f);
  TKV_Pwd engine;
  // 11 is the length of "secret-pass".
  engine.SetClearPassword("secret-pass", 11);
  if (engine.EncryptFile(plain, method) != crOk) return false;
  // The plain file is removed, so a passing check needs decryption to write it again.
  unlink(plain.c_str());
  engine.SetClearPassword("secret-pass", 11);
  // The encrypted file is found at the plain name with ".cry" appended.
  if (engine.DecryptFile(plain + ".cry") != crOk) return false;
  char back[sizeof text] = {};
  f = fopen(plain.c_str(), "rb");
  if (!f) return false;
  const size_t n = fread(back, 1, sizeof back, f);
  fclose(f);
  unlink((plain + ".cry").c_str());
  unlink(plain.c_str());
  // The file must come back with the same length and the same bytes.
  return n == sizeof text && memcmp(back, text, n) == 0;
}

}  // namespace

int main() {
  // Known-answer vectors: the bit-serial and table-driven DES paths must both turn this key and
  // input into the same expected block.
  const unsigned char desKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  const unsigned char desIn[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const unsigned char desOut[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
  unsigned char block[8];
  DesCryptBlock(desIn, block, desKey, 1);
  Check(memcmp(block, desOut, 8) == 0, "DES, bit-serial");
  DesSchedule schedule;
  DesKeySchedule(schedule, desKey, kDesEncrypt);
  // The table-driven routine works in place, so the input is copied into the block first.
  memcpy(block, desIn, 8);
  DesProcessBlock(schedule, block);
  Check(memcmp(block, desOut, 8) == 0, "DES, table-driven");

  const unsigned char ideaKey[16] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
  const unsigned char ideaIn[8] = {0, 0, 1, 0, 2, 0, 3, 0};
  const unsigned char ideaOut[8] = {0xFB, 0x11, 0x2B, 0xED, 0x98, 0x01, 0xE5, 0x6D};
  uint16_t z[kIdeaSubkeys];
  IdeaExpandKey(ideaKey, z);
  IdeaProcessBlock(ideaIn, block, z);
  Check(memcmp(block, ideaOut, 8) == 0, "IDEA");

  // Both checksums start from 0 and are compared with known answers.
  Check(Crc32Update(0, "a", 1) == 0xC0136C98u && Crc32Update(0, "abc", 3) == 0x5C6277B7u,
        "checksum");

  char dir[] = "/tmp/lockmere-selfcheck-XXXXXX";
  // mkdtemp replaces the six X characters; a failure here exits with 2, apart from the 1 that
  // failed checks give.
  if (!mkdtemp(dir)) {
    perror("mkdtemp");
    return 2;
  }
  Check(RoundTrip(dir, Idea), "file round trip, IDEA");
  Check(RoundTrip(dir, Des), "file round trip, DES");
  Check(RoundTrip(dir, TripleDes), "file round trip, 3xDES");
  rmdir(dir);

  printf("%s\n", failures ? "Self-check FAILED." : "Self-check passed.");
  return failures ? 1 : 0;
}
