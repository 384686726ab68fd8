#!/bin/sh
# Builds the program twice, from two copies of the sources in two folders of different names,
# with the presets' settings (the trimmed preset: the headless and terminal program only, which
# is quick to build) and debug information (Debug: the quickest to compile), installs each stripped, and compares them: the
# same bytes, build ID included.
#   check-reproducible-build.sh SOURCE_DIR C_COMPILER CXX_COMPILER
set -eu
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-reproducible-build: $*" >&2
    exit 1
}

for copy in first second-copy; do
    mkdir -p "$work/$copy/trails/docs"
    (cd "$source" && tar -cf - CMakeLists.txt CMakePresets.json README.md LICENSE cmake data \
        packaging src docs/trails.1.in) | tar -xf - -C "$work/$copy/trails"
    (cd "$work/$copy/trails" &&
        cmake --preset trimmed -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER="$2" \
            -DCMAKE_CXX_COMPILER="$3" >"$work/$copy.log" 2>&1 &&
        cmake --build --preset trimmed --target trails -j 4 >>"$work/$copy.log" 2>&1 &&
        DESTDIR="$work/$copy/stage" cmake --install build-trimmed --strip --prefix /usr \
            >>"$work/$copy.log" 2>&1) ||
        fail "the build in $copy failed: $(grep -m 10 -E 'error|FAILED' "$work/$copy.log")"
done
readelf -S "$work/first/trails/build-trimmed/trails" | grep -q '\.debug_info' ||
    fail "the program was built without debug information: nothing to compare"
first=$work/first/stage/usr/bin/trails
second=$work/second-copy/stage/usr/bin/trails
! readelf -S "$first" | grep -qE '\.(symtab|debug_info)' || fail "the installed program is not stripped"
cmp -s "$first" "$second" || fail "the stripped programs of the two folders differ:" \
    "$(readelf -n "$first" | grep 'Build ID') and $(readelf -n "$second" | grep 'Build ID')"
