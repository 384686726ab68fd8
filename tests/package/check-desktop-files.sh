#!/bin/sh
# The menu entry and the metainfo as the desktop's and the software centres' own validators see
# them (every hint of appstreamcli's counts), the metainfo's newest release being this version,
# and each icon the size its folder names. A validator that is missing is a skip (status 77).
#   check-desktop-files.sh SOURCE_DIR
set -eu
data=$1/data
fail() {
    echo "check-desktop-files: $*" >&2
    exit 1
}
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null || {
        echo "check-desktop-files: ${tool%%:*} is not installed (Debian package ${tool#*:})" >&2
        exit 77
    }
done
said=$(desktop-file-validate "$data/trails.desktop" 2>&1) || fail "trails.desktop: $said"
[ -z "$said" ] || fail "trails.desktop: $said"
metainfo=$data/io.github.trails.metainfo.xml
said=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "$said"

version=$(sed -n 's/^project(trails VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt")
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$released" = "$version" ] || fail "the metainfo's newest release is '$released', not $version"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for icon in "$data"/icons/hicolor/*x*/apps/trails.png; do
    folder=$(basename "$(dirname "$(dirname "$icon")")")
    size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
    [ "$size" = "$folder" ] || fail "the icon in $folder is $size"
done
