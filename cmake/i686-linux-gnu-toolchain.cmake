# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu). Libraries of the target are
# looked for where Debian's multiarch puts them (libfoo-dev:i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
