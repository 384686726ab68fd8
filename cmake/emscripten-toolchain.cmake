# The web page's toolchain: emsdk's where $EMSDK names an installation, else Debian's
# emscripten (`emcmake cmake` names its own toolchain instead, and this file is not read).
set(TRAILS_EMSDK_TOOLCHAIN "$ENV{EMSDK}/upstream/emscripten/cmake/Modules/Platform/Emscripten.cmake")
if(DEFINED ENV{EMSDK} AND EXISTS "${TRAILS_EMSDK_TOOLCHAIN}")
  set(TRAILS_EMSCRIPTEN_TOOLCHAIN "${TRAILS_EMSDK_TOOLCHAIN}")
else()
  set(TRAILS_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
endif()
if(NOT EXISTS "${TRAILS_EMSCRIPTEN_TOOLCHAIN}")
  message(FATAL_ERROR "no emscripten: set EMSDK to an emsdk installation, run `emcmake cmake`, "
    "or install Debian's emscripten (${TRAILS_EMSCRIPTEN_TOOLCHAIN})")
endif()
include("${TRAILS_EMSCRIPTEN_TOOLCHAIN}")
