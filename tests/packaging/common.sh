# Shared by the packaging tests: a temporary directory removed at the end,
# failure counting, and an installation of the build into a prefix.
# ctest reads exit status 77 as "skipped".

workdir=$(mktemp -d "${TMPDIR:-/tmp}/lockmere-packaging.XXXXXX") || exit 1
trap 'rm -rf "$workdir"' EXIT INT TERM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "passed"
  exit 0
}

# install_into BUILD_DIR PREFIX: `cmake --install`, its log shown on failure.
install_into() {
  if ! cmake --install "$1" --prefix "$2" >"$workdir/install.log" 2>&1; then
    cat "$workdir/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
  fi
}
