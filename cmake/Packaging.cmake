# `cpack --config build/CPackConfig.cmake` (or the `package` target) builds a Debian package and a
# tarball from the install rules. The Debian package's runtime dependencies are computed from
# the binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME "${VELN_COMMAND_NAME}")
set(CPACK_PACKAGE_VENDOR "Orvane Audio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audio effect that flies slices of sound past your head")
set(CPACK_PACKAGE_DESCRIPTION
    "VELN Tesso is a real-time stereo audio effect, as VST3, LV2 and CLAP\n"
    "plug-ins and a standalone application. Outside an attack it passes the\n"
    "sound through untouched. During an attack it cuts the moving part of the\n"
    "sound into tempo-synced passes that fly past or around the listener's\n"
    "head, with Doppler, distance filtering, shaped air noise, and speaker\n"
    "panning or a binaural head model for headphones. The render tool\n"
    "veln-render runs the effect offline, from a WAV file to a WAV file.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Orvane Audio <packages@orvane.invalid>")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.cache/;/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

include(CPack)
