#!/usr/bin/env bash
# Installs the Debian packages Lockmere needs to build and test, when missing.
# With --sanitize, also clang with its sanitizer and libFuzzer runtimes and
# the symbolizer, for scripts/test.sh --sanitize and scripts/fuzz.sh.
# Safe to run any number of times.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev
  libssl-dev libgcrypt20-dev libbotan-2-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  adwaita-icon-theme shared-mime-info desktop-file-utils
  appstream man-db groff-base libxml2-utils
  dpkg-dev file
  xvfb xauth
)
if [ "${1:-}" = --sanitize ]; then
  # libclang-rt-14-dev holds the AddressSanitizer, UndefinedBehaviorSanitizer
  # and libFuzzer runtimes; llvm-14 the symbolizer for readable reports.
  packages+=(clang libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Please install as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
