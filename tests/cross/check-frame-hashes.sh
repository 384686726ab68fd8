#!/bin/sh
# Plays a program built for another platform headless, through what runs it here (an emulator,
# or nothing), and compares its scan-outs with the recorded ones byte for byte: the whole show
# without a key, and with a key at retrace 300.
#   check-frame-hashes.sh SOURCE_DIR PROGRAM [RUNNER...]
#   e.g. check-frame-hashes.sh . build-cross-aarch64/trails qemu-aarch64-static
set -eu
source=$(cd "$1" && pwd)
[ -f "$2" ] || { echo "check-frame-hashes: no program $2" >&2; exit 1; }
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
set -- "$@" "$program"
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-frame-hashes-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-frame-hashes: $*" >&2
    exit 1
}

for run in nokey: key-300:--key-at=300; do
    name=${run%%:*}
    key=${run#*:}
    # Relative names only, as a program of any platform reads them; its words go to a file.
    status=0
    (cd "$work" && "$@" --headless $key --frame-hashes "hashes-$name.txt" >"$name.log" 2>&1) ||
        status=$?
    [ "$status" -eq 0 ] || fail "$* ($name) ended with status $status: $(tail -n 5 "$work/$name.log")"
    cmp -s "$work/hashes-$name.txt" "$source/tests/data/hashes-$name.txt" ||
        fail "$* ($name): the scan-outs differ from tests/data/hashes-$name.txt," \
            "first at line $(cmp "$work/hashes-$name.txt" "$source/tests/data/hashes-$name.txt" |
                sed -n 's/.* line \([0-9]*\).*/\1/p')"
done
echo "check-frame-hashes: $*: the recorded scan-outs, without a key and with one"
