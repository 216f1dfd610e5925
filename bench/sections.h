// The three parts of a benchmark run. Each prints its own table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/method.h"

namespace lockmere::bench {

struct Options {
  std::size_t bufferBytes = 64 * (std::size_t{1} << 20);
  std::size_t fileBytes = 256 * (std::size_t{1} << 20);
  int reps = 3;
  std::string dir;  // parent of the temporary directory; empty for $TMPDIR or /tmp
};

struct CipherCase {
  EncryptionMethod method;
  const char* name;
  // The engine reads every 16-bit word low byte first, the peers high byte
  // first: key, data and result are swapped word by word to compare them.
  bool lowByteFirstWords;
};

inline const std::vector<CipherCase>& CipherCases() {
  static const std::vector<CipherCase> cases = {
      {Des, "DES", false},
      {TripleDes, "3DES", false},
      {Idea, "IDEA", true},
  };
  return cases;
}

// Best speeds of one cipher and direction in MB/s; 0 where a library lacks the cipher.
struct CipherSpeeds {
  const CipherCase* cipher;
  bool encrypt;
  double ours;          // cipher alone
  double oursChecksum;  // cipher with the checksum fused into the pass
  std::vector<double> peers;
  std::vector<double> levels;  // decryption at each vector level; 0 where not run
};

// Block ciphers on an in-memory buffer, ours against the peer libraries, after
// checking that all of them produce the same output.
std::vector<CipherSpeeds> RunCipherBench(const Options& options, unsigned char* buf);
// Our checksum against a plain table-driven CRC-32 on the same buffer.
void RunChecksumBench(const Options& options, const unsigned char* buf);
// Whole-file encryption and decryption, against our raw cipher speed.
void RunFileBench(const Options& options, const std::vector<CipherSpeeds>& raw);

// Formats a speed, or "n/a" for 0.
std::string FormatSpeed(double mbps);

}  // namespace lockmere::bench
