# 64-bit IBM Z Linux, a big-endian processor, with Debian's cross compiler (g++-s390x-linux-gnu).
# Libraries of the target are looked for where Debian's multiarch puts them (libfoo-dev:s390x).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
