#!/bin/sh
# Plays the Windows program under Wine, headless, and compares its scan-outs with the recorded
# ones byte for byte: into a new file, over that file again with a key (the earlier file set
# aside and replaced), and to standard output with a key from the start; then records through
# a stand-in encoder (a Linux ffmpeg started by Wine gives no process to wait for) and stops a
# real-time run with Ctrl+C. Wine gets a prefix of its own in a scratch folder, no display and
# none of its add-on installers.
#   check-windows-program.sh BUILD_DIR SOURCE_DIR
set -eu
program=$(cd "$1" && pwd)/trails.exe
source=$(cd "$2" && pwd)
hashes=$source/tests/data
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

# The encoder gets every frame, 320x200 words each, through the pipe, and its
# arguments as given (a name with a space); nothing is left but the recording.
mkdir "$work/bin" "$work/recorded"
x86_64-w64-mingw32-gcc-posix -O1 -o "$work/bin/ffmpeg.exe" "$source/tests/cross/stand_in_encoder.c" ||
    fail "cannot build the stand-in encoder"
cd "$work/recorded"
WINEPATH="$work/bin" play --record-range 0:69 --record "the show.mp4"
size=$(wc -c <"the show.mp4")
[ "$size" -eq $((70 * 320 * 200 * 4)) ] || fail "the encoder got $size bytes for 70 frames"
left=$(ls -A)
[ "$left" = "the show.mp4" ] || fail "the recording left behind: $(echo $left)"

# Ctrl+C (Wine hands SIGINT on as the console's event) winds the real-time show down as a key
# would: status 130, the file completed. Sent once the hashes have begun to arrive.
mkdir "$work/interrupted"
cd "$work/interrupted"
wine "$program" --headless --real-time --frame-hashes hashes.txt </dev/null 2>"$work/stderr.txt" &
player=$!
waited=0
until [ -s "$(ls -A | head -n 1)" ]; do
    waited=$((waited + 1))
    [ "$waited" -lt 300 ] || fail "--real-time: no scan-out in 30 s"
    sleep 0.1
done
kill -INT "$player"
status=0
wait "$player" || status=$?
[ "$status" -eq 130 ] || fail "Ctrl+C: status $status, said: $(cat "$work/stderr.txt")"
[ "$(ls -A)" = hashes.txt ] && [ -s hashes.txt ] || fail "Ctrl+C: left $(echo $(ls -A))"

# What Windows leaves out is refused, with its line.
status=0
wine "$program" --terminal 2>"$work/stderr.txt" || status=$?
[ "$status" -eq 64 ] && grep -q 'built without the terminal view' "$work/stderr.txt" ||
    fail "--terminal: status $status, said: $(cat "$work/stderr.txt")"
echo "check-windows-program: the Windows program gives the recorded scan-outs under Wine"
