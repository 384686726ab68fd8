#!/bin/sh
# Builds the program inside another project (add_subdirectory), in a scratch folder, with every
# part a packager may leave out left out, twice: from two copies of the sources in two folders
# of different names, whose stripped programs are the same bytes, build ID included. Then checks
# what a user of that build gets: none of the libraries of those parts looked for or linked, its
# install, --help saying what is missing, a clear refusal of what needs it, and the show played
# headless (with the recorded scan-outs) and in a terminal. Last, the window is put back with an
# SDL taken to have no X11 driver, as on a Wayland-only system: SDL is linked and Xlib is not.
# The comparison is left out where the fourth argument is "no-compare" (clang 14 names a lambda
# given as a template argument by its file's absolute path in the debug information, unmapped,
# and the build ID follows).
#   check-trimmed-build-in-another-project.sh SOURCE_DIR C_COMPILER CXX_COMPILER [no-compare]
set -eu
source=$1
compare=${4:-compare}
work=$(mktemp -d "${TMPDIR:-/tmp}/trails-trimmed-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-trimmed-build-in-another-project: $*" >&2
    exit 1
}

# The outer project has tests of its own; trails' tests belong to trails built on its own.
# Debug: the quickest build with debug information, where a folder's name would show.
# A package that is not there: find_package fails a REQUIRED search of a disabled package, and
# pkg-config here knows no module at all. The sources compiled several to a unit, as a packager
# may (each file's own includes are checked by the sanitizers' build, which precompiles none of
# the program's headers).
mkdir "$work/no-modules"
for copy in first second-copy; do
    mkdir -p "$work/$copy/trails/docs" "$work/$copy/outer"
    (cd "$source" && tar -cf - CMakeLists.txt CMakePresets.json README.md LICENSE cmake data \
        packaging src docs/trails.1.in) | tar -xf - -C "$work/$copy/trails"
    cat >"$work/$copy/outer/CMakeLists.txt" <<OUTER
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C CXX)
include(CTest)
# The outer project's own folders kept out of what it builds, as trails keeps its own.
add_compile_options(-ffile-prefix-map=\${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=\${PROJECT_BINARY_DIR}=.)
add_subdirectory("$work/$copy/trails" trails)
OUTER
    PKG_CONFIG_LIBDIR="$work/no-modules" PKG_CONFIG_PATH="" \
        cmake -S "$work/$copy/outer" -B "$work/$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DTRAILS_WINDOW=OFF -DTRAILS_ROM_BIOS=OFF -DTRAILS_PICTURES=OFF -DTRAILS_BENCHMARKS=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_UNITY_BUILD=ON -DTRAILS_MAP_BUILD_PATHS=ON \
        >"$work/$copy.log" 2>&1 ||
        fail "configure in $copy failed: $(tail -n 20 "$work/$copy.log")"
    cmake --build "$work/$copy/build" --target trails -j 4 >>"$work/$copy.log" 2>&1 ||
        fail "the build in $copy failed: $(grep -m 10 -E 'error|FAILED' "$work/$copy.log")"
    DESTDIR="$work/$copy/stage" cmake --install "$work/$copy/build" --strip --prefix /usr \
        >>"$work/$copy.log" 2>&1 ||
        fail "cmake --install in $copy failed: $(tail "$work/$copy.log")"
done
build="$work/first/build"
searched=$(grep -E '^(__pkg_config_checked_[A-Za-z0-9]*|X86EMU_[A-Z_]*|PNG_[A-Z_]*|GTest_DIR|benchmark_DIR)[:-]' \
    "$build/CMakeCache.txt" || true)
[ -z "$searched" ] || fail "the configure looked for a library left out: $searched"
[ ! -e "$build/trails/tests" ] || fail "the tests are configured inside the outer project"

program="$build/trails/trails"
readelf -S "$program" | grep -q '\.debug_info' ||
    fail "the program was built without debug information: nothing to compare"
first=$work/first/stage/usr/bin/trails
second=$work/second-copy/stage/usr/bin/trails
! readelf -S "$first" | grep -qE '\.(symtab|debug_info)' ||
    fail "the installed program is not stripped"
if [ "$compare" != no-compare ]; then
    cmp -s "$first" "$second" || fail "the stripped programs of the two folders differ:" \
        "$(readelf -n "$first" | grep 'Build ID') and $(readelf -n "$second" | grep 'Build ID')"
fi

version=$(sed -n 's/^project(trails VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
said=$("$program" --version) || fail "trails --version failed with status $?"
[ "$said" = "trails $version" ] || fail "trails --version said '$said', not 'trails $version'"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in libSDL2 libX11 libpng libx86emu; do
    case " $(echo $needed) " in
    *" $library"*) fail "$library is linked (needed: $(echo $needed))" ;;
    esac
done
# Nor linked in statically.
linked=$(nm "$program" | grep -E ' [A-Za-z] (SDL_|png_|x86emu_|XOpenDisplay|XSetErrorHandler)' |
    head -n 3 || true)
[ -z "$linked" ] || fail "the program holds a left-out library's code: $linked"

# What a package of it holds.
for file in bin/trails share/man/man1/trails.1 share/doc/trails/README.md; do
    [ -f "$work/first/stage/usr/$file" ] || fail "the install has no usr/$file"
done

"$program" --help >"$work/help.txt"
grep -q "^Built without: the window, PNG pictures, ROM video BIOSes\.$" "$work/help.txt" ||
    fail "--help does not say what this build is without"

# What needs a part left out: the status, and what the line says; nothing is written.
mkdir "$work/runs"
cd "$work/runs"
while IFS='|' read -r arguments status words; do
    set +e
    # shellcheck disable=SC2086
    "$program" $arguments >"$work/out.txt" 2>"$work/err.txt"
    got=$?
    set -e
    said=$(cat "$work/err.txt")
    [ "$got" -eq "$status" ] || fail "trails $arguments: status $got, not $status ($said)"
    case "$said" in
    *"$words"*) ;;
    *) fail "trails $arguments: said '$said', not '$words'" ;;
    esac
done <<'CASES'
|64|built without the window: play with --terminal or --headless
--key-at start --window 640x400|64|built without the window, so --window cannot be used
--key-at start --fullscreen|64|built without the window, so --fullscreen cannot be used
--key-at start --vsync|64|built without the window, so --vsync cannot be used
--key-at start --integer-scale|64|built without the window, so --integer-scale cannot be used
--headless --screenshot 5:shot.png|64|built without PNG pictures, so --screenshot cannot be used
--headless --png-dir pictures|64|built without PNG pictures, so --png-dir cannot be used
--headless --contact-sheet sheet.png|64|built without PNG pictures, so --contact-sheet cannot be used
--headless --bios vgabios|69|built without the ROM video BIOSes, so --bios vgabios cannot be used
--terminal --bios seabios|69|built without the ROM video BIOSes, so --bios seabios cannot be used
CASES
[ -z "$(ls -A)" ] || fail "a refused run left files behind: $(ls -A)"

"$program" --headless --frame-hashes hashes.txt || fail "the headless show failed with status $?"
cmp -s hashes.txt "$source/tests/data/hashes-nokey.txt" ||
    fail "the headless show's scan-outs differ from tests/data/hashes-nokey.txt"

# In a terminal: script(1) gives the program a pseudo-terminal, whose input is a pipe held open
# (an input at its end would be a key, which ends the show at once).
mkfifo "$work/keys"
exec 3<>"$work/keys"
TERM=xterm-256color script -qec "'$program' --terminal --key-at 140" /dev/null <&3 \
    >"$work/terminal.txt" 2>&1 || fail "the show in a terminal failed: $(tail -c 300 "$work/terminal.txt")"
exec 3>&-
grep -q '▀' "$work/terminal.txt" || fail "the show in a terminal drew no half blocks"

# The window put back, on an SDL without its X11 driver: its code compiles without Xlib's error
# handling, and the program's link line names SDL and no Xlib. (Only the window's own files are
# compiled: the rest would be the build above again.)
cd "$work"
cmake "$build" -DTRAILS_WINDOW=ON -DTRAILS_SDL_HAS_X11=OFF >"$work/window-configure.log" 2>&1 ||
    fail "configure with the window failed: $(tail -n 20 "$work/window-configure.log")"
objects=$(ninja -C "$build" -t query trails/src/host/window/libtrails_window.a |
    sed -n 's/^ *\([^ ]*\.o\)$/\1/p')
[ -n "$objects" ] || fail "no object files of the window found in the build"
# shellcheck disable=SC2086
ninja -C "$build" -j 4 $objects >"$work/window-build.log" 2>&1 ||
    fail "the window's build failed: $(grep -m 10 -E 'error|FAILED' "$work/window-build.log")"
link=$(ninja -C "$build" -t commands trails | tail -n 1)
case "$link" in
*libSDL2* | *-lSDL2*) ;;
*) fail "the program's link line names no SDL: $link" ;;
esac
case "$link" in
*libX11* | *-lX11*)
    fail "the program's link line names Xlib, though SDL has no X11 driver: $link"
    ;;
esac
