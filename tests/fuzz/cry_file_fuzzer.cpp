// The reader of ".cry" files. Byte 0 of the input chooses the mode:
//   0      the rest of the input is the whole file;
//   1 - 5  a valid file of method code (mode - 1), made from a plain text the
//          input describes (a length, and a pattern repeated to that length),
//          then damaged by the operations in the rest of the input,
//          so that the fuzzer gets past the key check.
// The file is decrypted with a fixed password. Whatever the file holds: it is
// left as it was; a failure leaves no output and no temporary file; a success
// leaves exactly `size` plain bytes whose checksum is the stored one; an
// undamaged file decrypts to its plain text.
#include <cstdint>
#include <string>

#include "cry_builder.h"
#include "engine/crc32.h"
#include "engine/crypt_unit.h"
#include "engine/method.h"
#include "fuzz_support.h"

namespace {

using namespace lockmere;
using namespace lockmere::fuzz;

constexpr char kHarness[] = "cry_file";
const std::string kPassword = "Fuzz-Pass-7";

std::string Describe(const Bytes& b) {
  return std::to_string(b.size()) + " bytes";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceProgramOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  const int mode = in.U8() % 6;
  Bytes file;
  Bytes plain;
  bool damaged = true;
  if (mode == 0) {
    file = in.Rest();
  } else {
    const int method = mode - 1;
    // Past one 10240-byte piece; the bit-serial DES of the legacy layouts is
    // slow, so their texts stay short.
    const std::size_t length = in.U16() % (IsWritableMethod(method) ? 12289 : 257);
    const Bytes pattern = in.Take(in.U8());
    plain.resize(length, 0);
    for (std::size_t i = 0; !pattern.empty() && i < length; ++i) {
      plain[i] = pattern[i % pattern.size()];
    }
    file = CryFile(method, kPassword, plain);
    const Bytes valid = file;
    Damage(file, in);
    damaged = file != valid;
  }

  Sandbox box;
  const std::string path = box.File("f.cry");
  const std::string target = box.File("f");
  WriteFile(path, file);

  TKV_Pwd engine;
  engine.SetClearPassword(kPassword.data(), kPassword.size());
  const CryptResult r = engine.DecryptFile(path);

  bool exists = false;
  FUZZ_CHECK(kHarness, IsRegularFile(path) && ReadFile(path, &exists) == file && exists,
             "the encrypted file changed (" + Describe(file) + ")");
  const std::string method = ReadMethodName(path);
  FUZZ_CHECK(kHarness, method == "-" || method == "DES" || method == "IDEA" || method == "3xDES",
             "unknown method name " + method);
  if (r != crOk) {
    FUZZ_CHECK(kHarness, box.Entries() == std::vector<std::string>{"f.cry"},
               "a failed decryption (" + std::to_string(r) + ") left files behind");
    FUZZ_CHECK(kHarness, damaged, "an undamaged file failed: " + std::to_string(r));
    return 0;
  }
  FUZZ_CHECK(kHarness, (box.Entries() == std::vector<std::string>{"f", "f.cry"}),
             "a decryption left other files than its output");
  const Bytes out = ReadFile(target);
  const auto sizeField = static_cast<int32_t>(GetLE32(file, 4));
  FUZZ_CHECK(kHarness, sizeField >= 0 && out.size() == static_cast<std::size_t>(sizeField),
             "the output has " + std::to_string(out.size()) + " bytes, the size field says " +
                 std::to_string(sizeField));
  FUZZ_CHECK(kHarness, Crc32Update(0, out.data(), out.size()) == GetLE32(file, 8),
             "the output does not match the stored checksum");
  if (!damaged) FUZZ_CHECK(kHarness, out == plain, "an undamaged file decrypted wrongly");
  return 0;
}
