#!/usr/bin/env bash
# Builds the packages people install, into dist/:
#   sparse-saver_<version>_amd64.deb           the Debian package
#   sparse-saver-<version>-windows-x64.zip     the Windows screen saver, when
#                                              the MinGW-w64 cross compiler is there
#
# scripts/package.sh [--no-build] [--deb-only | --zip-only] [--out DIR]
#
# The Debian package takes what `cmake --install` lays down from a Linux
# build folder: by default build-package/, a Release build with Debian's
# build flags (hardening), made here. --no-build packs the build folders as
# they are (SPARSE_HOST_BUILD, default build/ with --no-build, and
# SPARSE_WINDOWS_BUILD, default build-windows/). lintian, when installed,
# checks the package; any error fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build=true
deb=true
zip=true
out_dir=dist
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=false ;;
    --deb-only) zip=false ;;
    --zip-only) deb=false ;;
    --out) out_dir=${2:?--out needs a folder}; shift ;;
    *) echo "usage: $0 [--no-build] [--deb-only | --zip-only] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

if $deb; then
  for tool in dpkg-deb dpkg-shlibdeps; do
    command -v $tool >/dev/null || { echo "$tool is missing: install dpkg-dev (scripts/install-deps.sh)" >&2; exit 1; }
  done
  if $build; then
    host_dir=${SPARSE_HOST_BUILD:-build-package}
    # Debian's compiler and linker flags: fortified functions, stack
    # protection, a read-only global offset table bound at start.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    linker_flags=$(dpkg-buildflags --get LDFLAGS)
    scripts/build.sh "$host_dir" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" -DCMAKE_SHARED_LINKER_FLAGS="$linker_flags" \
      -DCMAKE_MODULE_LINKER_FLAGS="$linker_flags"
  else
    host_dir=${SPARSE_HOST_BUILD:-build}
  fi
  package=$(scripts/package/deb.sh "$host_dir" "$out_dir")
  echo "$package"
  if command -v lintian >/dev/null; then
    # lintian frowns on running as root, and says so on standard error.
    report=$(lintian "$package" 2>/dev/null || true)
    [ -z "$report" ] || echo "$report"
    if grep -q '^E:' <<<"$report"; then
      echo "lintian found errors in $package" >&2
      exit 1
    fi
  fi
fi

if $zip; then
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "no Windows zip: the cross compiler is missing (scripts/install-deps.sh --windows)"
  else
    windows_dir=${SPARSE_WINDOWS_BUILD:-build-windows}
    if $build; then
      SPARSE_HOST_BUILD=${SPARSE_HOST_BUILD:-build} scripts/build-windows.sh
    fi
    scripts/package/zip.sh "$windows_dir" "$out_dir"
  fi
fi
