#!/bin/sh
# Installs a build into a temporary prefix and checks what a desktop and a
# shell find there: the programs, help page, icons, desktop entry, MIME type,
# AppStream metainfo, manual pages, completion and file-manager actions.
# Usage: install_test.sh BUILD_DIR
set -u
build_dir=${1:?usage: install_test.sh BUILD_DIR}
. "$(dirname "$0")/common.sh"

prefix="$workdir/prefix"
install_into "$build_dir" "$prefix"

id=org.lockmere.lockmere
share="$prefix/share"
for f in \
  lockmere/Lockmere.html \
  lockmere/lockmere.svg \
  icons/hicolor/scalable/apps/$id.svg \
  applications/$id.desktop \
  metainfo/$id.metainfo.xml \
  mime/packages/$id.xml \
  man/man1/lockmere.1 \
  man/man1/lockmere-cli.1 \
  bash-completion/completions/lockmere-cli \
  bash-completion/completions/lockmere \
  zsh/site-functions/_lockmere-cli \
  fish/vendor_completions.d/lockmere-cli.fish \
  kio/servicemenus/$id.encrypt.desktop \
  kio/servicemenus/$id.decrypt.desktop \
  nemo/actions/$id.encrypt.nemo_action \
  nemo/actions/$id.decrypt.nemo_action; do
  [ -s "$share/$f" ] || fail "$f is not installed"
done
for b in lockmere lockmere-cli; do
  [ -x "$prefix/bin/$b" ] || fail "bin/$b is not installed"
done

# The help page has a topic for every help context the program opens.
for context in 10 20 50 60 70 80; do
  grep -q "id=\"context-$context\"" "$share/lockmere/Lockmere.html" ||
    fail "the help page has no topic for context $context"
done

# One application id: the desktop entry's name, its icon, the metainfo's id,
# launchable and icon, and the MIME type's icon.
desktop="$share/applications/$id.desktop"
metainfo="$share/metainfo/$id.metainfo.xml"
mime="$share/mime/packages/$id.xml"
grep -q "^Icon=$id\$" "$desktop" || fail "the desktop entry's icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<icon name=\"$id\"/>" "$mime" || fail "the MIME type's icon is not $id"
grep -q '^Exec=lockmere %F$' "$desktop" || fail "Exec does not take file names"
grep -q '^MimeType=.*application/x-lockmere-crypted;' "$desktop" ||
  fail "the desktop entry does not open encrypted files"

if command -v xmllint >/dev/null 2>&1; then
  for xml in "$mime" "$metainfo"; do
    xmllint --noout "$xml" || fail "xmllint refuses $xml"
  done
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
for svg in "$share/lockmere/lockmere.svg" "$share/icons/hicolor/scalable/apps/$id.svg"; do
  grep -q '<svg' "$svg" || fail "$svg is not an SVG image"
done

# The file managers' actions start the window with the selected files:
# encrypting any file, decrypting ".cry" files.
for action in encrypt decrypt; do
  menu="$share/kio/servicemenus/$id.$action.desktop"
  nemo="$share/nemo/actions/$id.$action.nemo_action"
  [ -x "$menu" ] || fail "$menu is not executable, so Dolphin would not show it"
  grep -qx 'Exec=lockmere %F' "$menu" || fail "$menu does not pass the files"
  grep -qx 'Exec=lockmere %F' "$nemo" || fail "$nemo does not pass the files"
  grep -qi "^Name=$action with Lockmere\$" "$menu" || fail "$menu is not named"
  grep -qi "^Name=$action with Lockmere\$" "$nemo" || fail "$nemo is not named"
done
grep -qx 'MimeType=application/x-lockmere-crypted;' "$share/kio/servicemenus/$id.decrypt.desktop" ||
  fail "Dolphin's Decrypt is not for encrypted files"
grep -qx 'Extensions=cry;' "$share/nemo/actions/$id.decrypt.nemo_action" ||
  fail "Nemo's Decrypt is not for encrypted files"

finish
