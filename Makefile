# Two entry points: `make run` plays the show, `make test` builds and runs every test.
# `make install` installs the program (stripped), its manual page, documents, menu entry and
# icons under PREFIX (DESTDIR too); `make package` makes the Debian package from the release build.
# `make web` builds the show's web page into build-web/site, `make serve-web` serves it.
PREFIX ?= /usr/local
# Debian builds libx86emu for a few processors only (not arm64); elsewhere the build leaves the
# ROM video BIOSes out by itself.
X86EMU_ARCHITECTURES := amd64 i386 alpha armel armhf ia64
DEBIAN_ARCHITECTURE := $(shell dpkg --print-architecture 2>/dev/null)
X86EMU := $(if $(filter $(DEBIAN_ARCHITECTURE),$(X86EMU_ARCHITECTURES)),libx86emu-dev)
BUILD_PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxext-dev libxrender-dev libcli11-dev libpng-dev \
	$(X86EMU)
TEST_PACKAGES := libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool \
	x11-utils imagemagick ffmpeg tmux $(X86EMU) vgabios seabios man-db desktop-file-utils \
	appstream
# CPack's DEB generator finds the dependencies with dpkg-shlibdeps (dpkg-dev), which needs file.
PACKAGE_PACKAGES := dpkg-dev file lintian appstream
WEB_PACKAGES := emscripten
# The other platforms the program is built for (`make test`: 64-bit Arm; `make test-cross`: all
# three), and what runs it here: qemu-user, under the name of the processor it emulates.
CROSS_PACKAGES := g++-aarch64-linux-gnu qemu-user-static
MORE_CROSS_PACKAGES := g++-i686-linux-gnu g++-s390x-linux-gnu
QEMU_aarch64 := aarch64
QEMU_i686 := i386
QEMU_s390x := s390x
# The Windows program, built with MinGW-w64 and played under Wine.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64
BROWSER_TEST_PACKAGES := chromium

.PHONY: run test test-steps test-default-build test-default-run test-page test-sanitize \
	test-release test-fuzz test-threads build build-sanitize deps-build deps-test bench clean format install \
	web serve-web test-web web-tests web-screenshot bench-web deps-web deps-browser \
	deps-serve-web deps-cross test-cross test-windows deps-windows package package-from-release \
	deps-package

run: build
	./scripts/play

# Each build runs the checks it adds: the default build every test (the trimmed program built
# twice inside another project, identical, among them); the sanitizers' build the tests again,
# instrumented (with clang, each of the program's files compiled with its own includes alone);
# the packager's release build its warnings and, installed, the recorded frames (its tests would
# be the default build's over again), and packed, its Debian package; the fuzz build a short run;
# the 64-bit Arm build (the program alone) plays under qemu-user with the recorded frames, the
# Windows one under Wine. The steps run two at a time, so that one's waits (a link, a paced
# show, a browser, qemu) are the other's compile time, the longest first and the short ones
# last, beside the last long one; each command's output comes whole when it ends. ctest runs one
# test more than there are processors: the paced whole show sleeps most of its 39 seconds. The
# thread sanitizer's build is `make test-threads`. docs/performance.md says what each step costs.
test: deps-test deps-browser deps-cross deps-windows deps-package
	$(MAKE) --no-print-directory -j2 --output-sync=line test-steps

test-steps: test-default-build test-sanitize test-default-run test-page test-release test-fuzz \
	cross-check-aarch64 test-windows

test-default-build:
	cmake --preset default -DBUILD_TESTING=ON
	cmake --build --preset default

test-default-run: test-default-build
	cd build && ctest --output-on-failure -j$$(($$(nproc) + 1))

# The browser tests compare the page with the default build's program.
test-page: test-default-build
	$(MAKE) --no-print-directory web-tests

test-sanitize:
	cmake --preset sanitize -DBUILD_TESTING=ON
	cmake --build --preset sanitize
	cd build-sanitize && ctest --output-on-failure -j$$(($$(nproc) + 1))

test-release:
	cmake --preset release -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build --preset release
	sh tests/install/check-install.sh build-release .
	$(MAKE) --no-print-directory package-from-release

test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --test-dir build-fuzz/tests/fuzz --output-on-failure

# ThreadSanitizer over the tests of the program's threads (the hash log's, the terminal's, the
# recordings'), the show's own code left uninstrumented.
test-threads: deps-test
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan -j$$(($$(nproc) + 1))

# The headless program for Windows, checked under Wine against the recorded scan-outs.
test-windows: deps-windows
	cmake --preset cross-windows
	cmake --build --preset cross-windows
	sh tests/cross/check-windows-program.sh build-cross-windows .

# The program for 64-bit Arm, 32-bit x86 and big-endian IBM Z, each played under qemu-user.
test-cross: deps-build
	@./scripts/ensure-packages $(CROSS_PACKAGES) $(MORE_CROSS_PACKAGES)
	$(MAKE) --no-print-directory cross-check-aarch64 cross-check-i686 cross-check-s390x

# Started directly rather than through binfmt, which may not be mounted.
cross-check-%:
	cmake --preset cross-$*
	cmake --build --preset cross-$*
	sh tests/cross/check-frame-hashes.sh . build-cross-$*/trails qemu-$(QEMU_$*)-static

# The program alone: a fresh machine has no GoogleTest until `make test` installs it.
build: deps-build
	cmake --preset default -DBUILD_TESTING=OFF
	cmake --build --preset default --target trails

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --strip --prefix "$(PREFIX)"

# build-release/trails_VERSION_ARCH.deb, installed with `apt install ./build-release/trails_*.deb`.
package: deps-package
	cmake --preset release
	cmake --build --preset release
	$(MAKE) --no-print-directory package-from-release

# The release build as it is, packed and checked (lintian among the checks); `make test` has
# built it already.
package-from-release:
	rm -f build-release/trails_*.deb
	cd build-release && cpack -G DEB
	sh tests/package/check-package.sh build-release/trails_*.deb .

bench: deps-test
	cmake --preset default
	cmake --build --preset default --target trails_bench
	./build/trails_bench

# The page: build-web/site holds everything a static web server needs.
web: deps-web
	cmake --preset web
	cmake --build --preset web

# SERVE_HOST=0.0.0.0 serves it to the network as well (to try it from a phone, say).
SERVE_HOST ?= 127.0.0.1
serve-web: web deps-serve-web
	node scripts/serve-web.mjs --host '$(SERVE_HOST)' build-web/site

# The browser tests alone (they compare the page with the native program, so that is built too).
test-web: build web-tests

web-tests: deps-browser web
	ctest --test-dir build-web -L web --output-on-failure -j4

# docs/images/web.png, as the real-time browser test takes it.
web-screenshot: deps-browser build web
	TRAILS_WEB_SCREENSHOT=$(CURDIR)/docs/images/web.png \
		ctest --test-dir build-web -R web_real_time --output-on-failure

bench-web: deps-browser build web
	node scripts/benchmark-web

deps-web: deps-build
	@./scripts/ensure-packages $(WEB_PACKAGES)

deps-browser: deps-web deps-serve-web
	@./scripts/ensure-packages $(BROWSER_TEST_PACKAGES)

deps-serve-web:
	@./scripts/ensure-npm-packages tests/web build-web/npm

deps-build:
	@./scripts/ensure-packages $(BUILD_PACKAGES)

deps-package: deps-build
	@./scripts/ensure-packages $(PACKAGE_PACKAGES)

deps-test: deps-build
	@./scripts/ensure-packages $(TEST_PACKAGES)

deps-cross:
	@./scripts/ensure-packages $(CROSS_PACKAGES)

deps-windows:
	@./scripts/ensure-packages $(WINDOWS_PACKAGES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize build-tsan build-release build-trimmed build-fuzz build-web \
		build-cross-aarch64 build-cross-i686 build-cross-s390x build-cross-windows
