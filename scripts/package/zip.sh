#!/usr/bin/env bash
# Packs the Windows screen saver of a MinGW build folder into a zip with a
# plain-text readme and the licence: scripts/package/zip.sh WINDOWS_BUILD_DIR OUT_DIR
# Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=$1
out_dir=$2
source=$PWD

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build_dir/CMakeCache.txt" >&2; exit 1; }
[ -f "$build_dir/SparseSaver.scr" ] || { echo "$build_dir/SparseSaver.scr is missing" >&2; exit 1; }
zip_file=$out_dir/sparse-saver-$version-windows-x64.zip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build_dir/SparseSaver.scr" "$work/"
# Windows line ends, so that Notepad of any age shows the lines.
sed "s/@VERSION@/$version/; s/\$/\r/" "$source/resources/windows/README.txt.in" >"$work/README.txt"
sed 's/$/\r/' "$source/LICENSE" >"$work/LICENSE.txt"

mkdir -p "$out_dir"
rm -f "$zip_file"
out_path=$(cd "$out_dir" && pwd)/$(basename "$zip_file")
(cd "$work" && zip -q -X "$out_path" SparseSaver.scr README.txt LICENSE.txt)
echo "$zip_file"
