#!/usr/bin/env bash
# Builds the fuzz harnesses of tests/fuzz (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# seconds, starting from its checked-in seed inputs. Prints one line per
# harness, "NAME: N runs, K findings", and exits non-zero when any harness
# found something; the reproducer's path is printed on stderr. Replay a
# reproducer with: setsid -w build-fuzz/tests/fuzz/fuzz_NAME REPRODUCER
#
# The harnesses encrypt and wipe real files, only inside fresh directories
# of their own (under $LOCKMERE_FUZZ_DIR, else /dev/shm, else $TMPDIR).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "Usage: scripts/fuzz.sh SECONDS" >&2
  exit 2
fi

scripts/install-deps.sh --sanitize >&2
source scripts/sanitizer-env.sh
{
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_COMPILER=clang++ -DLOCKMERE_FUZZ=ON \
    -DLOCKMERE_BUILD_TESTS=OFF -DLOCKMERE_BUILD_BENCH=OFF
  cmake --build build-fuzz -j"$(nproc)" --target fuzzers
} >&2

harnesses=(cry_file database command_line settings)
bin=$PWD/build-fuzz/tests/fuzz
runs=$PWD/build-fuzz/fuzz-runs
mkdir -p "$runs"

# Cheaper bookkeeping while fuzzing: shorter allocation stacks in reports and
# no fake stacks for use-after-return (the test suite checks that).
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=8:detect_stack_use_after_return=0"

# One harness: the corpus it grows lives in build-fuzz; the seeds are read only.
run_one() {
  local name=$1 out="$runs/$1"
  # Qt keeps caches per path (the parsed settings files, directory entries)
  # that grow with every fresh directory, so the leak check after each input
  # of these two would run every time. (scripts/test.sh --sanitize replays
  # their corpora with the leak check on.)
  local leaks=1
  case "$name" in settings | command_line) leaks=0 ;; esac
  rm -rf "$out/findings" "$out/log"
  mkdir -p "$out/corpus" "$out/findings"
  local dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=("-dict=$PWD/tests/fuzz/$name.dict")
  # setsid: no controlling terminal, so nothing can wait for an answer.
  local status=0
  setsid -w "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -detect_leaks="$leaks" \
    -print_final_stats=1 -artifact_prefix="$out/findings/" "${dict[@]}" \
    "$out/corpus" "$PWD/tests/fuzz/corpus/$name" >"$out/log" 2>&1 || status=$?
  echo "$status" >"$out/status"
}

# As many harnesses at a time as there are processors.
jobs=$(nproc)
pids=()
for name in "${harnesses[@]}"; do
  run_one "$name" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait

failed=0
for name in "${harnesses[@]}"; do
  out="$runs/$name"
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
  [ -n "$n" ] || n=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$out/log" | tail -n 1)
  [ -n "$n" ] || n=0
  mapfile -t found < <(find "$out/findings" -type f | sort)
  status=$(cat "$out/status")
  findings=${#found[@]}
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
  echo "$name: $n runs, $findings findings"
  if [ "$findings" -ne 0 ]; then
    failed=1
    {
      echo "== $name: the fuzzer stopped (status $status); its log: $out/log"
      grep -E "invariant broken|ERROR: |runtime error|SUMMARY" "$out/log" | head -n 5 || true
      for f in "${found[@]}"; do echo "reproducer: $f"; done
    } >&2
  fi
done
exit "$failed"
