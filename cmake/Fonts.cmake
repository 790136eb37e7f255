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

if(NOT VELN_EMBED_FONTS)
    set(VELN_FONT_FILES "")
    function(veln_ship_font_licences target destination)
    endfunction()
    return()
endif()

# Licence texts the packages' copyright files refer to, shipped with them.
set(VELN_FONT_COMMON_LICENCES /usr/share/common-licenses/Apache-2.0)

set(VELN_FONT_FILES "")
set(VELN_FONT_LICENCE_FILES "")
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
    list(APPEND VELN_FONT_LICENCE_FILES "${copyright}")
endforeach()

# The licences, gathered into the build tree: build/licences/<package>.copyright and the
# common licence texts. The deliverables carry a copy (see veln_ship_font_licences).
set(VELN_FONT_LICENCE_DIR "${CMAKE_BINARY_DIR}/licences")
set(VELN_FONT_LICENCE_OUTPUTS "")
set(VELN_FONT_LICENCE_COMMANDS "")
foreach(entry IN LISTS VELN_EMBEDDED_FONTS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 package)
    list(APPEND VELN_FONT_LICENCE_OUTPUTS "${VELN_FONT_LICENCE_DIR}/${package}.copyright")
    list(APPEND VELN_FONT_LICENCE_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy
         "/usr/share/doc/${package}/copyright" "${VELN_FONT_LICENCE_DIR}/${package}.copyright")
endforeach()
foreach(licence IN LISTS VELN_FONT_COMMON_LICENCES)
    if(NOT EXISTS "${licence}")
        message(FATAL_ERROR "${licence} is missing (Debian package base-files)")
    endif()
    get_filename_component(name "${licence}" NAME)
    list(APPEND VELN_FONT_LICENCE_OUTPUTS "${VELN_FONT_LICENCE_DIR}/${name}")
    list(APPEND VELN_FONT_LICENCE_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy "${licence}"
         "${VELN_FONT_LICENCE_DIR}/${name}")
endforeach()

add_custom_command(OUTPUT ${VELN_FONT_LICENCE_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELN_FONT_LICENCE_DIR}"
    ${VELN_FONT_LICENCE_COMMANDS}
    DEPENDS ${VELN_FONT_LICENCE_FILES} ${VELN_FONT_COMMON_LICENCES}
    COMMENT "Gathering the licences of the embedded typefaces"
    VERBATIM)
add_custom_target(veln_font_licences DEPENDS ${VELN_FONT_LICENCE_OUTPUTS})

# Copies the gathered licences next to a deliverable after it is built, into `destination`.
function(veln_ship_font_licences target destination)
    add_dependencies(${target} veln_font_licences)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy ${VELN_FONT_LICENCE_OUTPUTS} "${destination}"
        VERBATIM)
endfunction()
