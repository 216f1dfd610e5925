// Shared helpers of lockmere-bench: timing, reproducible data and failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lockmere::bench {

// Stops the run: main prints the message, cleans up and exits non-zero.
struct BenchFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] inline void Fail(const std::string& message) {
  throw BenchFailure(message);
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Throughput in MB/s (10^6 bytes per second).
inline double MBps(std::size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

// Wall-clock seconds taken by fn().
template <class Fn>
double TimeOnce(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

// Runs every job once per repetition, in order, and returns each job's best
// (shortest) time. Interleaving the jobs lets a change in machine load hit
// all of them alike instead of one whole series.
inline std::vector<double> BestOfInterleaved(int reps,
                                             const std::vector<std::function<void()>>& jobs) {
  std::vector<double> best(jobs.size(), 0.0);
  for (int r = 0; r < reps; ++r) {
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const double t = TimeOnce(jobs[j]);
      if (r == 0 || t < best[j]) best[j] = t;
    }
  }
  return best;
}

// Fills p with a pseudo-random stream that depends only on its start value (splitmix64),
// so a file can be regenerated piece by piece to check it.
inline void FillPattern(unsigned char* p, std::size_t n, uint64_t start) {
  uint64_t s = start;
  for (std::size_t i = 0; i < n; i += 8) {
    s += 0x9E3779B97F4A7C15u;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    for (std::size_t k = 0; k < 8 && i + k < n; ++k)
      p[i + k] = static_cast<unsigned char>(z >> (8 * k));
  }
}

}  // namespace lockmere::bench
