// The data loop of file decryption: reads the data area, deciphers it, writes
// the plain bytes and computes their checksum. With the pipeline on (the
// default on a machine with more than one processor), a second thread computes
// the checksum of the written chunks while the next one is read and
// deciphered; memory stays a few chunks whatever the file size.
#pragma once

#include <cstdint>
#include <functional>

#include "block_cipher.h"
#include "crypt_result.h"
#include "file_io.h"

namespace lockmere {

struct DecipherOutcome {
  CryptResult result = crOk;
  bool wroteAny = false;  // plain data reached the output (it must be wiped)
  uint32_t crc = 0;       // checksum of the bytes written, valid on crOk
};

// Reads the data area of `blocks` cipher blocks from src at its current
// offset, deciphers it with `cipher` and writes the first `plainSize` bytes to
// out. Tests *stop
// within every 10240-byte piece and runs `pump` after each piece.
DecipherOutcome DecipherData(FileIo& io, int src, int out, BlockCipher& cipher, int64_t blocks,
                             int64_t plainSize, const volatile bool* stop,
                             const std::function<void()>& pump);

// Turns the checksum thread on or off (for the benchmark); on by default when
// the machine has more than one processor.
void SetDecryptPipeline(bool on) noexcept;
bool DecryptPipelineOn() noexcept;

}  // namespace lockmere
