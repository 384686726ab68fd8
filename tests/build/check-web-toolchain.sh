#!/bin/sh
# The web build's toolchain file takes emsdk's toolchain where $EMSDK names an installation,
# and Debian's emscripten otherwise (exit status 77, a skip, where that is not installed).
#   check-web-toolchain.sh SOURCE_DIR
set -eu
source=$1
toolchain="$source/cmake/emscripten-toolchain.cmake"
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-web-toolchain-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-web-toolchain: $*" >&2
    exit 1
}

# An emsdk whose toolchain only says it was read.
platform="$work/emsdk/upstream/emscripten/cmake/Modules/Platform"
mkdir -p "$platform"
echo 'message(FATAL_ERROR "the toolchain of EMSDK was read")' >"$platform/Emscripten.cmake"
if EMSDK="$work/emsdk" cmake -S "$source" -B "$work/with-emsdk" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work/emsdk.log" 2>&1; then
    fail "the configure with a broken EMSDK toolchain succeeded"
fi
grep -q "the toolchain of EMSDK was read" "$work/emsdk.log" ||
    fail "EMSDK's toolchain was not read: $(tail -n 5 "$work/emsdk.log")"

[ -f /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ] || {
    echo "check-web-toolchain: Debian's emscripten is not installed" >&2
    exit 77
}
# An EMSDK without emscripten in it, as without EMSDK: Debian's.
EMSDK="$work/nothing" cmake -S "$source" -B "$work/debian" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work/debian.log" 2>&1 ||
    fail "the configure with Debian's emscripten failed: $(tail -n 10 "$work/debian.log")"
grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*em++$' "$work/debian/CMakeCache.txt" ||
    fail "the configure did not build for emscripten"
