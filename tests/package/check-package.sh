#!/bin/sh
# Checks the Debian package as a user's machine would take it: its control fields and the
# dependencies dpkg-shlibdeps found (apt resolves them here), the files a user gets (the stripped
# program, the compressed manual and changelog, the copyright, the menu entry, its icons and the
# metainfo, which validate together), lintian's verdict, and the packaged program playing the
# show as recorded.
#   check-package.sh PACKAGE.deb SOURCE_DIR
set -eu
package=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-package: $*" >&2
    exit 1
}
[ -f "$package" ] || fail "no package $package"

field() {
    dpkg-deb -f "$package" "$1"
}
version=$(sed -n 's/^project(trails VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$(field Package)" = trails ] || fail "the package is named '$(field Package)', not trails"
[ "$(field Version)" = "$version" ] || fail "the package's version $(field Version) is not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package is for $(field Architecture), not $(dpkg --print-architecture)"
case "$(field Depends)" in
*libc6*) ;;
*) fail "the dependencies were not computed: Depends: $(field Depends)" ;;
esac
# What apt would install it with on this machine: every dependency resolves.
apt-get install --simulate "$(realpath "$package")" >"$work/apt.log" 2>&1 ||
    fail "apt cannot install it: $(tail -n 5 "$work/apt.log")"

root="$work/root"
dpkg-deb -x "$package" "$root"
for file in bin/trails share/man/man1/trails.1.gz share/doc/trails/copyright \
    share/doc/trails/changelog.gz share/applications/trails.desktop \
    share/metainfo/io.github.trails.metainfo.xml share/icons/hicolor/scalable/apps/trails.svg; do
    [ -f "$root/usr/$file" ] || fail "the package has no usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/trails.png" ] ||
        fail "the package has no ${size}x${size} icon"
done
sections=$(readelf -S "$root/usr/bin/trails" | grep -oE '\.(symtab|debug_[a-z]+)' | sort -u |
    tr '\n' ' ')
[ -z "$sections" ] || fail "the packaged program is not stripped: $sections"
changelog=$(gzip -dc "$root/usr/share/doc/trails/changelog.gz" | sed -n '1s/^trails (\([^)]*\)).*/\1/p')
[ "$changelog" = "$version" ] || fail "packaging/debian/changelog is at '$changelog', not $version"
appstreamcli validate-tree --no-net --strict "$root" >"$work/appstream.log" 2>&1 ||
    fail "the installed metainfo does not validate: $(cat "$work/appstream.log")"

# Every error and warning fails; only the infos are left (a hardening flag the packager's own
# build flags bring, a .comment section, the LICENSE beside the copyright). No tag is suppressed:
# none of those that only a distribution's upload can clear comes up for a .deb of its own.
lintian --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$work/lintian.log" || tail -n 5 "$work/lintian.log")"

for run in nokey: key-300:--key-at=300; do
    name=${run%%:*}
    key=${run#*:}
    (cd "$work" && "$root/usr/bin/trails" --headless $key --frame-hashes "hashes-$name.txt") ||
        fail "the packaged program failed with status $? ($name)"
    cmp -s "$work/hashes-$name.txt" "$source/tests/data/hashes-$name.txt" ||
        fail "the packaged program's scan-outs differ from tests/data/hashes-$name.txt"
done
echo "check-package: $(basename "$package") installs, validates, passes lintian and plays the show"
