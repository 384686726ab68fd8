# The Debian package (`make package`, or `cpack -G DEB` in a build folder): what `cmake
# --install` puts in place, stripped, with the dependencies dpkg-shlibdeps finds in the program.
set(TRAILS_PACKAGE_MAINTAINER "The trails developers <trails@users.noreply.github.com>"
  CACHE STRING "The Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trails)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running graphics show on an emulated DOS PC")
set(CPACK_PACKAGE_DESCRIPTION [=[
A 320x200x32-bit graphics show, made the way it was made for a DOS PC with
a VBE 2.0 video card and a DPMI host: an escape-time fractal that bursts into
falling particles, a fountain seen in perspective, and a particle flow over a
plasma field, all with fading trails.

An emulated PC of its own stands in for the real one. The show plays in a
window, fullscreen, in a terminal or headless, over and over if asked, and can
be recorded to video or saved as PNG pictures.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TRAILS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/trails/trails)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Recordings other than Y4M go through ffmpeg; the ROM video BIOSes are Debian's own packages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
if(TRAILS_WITH_ROM_BIOS)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "vgabios, seabios")
endif()
# What Debian's policy asks of the staged files beyond the install: see the script.
set(CPACK_TRAILS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake)
include(CPack)
