#!/bin/sh
# Plays the Windows program under Wine, headless, and compares its scan-outs with the recorded
# ones byte for byte: into a new file, over that file again with a key (the earlier file set
# aside and replaced), and to standard output with a key from the start. Wine gets a prefix of
# its own in a scratch folder, no display and none of its add-on installers.
#   check-windows-program.sh BUILD_DIR SOURCE_DIR
set -eu
program=$(cd "$1" && pwd)/trails.exe
hashes=$(cd "$2" && pwd)/tests/data
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-windows-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "check-windows-program: $*" >&2
    exit 1
}
[ -f "$program" ] || fail "no $program"

# The prefix is made by the first program Wine runs; its lines about that are not ours.
wine "$program" --version >"$work/version.txt" 2>"$work/prefix.log" ||
    fail "wine cannot run $program: $(tail -n 5 "$work/prefix.log")"
grep -q '^trails ' "$work/version.txt" || fail "--version said: $(cat "$work/version.txt")"

mkdir "$work/out"
cd "$work/out"
play() {
    wine "$program" --headless "$@" 2>"$work/stderr.txt" ||
        fail "trails.exe $* failed ($?): $(tail -n 5 "$work/stderr.txt")"
}
play --frame-hashes hashes.txt
cmp hashes.txt "$hashes/hashes-nokey.txt" || fail "--frame-hashes: not the recorded scan-outs"
play --key-at 300 --frame-hashes hashes.txt
cmp hashes.txt "$hashes/hashes-key-300.txt" ||
    fail "--key-at 300 over an earlier file: not the recorded scan-outs"
play --key-at start --frame-hashes - >"$work/stdout.txt"
cmp "$work/stdout.txt" "$hashes/hashes-key-start.txt" ||
    fail "--key-at start to standard output: not the recorded scan-outs"
left=$(ls -A)
[ "$left" = hashes.txt ] || fail "the runs left behind: $(echo $left)"

# What Windows leaves out is refused, with its line.
status=0
wine "$program" --terminal 2>"$work/stderr.txt" || status=$?
[ "$status" -eq 64 ] && grep -q 'built without the terminal view' "$work/stderr.txt" ||
    fail "--terminal: status $status, said: $(cat "$work/stderr.txt")"
echo "check-windows-program: the Windows program gives the recorded scan-outs under Wine"
