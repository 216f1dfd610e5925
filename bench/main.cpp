// lockmere-bench: the speed of the engine's ciphers, checksum and whole-file
// operations, against libgcrypt, OpenSSL and Botan 2 on this machine.
//
//   lockmere-bench [--size-mb N] [--file-mb N] [--reps N] [--quick] [--dir PATH | PATH]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "cbc_runners.h"
#include "sections.h"

namespace lockmere::bench {
namespace {

// These sizes are used by --quick unless --size-mb or --file-mb is given, in either order.
constexpr std::size_t kQuickBufferMiB = 4;
constexpr std::size_t kQuickFileMiB = 16;
// The engine refuses files above INT32_MAX bytes.
constexpr std::size_t kMaxFileMiB = 2047;
constexpr std::size_t kMaxBufferMiB = 4096;

void PrintUsage() {
  std::printf(
      "usage: lockmere-bench [options] [DIR]\n"
      "  --size-mb N  in-memory buffer for the ciphers and the checksum (default 64)\n"
      "  --file-mb N  file for the whole-file runs (default 256)\n"
      "  --reps N     repetitions, the best one counts (default 3)\n"
      "  --quick      small sizes for a smoke run (%zu and %zu MiB)\n"
      "  --dir DIR    where the temporary directory goes (default $TMPDIR or /tmp)\n",
      kQuickBufferMiB, kQuickFileMiB);
}

// Accepts only a whole decimal from 1 to max with nothing after it; "12x", an empty string, 0 and
// max + 1 all fail.
std::size_t ParseCount(const std::string& option, const char* text, std::size_t max) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v == 0 || v > max) {
    Fail(option + " needs a number from 1 to " + std::to_string(max));
  }
  return static_cast<std::size_t>(v);
}

// Returns nothing when only the usage was asked for.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  bool quick = false;
  std::optional<std::size_t> bufferMiB, fileMiB;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the value and advances i past it, so that value is not read again
    // as an option.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return std::nullopt;
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--size-mb") {
      bufferMiB = ParseCount(arg, value(), kMaxBufferMiB);
    } else if (arg == "--file-mb") {
      fileMiB = ParseCount(arg, value(), kMaxFileMiB);
    } else if (arg == "--reps") {
      options.reps = static_cast<int>(ParseCount(arg, value(), 100));
    } else if (arg == "--dir") {
      options.dir = value();
    } else if (!arg.empty() && arg[0] != '-' && options.dir.empty()) {
      options.dir = arg;
    } else {
      Fail("unknown argument " + arg + " (see --help)");
    }
  }
  // Explicit sizes win over --quick; otherwise the sizes are a 64 MiB buffer and a 256 MiB file,
  // or 4 and 16 MiB with --quick.
  options.bufferBytes = bufferMiB.value_or(quick ? kQuickBufferMiB : 64) * kMiB;
  options.fileBytes = fileMiB.value_or(quick ? kQuickFileMiB : 256) * kMiB;
  return options;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    // Takes the first "model name" line and returns its text after the colon, with leading spaces
    // dropped.
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "unknown";
}

}  // namespace

std::string FormatSpeed(double mbps) {
  // Zero or less marks a missing measurement, since the benches store 0.0 for one.
  if (mbps <= 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", mbps);
  return text;
}

}  // namespace lockmere::bench

int main(int argc, char** argv) {
  using namespace lockmere::bench;
  try {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) return 0;
    // InitGcrypt runs before any MakeGcrypt call, the first of which comes in RunCipherBench.
    const std::string gcryptVersion = InitGcrypt();

    std::printf("lockmere-bench: best of %d, 1 MB = 10^6 bytes\n", options->reps);
    std::printf("  CPU: %s (%s, %zu processors online)\n  libgcrypt %s, %s, Botan %s\n\n",
                CpuModel().c_str(), lockmere::SimdLevelName(lockmere::CpuSimdLevel()),
                static_cast<std::size_t>(sysconf(_SC_NPROCESSORS_ONLN)), gcryptVersion.c_str(),
                OpensslVersion().c_str(), BotanVersion().c_str());
    // Flushing before each long section shows each result as it finishes, and keeps it ahead of
    // any error message on stderr.
    std::fflush(stdout);

    std::vector<unsigned char> buffer(options->bufferBytes);
    FillPattern(buffer.data(), buffer.size(), 0x627566u);
    const std::vector<CipherSpeeds> speeds = RunCipherBench(*options, buffer.data());
    std::fflush(stdout);
    RunChecksumBench(*options, buffer.data());
    std::fflush(stdout);
    // Frees the buffer before the file runs.
    buffer = {};
    // Receives the cipher speeds for its raw column.
    RunFileBench(*options, speeds);
  } catch (const BenchFailure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "lockmere-bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
