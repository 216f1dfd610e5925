#!/bin/sh
# Installs a build into a temporary prefix and checks the desktop integration:
# the help page, the icons, the desktop entry and the MIME type.
# Usage: install_test.sh BUILD_DIR
set -u

build_dir=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lockmere-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT INT TERM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cmake --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "FAIL: cmake --install" >&2
  exit 1
fi
rm -f "$prefix.log"

share="$prefix/share"
for f in \
  lockmere/Lockmere.html \
  lockmere/lockmere.svg \
  icons/hicolor/scalable/apps/lockmere.svg \
  applications/lockmere.desktop \
  mime/packages/lockmere.xml; do
  [ -s "$share/$f" ] || fail "$f is not installed"
done

# The help page has a topic for every help context the program opens.
for context in 10 20 50 60 70 80; do
  grep -q "id=\"context-$context\"" "$share/lockmere/Lockmere.html" ||
    fail "the help page has no topic for context $context"
done

desktop="$share/applications/lockmere.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
else
  echo "note: desktop-file-validate not found (package desktop-file-utils)" >&2
fi
grep -q '^Exec=lockmere %F$' "$desktop" || fail "Exec does not take file names"
grep -q '^MimeType=.*application/x-lockmere-crypted;' "$desktop" ||
  fail "the desktop entry does not open encrypted files"

mime="$share/mime/packages/lockmere.xml"
if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout "$mime" || fail "xmllint refuses $mime"
fi
grep -q '<mime-type type="application/x-lockmere-crypted">' "$mime" || fail "no MIME type in $mime"
grep -q '<glob pattern="\*\.cry"' "$mime" || fail "no *.cry glob in $mime"
grep -q 'value="KV9' "$mime" || fail "no magic in $mime"

# The MIME database tool compiles the type, and the icons are SVG.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database refuses $mime"
  grep -q 'application/x-lockmere-crypted' "$share/mime/globs2" 2>/dev/null ||
    fail "update-mime-database did not take the type"
fi
for svg in "$share/lockmere/lockmere.svg" "$share/icons/hicolor/scalable/apps/lockmere.svg"; do
  grep -q '<svg' "$svg" || fail "$svg is not an SVG image"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install test passed"
