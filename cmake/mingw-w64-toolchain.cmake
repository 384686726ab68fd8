# 64-bit Windows with Debian's MinGW-w64 compilers, their posix-threads variant (std::thread and
# std::mutex need it). Everything the runtime needs is linked in, so trails.exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRAILS_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER ${TRAILS_MINGW_TRIPLET}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${TRAILS_MINGW_TRIPLET}-g++-posix)
find_program(CMAKE_RC_COMPILER ${TRAILS_MINGW_TRIPLET}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "no ${TRAILS_MINGW_TRIPLET}-g++-posix (Debian: g++-mingw-w64-x86-64-posix)")
endif()

# Libraries and packages of the target only; the build's own programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TRAILS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
