# Where JUCE comes from: a JUCE 8 tree given as JUCE_SOURCE_DIR, or else Debian's juce source
# package, fetched into a cache inside the project by tools/fetch-juce.sh.
set(JUCE_SOURCE_DIR "" CACHE PATH "A JUCE 8 source tree; empty = Debian's juce source package in .cache/juce")

if(NOT JUCE_SOURCE_DIR)
    set(VELN_JUCE_CACHE "${PROJECT_SOURCE_DIR}/.cache/juce")
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/tools/fetch-juce.sh" "${VELN_JUCE_CACHE}"
        OUTPUT_VARIABLE fetched_tree
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE (tools/fetch-juce.sh failed). Set JUCE_SOURCE_DIR to a JUCE 8 tree instead.")
    endif()
    set(VELN_JUCE_DIR "${fetched_tree}")
else()
    set(VELN_JUCE_DIR "${JUCE_SOURCE_DIR}")
endif()

if(NOT EXISTS "${VELN_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "${VELN_JUCE_DIR} is not a JUCE source tree")
endif()

file(STRINGS "${VELN_JUCE_DIR}/modules/juce_core/juce_core.h" juce_version_line REGEX "^ *version: *[0-9.]+")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VELN_JUCE_VERSION "${juce_version_line}")
if(VELN_JUCE_VERSION VERSION_LESS 8.0 OR VELN_JUCE_VERSION VERSION_GREATER_EQUAL 9.0)
    message(FATAL_ERROR "JUCE ${VELN_JUCE_VERSION} found in ${VELN_JUCE_DIR}; VELN Tesso needs JUCE 8")
endif()
message(STATUS "JUCE ${VELN_JUCE_VERSION} from ${VELN_JUCE_DIR}")

add_subdirectory("${VELN_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# Debian's tree links the system's image, compression and codec libraries instead of JUCE's
# bundled copies; an upstream tree brings its own copies and needs none of them.
set(VELN_JUCE_IS_DEBIAN OFF)
if(EXISTS "${VELN_JUCE_DIR}/debian/patches/series")
    set(VELN_JUCE_IS_DEBIAN ON)
endif()

add_library(veln_juce_system_libs INTERFACE)
if(VELN_JUCE_IS_DEBIAN)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELN_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
    target_link_libraries(veln_juce_system_libs INTERFACE PkgConfig::VELN_SYSTEM_CODECS)
endif()
