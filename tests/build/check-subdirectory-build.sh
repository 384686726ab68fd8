#!/bin/sh
# Builds the program as a part of another project (add_subdirectory), in a scratch folder, as
# a project that ships trails beside its own code would, and runs it. Its SDL is taken to have
# no X11 driver, as on a Wayland-only system: the window is built without Xlib.
#   check-subdirectory-build.sh SOURCE_DIR C_COMPILER CXX_COMPILER
set -eu
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-subdirectory-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-subdirectory-build: $*" >&2
    exit 1
}

mkdir "$work/outer"
cat >"$work/outer/CMakeLists.txt" <<OUTER
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C CXX)
add_subdirectory("$source" trails)
OUTER
# Debug: the quickest to compile, and what is checked here is where things are found.
cmake -S "$work/outer" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DTRAILS_SDL_HAS_X11=OFF \
    >"$work/configure.log" 2>&1 || fail "configure failed: $(tail -n 20 "$work/configure.log")"
cmake --build "$work/build" --target trails -j 4 >"$work/build.log" 2>&1 ||
    fail "build failed: $(grep -m 10 -E 'error|FAILED' "$work/build.log")"

version=$(sed -n 's/^project(trails VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
said=$("$work/build/trails/trails" --version) || fail "trails --version failed with status $?"
[ "$said" = "trails $version" ] || fail "trails --version said '$said', not 'trails $version'"
needed=$(readelf -d "$work/build/trails/trails" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
case " $(echo $needed) " in
*" libSDL2"*) ;;
*) fail "the window is not built (needed: $(echo $needed))" ;;
esac
case " $(echo $needed) " in
*" libX11"*) fail "Xlib is linked, though SDL has no X11 driver (needed: $(echo $needed))" ;;
esac
# The tests belong to trails built on its own.
[ ! -e "$work/build/trails/tests" ] || fail "the tests are configured inside the outer project"
