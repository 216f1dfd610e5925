/*
 * Verifies and then times each cipher case in CBC, in both directions. It covers the engine with
 * and without the checksum, the engine's decryption at each vector level the CPU supports, and
 * each peer library. VerifyCipher must pass before TimeDirection runs, so the timings compare
 * outputs known to match. Each direction becomes one CipherSpeeds row whose vectors follow the
 * order of Peers() and Levels(), and PrintSpeeds and PrintRatios rely on that order for their
 * columns. The rows are returned so the file benchmark can show the raw cipher speed.
 */
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "cbc_runners.h"
#include "engine/crc32.h"
#include "engine/crypt_unit.h"
#include "sections.h"

namespace lockmere::bench {
namespace {

using Bytes = std::vector<unsigned char>;
using MakePeer = std::unique_ptr<CbcRunner> (*)(EncryptionMethod, const unsigned char*, bool);

struct PeerLibrary {
  const char* name;
  MakePeer make;
};

// This order fixes the order of the peer columns and of CipherSpeeds::peers.
const std::vector<PeerLibrary>& Peers() {
  static const std::vector<PeerLibrary> peers = {
      {"libgcrypt", &MakeGcrypt},
      {"OpenSSL", &MakeOpenssl},
      {"Botan", &MakeBotan},
  };
  return peers;
}

const std::vector<SimdLevel>& Levels() {
  static const std::vector<SimdLevel> levels = {SimdLevel::kPortable, SimdLevel::kAvx2,
                                                SimdLevel::kAvx512};
  return levels;
}

const char* DirectionName(bool encrypt) {
  return encrypt ? "encrypt" : "decrypt";
}

// Swaps the two bytes of each 16-bit word; an odd last byte stays where it is.
void SwapWords(Bytes& v) {
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
}

// In the peers' word order when the cipher needs it.
Bytes ForPeer(const CipherCase& c, Bytes v) {
  if (c.lowByteFirstWords) SwapWords(v);
  return v;
}

Bytes KeyFor(const CipherCase& c) {
  Bytes key(static_cast<std::size_t>(KeyLengthOf(c.method)));
  FillPattern(key.data(), key.size(), 0x6B6579u + static_cast<uint64_t>(c.method));
  return key;
}

// Takes data by value, so the caller's input stays unchanged and the processed copy is returned.
Bytes RunOn(CbcRunner& runner, Bytes data) {
  runner.Run(data.data(), data.size());
  return data;
}

// Our result against a peer's on the same key and input, in our word order.
void CheckPeer(const CipherCase& c, const PeerLibrary& peer, const Bytes& key, bool encrypt,
               const Bytes& input, const Bytes& expected) {
  // The key and input go into the peer's word order, and the output comes back into ours before
  // comparing; a null runner means the library lacks the cipher, and that peer is skipped.
  auto runner = peer.make(c.method, ForPeer(c, key).data(), encrypt);
  if (!runner) return;
  if (ForPeer(c, RunOn(*runner, ForPeer(c, input))) != expected) {
    Fail(std::string(c.name) + " " + DirectionName(encrypt) + ": our output differs from " +
         peer.name + "'s");
  }
}

// Checks, on a sample spanning several engine pieces, that our cipher with and
// without the checksum and every peer that has the cipher agree, so the
// timings compare the same work.
void VerifyCipher(const CipherCase& c, const Bytes& key) {
  // Three full pieces plus five 8-byte blocks, so the engine crosses piece boundaries and ends on
  // a partial piece.
  Bytes plain(3 * kPieceSize + 5 * 8);
  FillPattern(plain.data(), plain.size(), 0x706C61696Eu);
  const uint32_t plainCrc = Crc32Update(0, plain.data(), plain.size());

  OursRunner enc(c.method, key.data(), true, false), encCrc(c.method, key.data(), true, true);
  OursRunner dec(c.method, key.data(), false, false), decCrc(c.method, key.data(), false, true);
  const Bytes cipherText = RunOn(enc, plain);
  const std::string what = std::string(c.name) + ": ";
  if (cipherText == plain) Fail(what + "encryption left the data unchanged");
  // The checksum runs must give the same bytes and a checksum equal to the CRC of the plain
  // sample, in both directions.
  if (RunOn(encCrc, plain) != cipherText || encCrc.LastChecksum() != plainCrc) {
    Fail(what + "encryption with the checksum differs from the cipher alone");
  }
  if (RunOn(dec, cipherText) != plain) Fail(what + "decryption does not restore the data");
  if (RunOn(decCrc, cipherText) != plain || decCrc.LastChecksum() != plainCrc) {
    Fail(what + "decryption with the checksum differs from the cipher alone");
  }
  for (const SimdLevel level : Levels()) {
    // Levels above what the CPU runs are skipped, not failed.
    if (level > CpuSimdLevel()) continue;
    OursRunner wide(c.method, key.data(), false, false, level);
    if (RunOn(wide, cipherText) != plain) {
      Fail(what + "decryption at level " + SimdLevelName(level) + " does not restore the data");
    }
  }
  for (const PeerLibrary& peer : Peers()) {
    CheckPeer(c, peer, key, true, plain, cipherText);
    CheckPeer(c, peer, key, false, cipherText, plain);
  }
}

CipherSpeeds TimeDirection(const Options& options, const CipherCase& c, const Bytes& key,
                           bool encrypt, unsigned char* buf) {
  // Word order does not change the work done, so the peers take the key as is.
  std::vector<std::unique_ptr<CbcRunner>> runners;
  // Slots: 0 is ours and 1 is ours with the checksum, then one per peer (null if it lacks the
  // cipher), then one per level (null when encrypting or above the CPU level). For IDEA
  // encryption, with OpenSSL lacking IDEA, the slots are ours, ours+crc, libgcrypt, null, Botan,
  // null, null, null.
  runners.push_back(std::make_unique<OursRunner>(c.method, key.data(), encrypt, false));
  runners.push_back(std::make_unique<OursRunner>(c.method, key.data(), encrypt, true));
  for (const PeerLibrary& peer : Peers())
    runners.push_back(peer.make(c.method, key.data(), encrypt));
  // Decryption at every vector level the processor runs (the best is "ours").
  for (const SimdLevel level : Levels()) {
    if (!encrypt && level <= CpuSimdLevel()) {
      runners.push_back(std::make_unique<OursRunner>(c.method, key.data(), false, false, level));
    } else {
      runners.push_back(nullptr);
    }
  }

  std::vector<std::function<void()>> jobs;
  for (auto& runner : runners) {
    // Only non-null runners get a job, so best can hold fewer entries than runners.
    if (runner) jobs.push_back([&runner, buf, &options] { runner->Run(buf, options.bufferBytes); });
  }
  const std::vector<double> best = BestOfInterleaved(options.reps, jobs);

  std::vector<double> mbps;
  std::size_t job = 0;
  // job advances only past non-null runners, which maps best back to its slots; null slots get
  // 0.0, which FormatSpeed prints as n/a.
  for (auto& runner : runners)
    mbps.push_back(runner ? MBps(options.bufferBytes, best[job++]) : 0.0);
  const auto peersEnd = mbps.begin() + 2 + static_cast<std::ptrdiff_t>(Peers().size());
  return {&c,
          encrypt,
          mbps[0],
          mbps[1],
          std::vector<double>(mbps.begin() + 2, peersEnd),
          std::vector<double>(peersEnd, mbps.end())};
}

void PrintSpeeds(const std::vector<CipherSpeeds>& results) {
  std::printf("  %-6s %-9s %10s %10s", "cipher", "direction", "ours", "ours+crc");
  for (const PeerLibrary& peer : Peers()) std::printf(" %10s", peer.name);
  for (const SimdLevel level : Levels()) std::printf(" %10s", SimdLevelName(level));
  std::printf("\n");
  for (const CipherSpeeds& r : results) {
    std::printf("  %-6s %-9s %10s %10s", r.cipher->name, DirectionName(r.encrypt),
                FormatSpeed(r.ours).c_str(), FormatSpeed(r.oursChecksum).c_str());
    for (double p : r.peers) std::printf(" %10s", FormatSpeed(p).c_str());
    for (double p : r.levels) std::printf(" %10s", FormatSpeed(p).c_str());
    std::printf("\n");
  }
  std::printf("  (ours = decryption at the best level, %s; the last columns each level)\n",
              SimdLevelName(CpuSimdLevel()));
}

void PrintRatios(const std::vector<CipherSpeeds>& results) {
  std::printf("\nRatios, ours (cipher alone) / faster peer; ours+crc / ours\n");
  for (const CipherSpeeds& r : results) {
    // Picks the peer with the highest speed, and a tie keeps the earlier one; if every peer is
    // 0.0, slot 0 stays chosen and no ratio is printed for it.
    std::size_t fastest = 0;
    for (std::size_t i = 1; i < r.peers.size(); ++i) {
      if (r.peers[i] > r.peers[fastest]) fastest = i;
    }
    std::printf("  %-6s %-9s", r.cipher->name, DirectionName(r.encrypt));
    if (r.peers[fastest] > 0) {
      // Above 1 means ours is faster; e.g. 300 against 200 MB/s gives 1.50.
      std::printf("  ours/%-9s = %5.2f", Peers()[fastest].name, r.ours / r.peers[fastest]);
    }
    // Against every other peer too.
    for (std::size_t i = 0; i < r.peers.size(); ++i) {
      if (i != fastest && r.peers[i] > 0) {
        std::printf("  ours/%s = %5.2f", Peers()[i].name, r.ours / r.peers[i]);
      }
    }
    std::printf("  ours+crc/ours = %5.2f\n", r.oursChecksum / r.ours);
  }
}

}  // namespace

std::vector<CipherSpeeds> RunCipherBench(const Options& options, unsigned char* buf) {
  std::vector<CipherSpeeds> results;
  // Each case adds its encrypt row and then its decrypt row, and nothing is printed until every
  // case has been timed.
  for (const CipherCase& c : CipherCases()) {
    const Bytes key = KeyFor(c);
    VerifyCipher(c, key);
    for (bool encrypt : {true, false})
      results.push_back(TimeDirection(options, c, key, encrypt, buf));
  }
  std::printf(
      "Block ciphers, CBC with zero IV, %zu MiB buffer in place, MB/s (our cipher in %zu-byte "
      "pieces)\n",
      options.bufferBytes / kMiB, kPieceSize);
  std::printf("  outputs checked equal to the peers' before timing\n");
  PrintSpeeds(results);
  PrintRatios(results);
  return results;
}

}  // namespace lockmere::bench
