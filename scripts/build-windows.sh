#!/usr/bin/env bash
# Cross-compiles the native Windows screen saver with MinGW-w64 into
# build-windows/SparseSaver.scr: scripts/build-windows.sh [cmake options...]
#
# The resource script embeds the picture, the icon and the song, which
# programs of ours make; they are built for this machine first, in the host
# build folder (build/, as scripts/build.sh makes it).
# SPARSE_HOST_BUILD and SPARSE_WINDOWS_BUILD name other folders.
set -euo pipefail
cd "$(dirname "$0")/.."
host_dir=${SPARSE_HOST_BUILD:-build}
windows_dir=${SPARSE_WINDOWS_BUILD:-build-windows}

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "x86_64-w64-mingw32-g++-posix is missing: install g++-mingw-w64-x86-64 (scripts/install-deps.sh --windows)" >&2
  exit 1
fi

host_options=()
[ -f "$host_dir/CMakeCache.txt" ] || host_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$host_dir" "${host_options[@]}" >/dev/null
cmake --build "$host_dir" --target sparse_art sparse_module -j"$(nproc)"

cmake -S . -B "$windows_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSPARSE_GENERATED_FOLDER="$(cd "$host_dir" && pwd)/generated" "$@" >/dev/null
cmake --build "$windows_dir" -j"$(nproc)"
