#!/usr/bin/env bash
# Packs what `cmake --install` lays down from a Linux build folder into a
# Debian package: scripts/package/deb.sh BUILD_DIR OUT_DIR
# Prints the package's path. Depends is worked out from the ELF files by
# dpkg-shlibdeps, so it follows whatever the build links and installs.
set -euo pipefail
# Either folder may be given relative to where the script is started.
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
cd "$(dirname "$0")/../.."

version=$(scripts/package/version.sh "$build_dir")
architecture=$(dpkg --print-architecture)
package=sparse-saver
maintainer="Copper Wicks <sparse-saver@copperwicks.example>"
deb=$out_dir/${package}_${version}_${architecture}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/debian/$package
# Debian wants every folder 0755 and every file 0644 or 0755, whatever the umask.
umask 022
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
chmod 0755 "$root"

# Manual pages compressed, as Debian keeps them.
find "$root/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +

docs=$root/usr/share/doc/$package
mkdir -p "$docs"
install -m 0644 "resources/linux/copyright" "$docs/copyright"
# A native package's change log: one entry per version.
gzip -9n >"$docs/changelog.gz" <<CHANGES
$package ($version) stable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
CHANGES
chmod 0644 "$docs/changelog.gz"

# The ELF files stripped as Debian strips them (also of the notes and the
# compiler's comment), and the shared libraries they need, through
# dpkg-shlibdeps, which wants a source package's control file in the folder
# it runs in and the package's DEBIAN folder; a private library installed
# beside the programs is looked up where it was installed.
mkdir -p "$root/DEBIAN"
elf_files=()
library_folders=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
    elf_files+=("-e${file#"$work"/}")
    case $file in
      *.so | *.so.*)
        strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
        library_folders+=("-l$(dirname "${file#"$work"/}")")
        ;;
      *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
  fi
done < <(find "$root" -type f -print0)
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O --warnings=0 "${library_folders[@]}" "${elf_files[@]}" |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat >"$root/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: xscreensaver
Section: x11
Priority: optional
Description: real-time OpenGL intro screen saver with its own tracker music
 Sparse Saver plays a loop of thirteen OpenGL scenes (wire domes, rippling
 textures, swelling letters, chains of shiny spheres, a morphing shape, a
 knot and glowing balls inside a mirrored box) cut to the beat of a tracker
 song that it plays itself through its own XM player and mixer.
 .
 It runs as an XScreenSaver hack, in a window of its own, or full screen,
 and comes with sparse-render, which renders the song to a WAV file or
 captures the intro to a video without a display.
CONTROL
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
