#!/usr/bin/env bash
# The Debian package made from a build folder, unpacked into a scratch
# folder: its file list, its control fields, its manual pages (rendered by
# man with warnings on), its copyright file and the packed program's
# version. scripts/package.sh also runs lintian, when installed, and fails on
# any error. Exits 77 (skipped) without Debian's packaging tools.
#   tests/package/package_test.sh BUILD_DIR
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "$1" && pwd)

for tool in dpkg-deb dpkg-shlibdeps man; do
  command -v $tool >/dev/null || { echo "skipped: $tool is missing (scripts/install-deps.sh)"; exit 77; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # description, command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

version=$("$source_dir/scripts/package/version.sh" "$build_dir")
if ! SPARSE_HOST_BUILD=$build_dir "$source_dir/scripts/package.sh" --no-build --deb-only --out "$scratch/dist" \
    >"$scratch/package.log" 2>&1; then
  cat "$scratch/package.log"
  echo "FAIL: scripts/package.sh"
  exit 1
fi
cat "$scratch/package.log"
deb=$scratch/dist/sparse-saver_${version}_$(dpkg --print-architecture).deb
check "the package is named for the version" test -f "$deb"
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The files people look for; anything more (a module installed beside the
# programs) may come and go.
for file in usr/bin/sparse-saver usr/bin/sparse-render \
    usr/share/xscreensaver/config/sparse-saver.xml usr/share/applications/sparse-saver.desktop \
    usr/share/icons/hicolor/32x32/apps/sparse-saver.png usr/share/icons/hicolor/48x48/apps/sparse-saver.png \
    usr/share/icons/hicolor/128x128/apps/sparse-saver.png \
    usr/share/man/man1/sparse-saver.1.gz usr/share/man/man1/sparse-render.1.gz \
    usr/share/doc/sparse-saver/copyright usr/share/doc/sparse-saver/changelog.gz; do
  check "holds /$file" test -f "$root/$file"
done
check "the hack is a link to the program" \
  test "$(readlink "$root/usr/libexec/xscreensaver/sparse-saver")" = ../../bin/sparse-saver
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -Ev '^\./(usr/.*)?$' || true)
check "everything under /usr" test -z "$outside"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: sparse-saver" test "$(field Package)" = sparse-saver
check "Version: $version" test "$(field Version)" = "$version"
check "Architecture: amd64" test "$(field Architecture)" = amd64
check "Section: x11" test "$(field Section)" = x11
check "Priority: optional" test "$(field Priority)" = optional
check "Recommends: xscreensaver" test "$(field Recommends)" = xscreensaver
depends=$(field Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libsdl2-2.0-0 libgtk-3-0 libfreetype6 libfontconfig1 libx11-6 libstdc++6; do
  check "Depends on $library" grep -qxF "$library" <<<"$depends"
done
check "a description" test "$(field Description | wc -l)" -gt 3

# One manual page for each program in /usr/bin, with every section, and no
# warning from man.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  page=$root/usr/share/man/man1/$name.1.gz
  check "a manual page for $name" test -f "$page"
  [ -f "$page" ] || continue
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/$name.txt")
  check "$name.1 renders without warnings${warnings:+: $warnings}" test -z "$warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    check "$name.1 has $section" grep -q "^$section\$" "$scratch/$name.txt"
  done
done
check "sparse-saver.1 gives the programs line" \
  grep -qF '"Sparse Saver"  sparse-saver --root  \n\' "$scratch/sparse-saver.txt"

copyright=$root/usr/share/doc/sparse-saver/copyright
check "copyright: machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright"
check "copyright: the MIT licence" grep -q '^License: Expat$' "$copyright"
check "copyright: the embedded font's licence" grep -q '^Files: DejaVuSansCondensed-Bold.ttf$' "$copyright"
check "copyright: the Bitstream Vera terms" grep -q '^License: bitstream-vera$' "$copyright"

check "the packed hack prints the package's version" \
  test "$("$root/usr/libexec/xscreensaver/sparse-saver" --version)" = "sparse-saver $version"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
