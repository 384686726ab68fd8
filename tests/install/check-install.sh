#!/bin/sh
# Installs a build into a scratch DESTDIR as a packager would, and checks what a user gets: the
# program, its manual page (rendered, and holding what --help says: the options with their
# values, those that repeat, the exit statuses, the environment, the DPMI functions there are),
# the licence, the menu entry with its icons and metainfo; then plays the installed program
# headless and compares its scan-outs with the recorded ones. `make test` runs it on the release
# build too, whose tests are the default build's. Without man the manual is left unchecked and
# the rest is a skip (status 77).
#   check-install.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
dest=$(mktemp -d "${TMPDIR:-/tmp}/trails-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
fail() {
    echo "check-install: $*" >&2
    exit 1
}

DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$dest/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$dest/install.log")"
program="$dest/usr/bin/trails"
manual="$dest/usr/share/man/man1/trails.1"
[ -x "$program" ] || fail "no executable usr/bin/trails"
[ -f "$manual" ] || fail "no usr/share/man/man1/trails.1"
for doc in README.md LICENSE; do
    [ -f "$dest/usr/share/doc/trails/$doc" ] || fail "no usr/share/doc/trails/$doc"
done
grep -q "MIT License" "$dest/usr/share/doc/trails/LICENSE" || fail "LICENSE is not the MIT licence"
# The menu entry, the software centres' metainfo and the icons, a scalable one among them.
for file in applications/trails.desktop metainfo/io.github.trails.metainfo.xml \
    icons/hicolor/scalable/apps/trails.svg icons/hicolor/16x16/apps/trails.png \
    icons/hicolor/256x256/apps/trails.png; do
    [ -f "$dest/usr/share/$file" ] || fail "no usr/share/$file"
done

# The installed program plays the show as recorded: without a key, and with one at the start
# and at retrace 300.
for run in nokey: key-start:--key-at=start key-300:--key-at=300; do
    name=${run%%:*}
    key=${run#*:}
    (cd "$dest" && "$program" --headless $key --frame-hashes "hashes-$name.txt") ||
        fail "the installed program failed with status $? ($name)"
    cmp -s "$dest/hashes-$name.txt" "$source/tests/data/hashes-$name.txt" ||
        fail "the installed program's scan-outs differ from tests/data/hashes-$name.txt"
done

# The manual renders without a complaint and names the version.
# Without man (a package build's chroot, say) the rest has been checked: a skip.
command -v man >/dev/null || {
    echo "check-install: man is not installed (Debian package man-db): the manual is not checked" >&2
    exit 77
}
MANWIDTH=200 man --warnings -l "$manual" >"$dest/manual.txt" 2>"$dest/manual.err" ||
    fail "man -l failed: $(cat "$dest/manual.err")"
[ ! -s "$dest/manual.err" ] || fail "man -l complains: $(cat "$dest/manual.err")"
version=$("$program" --version | sed 's/^trails //')
grep -q "trails $version" "$dest/manual.txt" || fail "the manual does not name version $version"

# The manual and --help agree on what can be held against each other. The manual is read as
# rendered with every list's text indented by one column only, so that each heading ("--crt",
# "--record FILE", "-h, --help") has a line of its own; a section runs to the next heading.
sed 's/^\.TP$/.TP 1n/' "$manual" >"$dest/headings.1"
MANWIDTH=200 man -l "$dest/headings.1" >"$dest/headings.txt" 2>/dev/null
section() {
    sed -n "/^$1/,/^[A-Z]/p" "$dest/headings.txt" | sed '1d;$d'
}
headings() {
    sed -n 's/^       \([^ ].*\)$/\1/p'
}
same_lists() { # what, first file, second file
    if ! cmp -s "$2" "$3"; then
        fail "$1 differ (< --help, > manual): $(diff "$2" "$3" | grep '^[<>]' | tr '\n' ' ')"
    fi
}
"$program" --help >"$dest/help.txt"

# Every option, with its value as --help shows it, and no option that --help does not know.
sed -n 's/^  \(-[^ ].*\)$/\1/p' "$dest/help.txt" | sed 's/   *.*//; s/,/, /' | sort >"$dest/help-options"
{ section OPTIONS; section '   [A-Z]'; } | headings | grep '^-' | sort -u >"$dest/manual-options"
same_lists "the options" "$dest/help-options" "$dest/manual-options"

# The options that may be given more than once.
sed -n 's/^  \(--[a-z-]*\) .*may be repeated.*/\1/p' "$dest/help.txt" | sort >"$dest/help-repeated"
section OPTIONS | awk '/^       -/ { option = $1 } /more than once/ { print option }' |
    sort -u >"$dest/manual-repeated"
same_lists "the options that repeat" "$dest/help-repeated" "$dest/manual-repeated"

# The exit statuses, and the environment variables that --help names.
sed -n '/^Exit statuses:/,$p' "$dest/help.txt" | sed -n 's/^ *\([0-9][0-9]*\)  .*/\1/p' |
    sort -n >"$dest/help-statuses"
section 'EXIT STATUS' | headings | grep '^[0-9]' | sort -n >"$dest/manual-statuses"
same_lists "the exit statuses" "$dest/help-statuses" "$dest/manual-statuses"
statuses=$(sed -n 's/.*constexpr int EXIT_[A-Z_]* = \([0-9]*\);.*/\1/p' \
    "$source/src/host/core/exit_status.h")
[ -n "$statuses" ] || fail "no exit statuses found in src/host/core/exit_status.h"
for status in 0 1 2 $statuses; do
    grep -qx "$status" "$dest/manual-statuses" || fail "the manual does not list exit status $status"
done
sed -n '/^Environment:/,/^$/p' "$dest/help.txt" | sed -n 's/^  \([A-Z_]*\) .*/\1/p' |
    sort >"$dest/help-environment"
section ENVIRONMENT | headings | tr -d ',' | tr ' ' '\n' | grep . | sort >"$dest/manual-environment"
missing=$(comm -23 "$dest/help-environment" "$dest/manual-environment")
[ -z "$missing" ] || fail "the manual's ENVIRONMENT does not describe $missing"

# The DPMI functions the manual offers are those the parser takes.
range=$("$program" --fail-dpmi zz 2>&1 | sed -n 's/.*\([0-9A-F]\{4\} to [0-9A-F]\{4\}\).*/\1/p')
[ -n "$range" ] || fail "--fail-dpmi zz does not say the range of functions"
section OPTIONS | sed -n '/^       --fail-dpmi/,/^$/p' | tr -s ' \n' ' ' | grep -q "$range" ||
    fail "the manual's --fail-dpmi does not say $range, the range the parser takes"
for function in 0 0EFF 0x501; do
    "$program" --fail-dpmi "$function" --help >/dev/null 2>&1 ||
        fail "--fail-dpmi $function, as the manual describes, is refused"
done
