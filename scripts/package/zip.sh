#!/usr/bin/env bash
# Packs the Windows screen saver of a MinGW build folder into a zip with a
# plain-text readme and the licence: scripts/package/zip.sh WINDOWS_BUILD_DIR OUT_DIR
# Prints the zip's path.
set -euo pipefail
# Either folder may be given relative to where the script is started.
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
cd "$(dirname "$0")/../.."

version=$(scripts/package/version.sh "$build_dir")
[ -f "$build_dir/SparseSaver.scr" ] || { echo "$build_dir/SparseSaver.scr is missing" >&2; exit 1; }
zip_file=$out_dir/sparse-saver-$version-windows-x64.zip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build_dir/SparseSaver.scr" "$work/"
# Windows line ends, so that Notepad of any age shows the lines.
sed "s/@VERSION@/$version/; s/\$/\r/" "resources/windows/README.txt.in" >"$work/README.txt"
sed 's/$/\r/' LICENSE >"$work/LICENSE.txt"

rm -f "$zip_file"
(cd "$work" && zip -q -X "$zip_file" SparseSaver.scr README.txt LICENSE.txt)
echo "$zip_file"
