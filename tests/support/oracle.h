// Independent implementations to check our ciphers against: OpenSSL's
// libcrypto for DES and Triple-DES, libgcrypt for IDEA. CBC with a zero IV.
#pragma once

#include <vector>

namespace lockmere::test {

using Bytes = std::vector<unsigned char>;

Bytes OracleDesCbc(const Bytes& key8, const Bytes& data, bool encrypt);
Bytes OracleDesEcb(const Bytes& key8, const Bytes& data, bool encrypt);
Bytes OracleTripleDesCbc(const Bytes& key24, const Bytes& data, bool encrypt);
// Our IDEA keeps every 16-bit word low byte first; the oracle converts key,
// data and result to and from the big-endian words libgcrypt uses.
Bytes OracleIdeaCbc(const Bytes& key16, const Bytes& data, bool encrypt);

}  // namespace lockmere::test
