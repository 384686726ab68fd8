# Two entry points: `make run` plays the show, `make test` builds and runs every test.
BUILD_PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libcli11-dev libpng-dev \
	libx86emu-dev
TEST_PACKAGES := libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool \
	x11-utils imagemagick ffmpeg tmux libx86emu-dev vgabios seabios

.PHONY: run test build build-sanitize deps-build deps-test bench clean format

run: build
	./scripts/play

test: deps-test
	cmake --preset default -DBUILD_TESTING=ON
	cmake --build --preset default
	cd build && ctest --output-on-failure -j$$(nproc)
	cmake --preset sanitize -DBUILD_TESTING=ON
	cmake --build --preset sanitize
	cd build-sanitize && ctest --output-on-failure -j$$(nproc)
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --test-dir build-fuzz/tests/fuzz --output-on-failure

build: deps-build
	cmake --preset default
	cmake --build --preset default --target trails

bench: deps-test
	cmake --preset default
	cmake --build --preset default --target trails_bench
	./build/trails_bench

deps-build:
	@./scripts/ensure-packages $(BUILD_PACKAGES)

deps-test: deps-build
	@./scripts/ensure-packages $(TEST_PACKAGES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize build-fuzz
