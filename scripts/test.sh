#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh             Release build in build/
#   scripts/test.sh --sanitize  clang build with AddressSanitizer and
#                               UndefinedBehaviorSanitizer in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") sanitize=0 ;;
  --sanitize) sanitize=1 ;;
  *)
    echo "Usage: scripts/test.sh [--sanitize]" >&2
    exit 2
    ;;
esac

if [ "$sanitize" -eq 0 ]; then
  scripts/install-deps.sh
  scripts/build.sh
  cd build
  ctest --output-on-failure -j"$(nproc)"
  exit 0
fi

scripts/install-deps.sh --sanitize
source scripts/sanitizer-env.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DLOCKMERE_SANITIZE=ON -DLOCKMERE_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$(nproc)"
cd build-sanitize
ctest --output-on-failure -j"$(nproc)"
