#!/bin/sh
# Runs one validator on the installed files:
#   desktop   desktop-file-validate on the desktop entry, with no message at all
#   appstream appstreamcli validate --no-net on the metainfo, and validate-tree
#             on the installed tree (metainfo, desktop entry and icon together)
#   man       man --warnings -l on each manual page, with no warning
# Skipped (77) only when the validator itself is not installed.
# Usage: validators_test.sh BUILD_DIR desktop|appstream|man
set -u
build_dir=${1:?usage: validators_test.sh BUILD_DIR desktop|appstream|man}
which=${2:?usage: validators_test.sh BUILD_DIR desktop|appstream|man}
. "$(dirname "$0")/common.sh"

case $which in
desktop) tool=desktop-file-validate package=desktop-file-utils ;;
appstream) tool=appstreamcli package=appstream ;;
man) tool=man package=man-db ;;
*) echo "unknown validator $which" >&2 && exit 2 ;;
esac
command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (package $package)"

# The tree as a package lays it out, so validate-tree finds it under usr/.
root="$workdir/root"
install_into "$build_dir" "$root/usr"
share="$root/usr/share"
id=org.lockmere.lockmere

case $which in
desktop)
  # Hints and warnings count too: the tool prints nothing for a clean file.
  out=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"
  ;;
appstream)
  appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >&2 ||
    fail "appstreamcli validate refuses the metainfo"
  appstreamcli validate-tree --no-net "$root" >&2 || fail "appstreamcli validate-tree refuses the tree"
  ;;
man)
  for page in "$share/man/man1/lockmere.1" "$share/man/man1/lockmere-cli.1"; do
    for warnings in "--warnings" "--warnings=w"; do
      out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man "$warnings" -l "$page" 2>&1 >"$workdir/page.txt")
      [ -z "$out" ] || fail "man $warnings -l $page: $out"
      grep -q SYNOPSIS "$workdir/page.txt" || fail "man -l $page shows no SYNOPSIS"
    done
  done
  ;;
esac

finish
