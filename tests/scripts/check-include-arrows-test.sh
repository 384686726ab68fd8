#!/bin/sh
# The include check passes on the tree as it is and fails on one planted arrow of each kind,
# naming the file and the header. Usage: check-include-arrows-test.sh SOURCE_DIR
set -eu
source_dir=$1
check=$source_dir/scripts/check-include-arrows
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$source_dir/src" > "$work/out" || { cat "$work/out"; echo "FAIL: the tree itself"; exit 1; }

failures=0
# file that gets the include | the header it includes | what the check must say
while IFS='|' read -r file header why; do
    rm -rf "$work/src" && cp -R "$source_dir/src" "$work/src"
    printf '#include "%s"\n' "$header" >> "$work/src/$file"
    if "$check" "$work/src" > "$work/out"; then
        echo "FAIL: $file including $header passed the check"
        failures=$((failures + 1))
    elif ! grep -qF "src/$file includes $header ($why)" "$work/out"; then
        echo "FAIL: $file including $header: the check said"
        cat "$work/out"
        failures=$((failures + 1))
    fi
done <<'CASES'
scenes/flow.cpp|host/run.h|points up
platform/machine.cpp|dpmi/dpmi.h|points up
host/window/sdl_window.cpp|host/terminal/terminal_view.h|points sideways
host/terminal/terminal_view.cpp|host/web/page_bridge.h|points sideways
host/options/options.cpp|host/window/sdl_window.h|points sideways
host/record/make_recording.cpp|host/png/png_file.h|points sideways
host/image/picture.cpp|host/options/options.h|points up
host/playback/watching.cpp|host/session.h|points up
host/core/run_show.cpp|host/window/sdl_window.h|points up
host/input/keys.cpp|host/outputs/output_file.h|points up
host/outputs/output_file.cpp|host/hashing/frame_hash.h|points up
host/image/crt_look.cpp|host/attic/old.h|is outside the host's rooms
CASES

[ "$failures" -eq 0 ] && echo "every planted arrow was found"
exit "$failures"
