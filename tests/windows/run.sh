#!/usr/bin/env bash
# The Windows stage of the test command: cross-compiles the saver with
# MinGW-w64 (warnings are errors), checks that it imports only system DLLs
# and carries every resource and its version information, packs the zip
# people download and checks it, then runs it under Wine on a virtual X
# display (tests/windows/wine_session.sh). Skips with one line when the cross
# compiler or Wine is missing (scripts/install-deps.sh --windows installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

wine=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ -z "$wine" ]; then
  echo "== Windows build: skipped (needs g++-mingw-w64-x86-64 and wine64: scripts/install-deps.sh --windows)"
  exit 0
fi

echo "== Windows build"
scripts/build-windows.sh -DSPARSE_WERROR=ON
windows_dir=${SPARSE_WINDOWS_BUILD:-build-windows}
host_dir=${SPARSE_HOST_BUILD:-build}
saver=$windows_dir/SparseSaver.scr
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Imports: only DLLs every Windows has (the C runtime as msvcrt or the
# universal runtime's api sets).
system_dll='^(KERNEL32|USER32|GDI32|OPENGL32|GLU32|WINMM|ADVAPI32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$'
headers=$(x86_64-w64-mingw32-objdump -p "$saver")
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
foreign=$(grep -Eiv "$system_dll" <<<"$imports" || true)
if [ -z "$foreign" ]; then pass "imports only system DLLs: $(echo $imports)"; else fail "imports $(echo $foreign)"; fi
if grep -q 'Subsystem.*(Windows GUI)' <<<"$headers"; then
  pass "GUI subsystem"
else
  fail "not a GUI program"
fi

# Resources, read back from the executable.
listing=$(x86_64-w64-mingw32-windres -i "$saver" -O rc)
expect_resource() {  # description, pattern in the decoded script
  if grep -Eq "$2" <<<"$listing"; then pass "$1"; else fail "$1 missing"; fi
}
expect_resource "dialog 104" '^104 DIALOGEX 0, 0, 187, 124$'
expect_resource "dialog 104's Sound box" 'AUTOCHECKBOX "Sound", 1000,'
expect_resource "bitmap 108" '^108 2 /\* RT_BITMAP \*/$'
expect_resource "icon group 1" '^1 14 /\* RT_GROUP_ICON \*/$'
expect_resource "string 1" '^  1, "Sparse screen saver"$'
expect_resource "module 109 of type RC_RTDATA" '^109 "RC_RTDATA"$'
# Version information from the one version number of the build.
version=$(scripts/package/version.sh "$windows_dir")
IFS=. read -r major minor patch <<<"$version"
expect_resource "version $version as numbers" "^ FILEVERSION $major, $minor, $patch, 0\$"
expect_resource "product version $version as numbers" "^ PRODUCTVERSION $major, $minor, $patch, 0\$"
expect_resource "a program, not a library" '^ FILETYPE 0x1$'
for value in "\"ProductName\", \"Sparse Saver\"" "\"ProductVersion\", \"$version\"" \
    "\"FileVersion\", \"$version\"" "\"FileDescription\", \"Sparse screen saver\"" \
    "\"OriginalFilename\", \"SparseSaver.scr\""; do
  expect_resource "version value $value" "^      VALUE $value\$"
done

# The module's bytes, whole, in the resource section.
module=$host_dir/generated/sparse.xm
section=$(mktemp)
trap 'rm -f "$section"' EXIT
x86_64-w64-mingw32-objcopy -O binary -j .rsrc "$saver" "$section"
offset=$(grep -obUa "Extended Module: " "$section" | head -1 | cut -d: -f1)
if [ -n "$offset" ] && cmp -s -n "$(stat -c %s "$module")" <(tail -c +$((offset + 1)) "$section") "$module"; then
  pass "module 109 holds the composed song ($(stat -c %s "$module") bytes)"
else
  fail "module 109 differs from $module"
fi

echo "== Windows zip"
zip_folder=$(mktemp -d)
trap 'rm -f "$section"; rm -rf "$zip_folder"' EXIT
zip_file=$(scripts/package/zip.sh "$windows_dir" "$zip_folder")
if [ "$zip_file" = "$zip_folder/sparse-saver-$version-windows-x64.zip" ]; then
  pass "zip named for version $version"
else
  fail "zip named $zip_file"
fi
listing=$(unzip -Z1 "$zip_file" | sort | tr '\n' ' ')
if [ "$listing" = "LICENSE.txt README.txt SparseSaver.scr " ]; then pass "zip holds $listing"; else fail "zip holds $listing"; fi
if unzip -p "$zip_file" SparseSaver.scr | cmp -s - "$saver"; then pass "zip's saver is the build's"; else fail "zip's saver differs"; fi
readme=$(unzip -p "$zip_file" README.txt)
for phrase in "Sparse Saver $version" 'right-click SparseSaver.scr and choose "Install"' 'C:\Windows\System32' \
    "Removing"; do
  if grep -qF "$phrase" <<<"$readme"; then pass "readme: $phrase"; else fail "readme lacks: $phrase"; fi
done
if [ "$(grep -c $'\r$' <<<"$readme")" -eq "$(wc -l <<<"$readme")" ]; then pass "readme has Windows line ends"; else fail "readme has Unix line ends"; fi
if unzip -p "$zip_file" LICENSE.txt | grep -q "^MIT License"; then pass "zip holds the MIT licence"; else fail "zip's licence"; fi

echo "== Windows saver under Wine"
# Wine switches the display by XRandR, and Xvfb offers only the mode it
# started with: at 1024 x 768 the switch to 640 x 480 is refused, at 640 x 480
# it is granted (only /s is run there).
if ! xvfb-run -a -s "-screen 0 1024x768x24 -noreset" tests/windows/wine_session.sh "$wine" "$windows_dir"; then
  failures=$((failures + 1))
fi
if ! SPARSE_WINE_SAVER_ONLY=1 xvfb-run -a -s "-screen 0 640x480x24 -noreset" \
  tests/windows/wine_session.sh "$wine" "$windows_dir"; then
  failures=$((failures + 1))
fi
# Native on a wide screen: the display mode stays, the picture sits between bars.
if ! SPARSE_WINE_SAVER_ONLY=1 SPARSE_WINE_RESOLUTION=2 xvfb-run -a -s "-screen 0 1280x720x24 -noreset" \
  tests/windows/wine_session.sh "$wine" "$windows_dir"; then
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "Windows stage: $failures failure(s)"
  exit 1
fi
