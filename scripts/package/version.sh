#!/usr/bin/env bash
# Prints the project's version as a configured build folder holds it:
# scripts/package/version.sh BUILD_DIR
set -euo pipefail
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || { echo "no project version in $1/CMakeCache.txt: configure that build first" >&2; exit 1; }
echo "$version"
