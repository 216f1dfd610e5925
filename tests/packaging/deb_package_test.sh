#!/bin/sh
# Builds the Debian package with `cpack -G DEB` (into a temporary directory,
# not the build directory), unpacks it into a temporary root with
# `dpkg-deb -x`, and checks its fields, its contents and that the unpacked
# lockmere-cli runs and tells the project's version.
# Usage: deb_package_test.sh BUILD_DIR VERSION
set -u
build_dir=${1:?usage: deb_package_test.sh BUILD_DIR VERSION}
version=${2:?usage: deb_package_test.sh BUILD_DIR VERSION}
. "$(dirname "$0")/common.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (scripts/install-deps.sh installs it)"
done

out="$workdir/out"
if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$workdir/cpack.log" 2>&1; then
  cat "$workdir/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
deb=$(ls "$out"/*.deb 2>/dev/null)
[ -n "$deb" ] && [ "$(echo "$deb" | wc -l)" -eq 1 ] || { echo "FAIL: no single .deb in $out" >&2; exit 1; }
[ "$(basename "$deb")" = "lockmere_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lockmere ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
# Depends comes from the programs' libraries.
depends=$(field Depends)
for lib in libc6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

root="$workdir/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }
id=org.lockmere.lockmere
for f in \
  bin/lockmere \
  bin/lockmere-cli \
  share/lockmere/Lockmere.html \
  share/lockmere/lockmere.svg \
  share/icons/hicolor/scalable/apps/$id.svg \
  share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml \
  share/mime/packages/$id.xml \
  share/man/man1/lockmere.1 \
  share/man/man1/lockmere-cli.1 \
  share/bash-completion/completions/lockmere-cli \
  share/zsh/vendor-completions/_lockmere-cli \
  share/fish/vendor_completions.d/lockmere-cli.fish \
  share/kio/servicemenus/$id.encrypt.desktop \
  share/nemo/actions/$id.decrypt.nemo_action; do
  [ -s "$root/usr/$f" ] || fail "the package lacks /usr/$f"
done
# Nothing outside /usr, and no build or test files.
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "the package holds more than /usr: $extra"
if dpkg-deb -c "$deb" | grep -Eq 'test|bench|selfcheck|\.a$|\.h$'; then
  fail "the package holds build or test files"
fi

# The unpacked program runs and has the one version everywhere.
for program in lockmere-cli lockmere; do
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1)
  [ "$got" = "$program $version" ] || fail "$program --version says: $got"
done
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo's release is not $version"
for page in lockmere lockmere-cli; do
  head -1 "$root/usr/share/man/man1/$page.1" | grep -q "\"Lockmere $version\"" ||
    fail "the manual page $page(1) is not of version $version"
done

finish
