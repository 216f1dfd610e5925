// Botan 2, the third peer: its IDEA deciphers several blocks at once with
// SSE2, which makes it the fastest library for IDEA decryption.
#include <botan/cipher_mode.h>
#include <botan/version.h>

#include <exception>

#include "bench_common.h"
#include "cbc_runners.h"

namespace lockmere::bench {
namespace {

// Maps a method to the Botan cipher-mode name with no padding, so process covers exactly the len
// bytes given; any other method gets null, and MakeBotan then returns no runner.
const char* BotanName(EncryptionMethod method) {
  switch (method) {
    case Des:
      return "DES/CBC/NoPadding";
    case TripleDes:
      return "TripleDES/CBC/NoPadding";
    case Idea:
      return "IDEA/CBC/NoPadding";
    default:
      return nullptr;
  }
}

class BotanRunner : public CbcRunner {
 public:
  explicit BotanRunner(std::unique_ptr<Botan::Cipher_Mode> mode) : mode_(std::move(mode)) {}
  void Run(unsigned char* buf, std::size_t len) override {
    static const uint8_t kZeroIv[8] = {};
    try {
      // Starting the mode with a zero IV on every Run restarts the chain, so repeated runs over
      // the same buffer do the same work each time.
      mode_->start(kZeroIv, sizeof kZeroIv);
      mode_->process(buf, len);
    } catch (const std::exception& e) {
      Fail(std::string("Botan: ") + e.what());
    }
  }

 private:
  std::unique_ptr<Botan::Cipher_Mode> mode_;
};

}  // namespace

std::string BotanVersion() {
  return Botan::short_version_string();
}

std::unique_ptr<CbcRunner> MakeBotan(EncryptionMethod method, const unsigned char* key,
                                     bool encrypt) {
  const char* name = BotanName(method);
  if (!name) return nullptr;
  // Library exceptions from create or set_key become a BenchFailure, and a null from create means
  // this Botan build lacks the cipher.
  try {
    auto mode = Botan::Cipher_Mode::create(name, encrypt ? Botan::ENCRYPTION : Botan::DECRYPTION);
    if (!mode) return nullptr;
    mode->set_key(key, static_cast<std::size_t>(KeyLengthOf(method)));
    return std::make_unique<BotanRunner>(std::move(mode));
  } catch (const std::exception& e) {
    Fail(std::string("Botan: ") + e.what());
  }
}

}  // namespace lockmere::bench
