/*
 * Computes reference results for DES, Triple-DES and IDEA with two outside libraries, so tests can
 * compare the engine's output with them. The DES functions build key schedules from 8-byte slices
 * through one helper and run OpenSSL's CBC or ECB calls, each CBC call with its own zero IV. The
 * IDEA function initializes libgcrypt once per process, then byte-swaps the key, the input and the
 * result around a libgcrypt CBC run.
 */
#include "oracle.h"

#include <gcrypt.h>
#include <openssl/des.h>

#include <cstring>
#include <stdexcept>

namespace lockmere::test {
namespace {

// Builds a schedule from the first 8 bytes at key without parity or weak-key checks, so any test
// key is taken as given; the caller must supply at least 8 readable bytes.
DES_key_schedule Schedule(const unsigned char* key) {
  DES_cblock block;
  std::memcpy(block, key, 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&block, &ks);
  return ks;
}

// Swaps each pair of adjacent bytes, turning low-byte-first 16-bit words into high-byte-first and
// back; for example {1,2,3,4,5} becomes {2,1,4,3,5}, and an odd last byte stays in place.
Bytes SwapWords(Bytes v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

}  // namespace

Bytes OracleDesCbc(const Bytes& key8, const Bytes& data, bool encrypt) {
  DES_key_schedule ks = Schedule(key8.data());
  // A zero IV local to this call; OpenSSL updates it as it goes, so each call starts from zero and
  // no two calls chain.
  DES_cblock iv = {0};
  Bytes out(data.size());
  DES_ncbc_encrypt(data.data(), out.data(), static_cast<long>(data.size()), &ks, &iv,
                   encrypt ? DES_ENCRYPT : DES_DECRYPT);
  return out;
}

Bytes OracleDesEcb(const Bytes& key8, const Bytes& data, bool encrypt) {
  DES_key_schedule ks = Schedule(key8.data());
  Bytes out(data.size());
  // Only whole 8-byte blocks are processed; bytes of a trailing partial block keep their zero
  // value in out.
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    DES_ecb_encrypt(
        reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(data.data() + i)),
        reinterpret_cast<DES_cblock*>(out.data() + i), &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  }
  return out;
}

Bytes OracleTripleDesCbc(const Bytes& key24, const Bytes& data, bool encrypt) {
  // Keys 1, 2 and 3 come from bytes 0-7, 8-15 and 16-23, so key24 must hold 24 bytes.
  DES_key_schedule k1 = Schedule(key24.data()), k2 = Schedule(key24.data() + 8),
                   k3 = Schedule(key24.data() + 16);
  DES_cblock iv = {0};
  Bytes out(data.size());
  DES_ede3_cbc_encrypt(data.data(), out.data(), static_cast<long>(data.size()), &k1, &k2, &k3, &iv,
                       encrypt ? DES_ENCRYPT : DES_DECRYPT);
  return out;
}

Bytes OracleIdeaCbc(const Bytes& key16, const Bytes& data, bool encrypt) {
  // libgcrypt must be initialized before its first cipher call; the function-local static runs
  // this block once per process, and secure memory is turned off before initialization is marked
  // finished.
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
  gcry_cipher_hd_t h;
  // A nonzero result means IDEA in CBC mode cannot be opened, and the oracle throws instead of
  // returning a result.
  if (gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CBC, 0)) {
    throw std::runtime_error("libgcrypt has no IDEA");
  }
  // Key and data are swapped into libgcrypt's byte order here, and the result is swapped back on
  // return.
  const Bytes key = SwapWords(key16);
  gcry_cipher_setkey(h, key.data(), key.size());
  const unsigned char iv[8] = {0};
  gcry_cipher_setiv(h, iv, 8);
  Bytes buf = SwapWords(data);
  if (encrypt) {
    // Works in place on buf: a null input pointer tells libgcrypt to read from the output buffer.
    gcry_cipher_encrypt(h, buf.data(), buf.size(), nullptr, 0);
  } else {
    gcry_cipher_decrypt(h, buf.data(), buf.size(), nullptr, 0);
  }
  gcry_cipher_close(h);
  return SwapWords(buf);
}

}  // namespace lockmere::test
