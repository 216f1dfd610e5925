# Sourced by scripts/test.sh --sanitize and scripts/fuzz.sh: how the
# sanitizers report. Every report ends the process with an error, with a
# symbolised stack.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/../tests/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
command -v llvm-symbolizer >/dev/null || export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
unset here
