#!/bin/sh
# Installs a build into a scratch DESTDIR as a packager would, and checks what a user gets: the
# program, its manual page (rendered, listing every option and exit status) and the licence;
# then plays the installed program headless and compares its scan-outs with the recorded ones.
# `make test` runs it on the release build too, whose tests are the default build's.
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

# The manual renders without a complaint, and names the version, every option the program
# knows and every exit status it can give.
command -v man >/dev/null || fail "man is not installed (Debian package man-db)"
MANWIDTH=200 man --warnings -l "$manual" >"$dest/manual.txt" 2>"$dest/manual.err" ||
    fail "man -l failed: $(cat "$dest/manual.err")"
[ ! -s "$dest/manual.err" ] || fail "man -l complains: $(cat "$dest/manual.err")"
version=$("$program" --version | sed 's/^trails //')
grep -q "trails $version" "$dest/manual.txt" || fail "the manual does not name version $version"
"$program" --help >"$dest/help.txt"
for option in $(grep -o -- '--[a-z][a-z-]*' "$dest/help.txt" | sort -u); do
    grep -q -- "$option" "$dest/manual.txt" || fail "the manual does not describe $option"
done
statuses=$(sed -n 's/.*constexpr int EXIT_[A-Z_]* = \([0-9]*\);.*/\1/p' \
    "$source/src/host/core/exit_status.h")
sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$dest/manual.txt" >"$dest/statuses.txt"
for status in 0 1 2 $statuses; do
    grep -Eq "^ +$status( |$)" "$dest/statuses.txt" || fail "the manual does not list exit status $status"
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
