// OpenSSL 3 marks the classic DES_* interface deprecated, but it is still the
// library's fastest DES path, which is the one worth measuring against.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

#include "bench_common.h"
#include "cbc_runners.h"

namespace lockmere::bench {
namespace {

class OpensslDesRunner : public CbcRunner {
 public:
  // The key holds keyCount consecutive 8-byte DES keys, and each gets its own schedule; the
  // unchecked setter skips parity and weak-key checks. Single DES uses only the first schedule.
  OpensslDesRunner(const unsigned char* key, int keyCount, bool encrypt)
      : triple_(keyCount == 3), enc_(encrypt ? DES_ENCRYPT : DES_DECRYPT) {
    for (int i = 0; i < keyCount; ++i) {
      DES_cblock k;
      std::memcpy(k, key + 8 * i, 8);
      DES_set_key_unchecked(&k, &schedules_[i]);
    }
  }

  void Run(unsigned char* buf, std::size_t len) override {
    // A fresh zero IV on each Run restarts the chain, and the call updates only this local copy.
    DES_cblock iv = {};
    const long n = static_cast<long>(len);
    if (triple_) {
      // The same buffer is both source and destination, so the data is processed in place.
      DES_ede3_cbc_encrypt(buf, buf, n, &schedules_[0], &schedules_[1], &schedules_[2], &iv, enc_);
    } else {
      DES_ncbc_encrypt(buf, buf, n, &schedules_[0], &iv, enc_);
    }
  }

 private:
  DES_key_schedule schedules_[3] = {};
  bool triple_;
  int enc_;
};

}  // namespace

std::string OpensslVersion() {
  return OpenSSL_version(OPENSSL_VERSION);
}

std::unique_ptr<CbcRunner> MakeOpenssl(EncryptionMethod method, const unsigned char* key,
                                       bool encrypt) {
  switch (method) {
    case Des:
      return std::make_unique<OpensslDesRunner>(key, 1, encrypt);
    case TripleDes:
      return std::make_unique<OpensslDesRunner>(key, 3, encrypt);
    default:
      // Any other method, IDEA included, gets no runner, and its column shows n/a.
      return nullptr;
  }
}

}  // namespace lockmere::bench
