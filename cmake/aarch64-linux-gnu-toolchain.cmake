# 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu). Libraries of the
# target are looked for where Debian's multiarch puts them (libfoo-dev:arm64), never the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
