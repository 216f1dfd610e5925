/*
 * Wraps a libgcrypt CBC handle as a CbcRunner for DES, Triple-DES and IDEA. InitGcrypt must run
 * first to finish library initialization. MakeGcrypt then opens and keys one handle per runner,
 * and the runner closes that handle when it is destroyed.
 */
#include <gcrypt.h>

#include "bench_common.h"
#include "cbc_runners.h"

namespace lockmere::bench {
namespace {

int GcryptAlgo(EncryptionMethod method) {
  switch (method) {
    case Des:
      return GCRY_CIPHER_DES;
    case TripleDes:
      return GCRY_CIPHER_3DES;
    case Idea:
      return GCRY_CIPHER_IDEA;
    default:
      return GCRY_CIPHER_NONE;
  }
}

class GcryptRunner : public CbcRunner {
 public:
  GcryptRunner(gcry_cipher_hd_t handle, bool encrypt) : handle_(handle), encrypt_(encrypt) {}
  // The runner owns the handle from construction on, and copying is deleted so the handle is
  // closed only once.
  ~GcryptRunner() override { gcry_cipher_close(handle_); }
  GcryptRunner(const GcryptRunner&) = delete;
  GcryptRunner& operator=(const GcryptRunner&) = delete;

  void Run(unsigned char* buf, std::size_t len) override {
    static const unsigned char kZeroIv[8] = {};
    // Resetting the IV on each Run restarts the chain from zero; a null input with length 0 tells
    // libgcrypt to work in place.
    gcry_error_t err = gcry_cipher_setiv(handle_, kZeroIv, sizeof kZeroIv);
    if (!err) {
      err = encrypt_ ? gcry_cipher_encrypt(handle_, buf, len, nullptr, 0)
                     : gcry_cipher_decrypt(handle_, buf, len, nullptr, 0);
    }
    if (err) Fail(std::string("libgcrypt: ") + gcry_strerror(err));
  }

 private:
  gcry_cipher_hd_t handle_;
  bool encrypt_;
};

}  // namespace

std::string InitGcrypt() {
  const char* version = gcry_check_version(nullptr);
  // Secure memory is turned off before initialization is declared finished.
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return version ? version : "?";
}

std::unique_ptr<CbcRunner> MakeGcrypt(EncryptionMethod method, const unsigned char* key,
                                      bool encrypt) {
  const int algo = GcryptAlgo(method);
  // Null when the method has no mapping or this libgcrypt build lacks the algorithm.
  if (algo == GCRY_CIPHER_NONE || gcry_cipher_test_algo(algo) != 0) return nullptr;
  gcry_cipher_hd_t handle;
  if (gcry_cipher_open(&handle, algo, GCRY_CIPHER_MODE_CBC, 0) != 0) return nullptr;
  // The runner is made before setkey, so the handle is still closed if Fail throws.
  auto runner = std::make_unique<GcryptRunner>(handle, encrypt);
  const gcry_error_t err =
      gcry_cipher_setkey(handle, key, static_cast<std::size_t>(KeyLengthOf(method)));
  if (err) Fail(std::string("libgcrypt setkey: ") + gcry_strerror(err));
  return runner;
}

}  // namespace lockmere::bench
