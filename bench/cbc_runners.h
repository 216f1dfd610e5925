// The CBC implementations the benchmark times side by side: the engine's
// BlockCipher and the two peer libraries, behind one small interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/block_cipher.h"
#include "engine/method.h"
#include "engine/simd_level.h"

namespace lockmere::bench {

// One cipher keyed for one direction. Every Run starts a new chain from a
// zero initial value and processes len bytes (a multiple of 8) in place.
class CbcRunner {
 public:
  virtual ~CbcRunner() = default;
  virtual void Run(unsigned char* buf, std::size_t len) = 0;
};

// The engine's cipher, called piece by piece as the file engine calls it, at
// the given vector level (decryption only; encryption is serial). With the
// checksum on, every byte is plain data and goes into the checksum in the same
// pass (after each piece for wide decryption); with it off the pass is the
// cipher alone.
class OursRunner : public CbcRunner {
 public:
  OursRunner(EncryptionMethod method, const unsigned char* key, bool encrypt, bool withChecksum,
             SimdLevel level = CpuSimdLevel());
  void Run(unsigned char* buf, std::size_t len) override;
  // The checksum of the last Run (0 when the checksum is off).
  uint32_t LastChecksum() const { return checksum_; }

 private:
  EncryptionMethod method_;
  unsigned char key_[kMaxKeyLength] = {};
  bool encrypt_;
  bool withChecksum_;
  uint32_t checksum_ = 0;
  SimdLevel level_;
  BlockCipher cipher_;
};

// Peers take keys and data in the usual big-endian word order of each cipher.
// They return null when the library lacks the cipher.

// Must be called once before MakeGcrypt; returns the library version.
std::string InitGcrypt();
std::unique_ptr<CbcRunner> MakeGcrypt(EncryptionMethod method, const unsigned char* key,
                                      bool encrypt);

std::string BotanVersion();
std::unique_ptr<CbcRunner> MakeBotan(EncryptionMethod method, const unsigned char* key,
                                     bool encrypt);

std::string OpensslVersion();
// DES and Triple-DES only, through the classic DES_* interface.
std::unique_ptr<CbcRunner> MakeOpenssl(EncryptionMethod method, const unsigned char* key,
                                       bool encrypt);

}  // namespace lockmere::bench
