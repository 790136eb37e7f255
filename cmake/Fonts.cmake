# Open-licence stand-ins for the window's three Windows typefaces, compiled into both
# deliverables so the window looks the same wherever those are missing. The files come from
# Debian's font packages at build time (tools/install-deps.sh installs them); none is kept in
# the repository. Each entry: package, font file, the typeface it stands in for.
set(VELN_EMBEDDED_FONTS
    "fonts-opendin|/usr/share/fonts/truetype/opendin/OSP-DIN.ttf|Bahnschrift"
    "fonts-inconsolata|/usr/share/fonts/truetype/inconsolata/Inconsolata.otf|Consolas"
    "fonts-open-sans|/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf|Segoe UI Semibold")

# Windows has the designed faces itself; a build there (or anywhere without Debian's font
# packages) goes without the stand-ins unless asked for them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    option(VELN_EMBED_FONTS "Compile in the stand-in typefaces from Debian's font packages" ON)
else()
    option(VELN_EMBED_FONTS "Compile in the stand-in typefaces from Debian's font packages" OFF)
endif()

# The font files compiled in, and the Debian packages they come from (cmake/Licences.cmake
# ships their licences).
set(VELN_FONT_FILES "")
set(VELN_FONT_PACKAGES "")
if(NOT VELN_EMBED_FONTS)
    return()
endif()

foreach(entry IN LISTS VELN_EMBEDDED_FONTS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 package)
    list(GET fields 1 font)
    set(copyright "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${font}" OR NOT EXISTS "${copyright}")
        message(FATAL_ERROR "${font} or its licence is missing: install the Debian package "
                            "${package} (tools/install-deps.sh installs everything the build needs)")
    endif()
    list(APPEND VELN_FONT_FILES "${font}")
    list(APPEND VELN_FONT_PACKAGES "${package}")
endforeach()
