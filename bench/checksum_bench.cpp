/*
 * Times the engine's Crc32Update against a plain byte-at-a-time table CRC-32 over the shared
 * buffer, then prints both speeds and their ratio. Before timing, the reference is checked against
 * the standard check value for "123456789", so the comparison is with a known-correct CRC.
 */
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench_common.h"
#include "engine/crc32.h"
#include "sections.h"

namespace lockmere::bench {
namespace {

using CrcTable = std::array<uint32_t, 256>;

CrcTable MakeCrcTable() {
  CrcTable t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Each entry is its byte shifted through eight rounds of bitwise division by the reflected
    // polynomial 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    t[n] = c;
  }
  return t;
}

// The standard reflected CRC-32, one table lookup per byte.
uint32_t ReferenceCrc32(const CrcTable& t, const unsigned char* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

// Each result is stored here because writes to a volatile cannot be dropped, so the timed calls
// cannot be removed as having no effect.
volatile uint32_t sink;

}  // namespace

void RunChecksumBench(const Options& options, const unsigned char* buf) {
  const CrcTable table = MakeCrcTable();
  const char* check = "123456789";
  if (ReferenceCrc32(table, reinterpret_cast<const unsigned char*>(check), std::strlen(check)) !=
      0xCBF43926u) {
    Fail("the reference CRC-32 gives the wrong check value");
  }

  const std::size_t n = options.bufferBytes;
  const auto best =
      BestOfInterleaved(options.reps, {
                                          [&] { sink = Crc32Update(0, buf, n); },
                                          [&] { sink = ReferenceCrc32(table, buf, n); },
                                      });
  const double ours = MBps(n, best[0]), reference = MBps(n, best[1]);
  std::printf("\nChecksum, %zu MiB buffer, MB/s\n", n / kMiB);
  std::printf("  %-34s %10s\n", "Crc32Update (ours)", FormatSpeed(ours).c_str());
  std::printf("  %-34s %10s\n", "CRC-32 byte table loop (reference)",
              FormatSpeed(reference).c_str());
  // Above 1 means ours is faster; e.g. 3000 against 1000 MB/s prints 3.00.
  std::printf("  %-34s %10.2f\n", "ours/reference", ours / reference);
}

}  // namespace lockmere::bench
