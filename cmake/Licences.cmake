# The licences of third-party parts compiled into the deliverables travel with them: each Debian
# package's copyright file, and the common licence texts those refer to, are gathered into
# build/licences (<package>.copyright and the texts by name) and copied next to the plug-ins and
# the standalone and into the packages. packaging/copyright names each part and points there.

# Libraries whose code is compiled in, by their Debian package: the vector library's templates
# generate part of the engine (cmake/Engine.cmake). The typefaces' packages come from
# cmake/Fonts.cmake, included before this file.
set(VELN_COMPILED_IN_LIBRARIES libhwy-dev)

# Licence texts the copyright files refer to and do not hold (Debian's base-files has them).
set(VELN_COMMON_LICENCES /usr/share/common-licenses/Apache-2.0)

# Elsewhere than Linux the library comes with its licence from wherever it was installed from.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(VELN_COMPILED_IN_LIBRARIES "")
endif()

set(VELN_LICENCE_DIR "${CMAKE_BINARY_DIR}/licences")
set(VELN_LICENCE_SOURCES "")
set(VELN_LICENCE_OUTPUTS "")
set(VELN_LICENCE_COMMANDS "")
foreach(package IN LISTS VELN_FONT_PACKAGES VELN_COMPILED_IN_LIBRARIES)
    set(copyright "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${copyright}")
        message(FATAL_ERROR "${copyright} is missing: install the Debian package ${package} "
                            "(tools/install-deps.sh installs everything the build needs)")
    endif()
    list(APPEND VELN_LICENCE_SOURCES "${copyright}")
    list(APPEND VELN_LICENCE_OUTPUTS "${VELN_LICENCE_DIR}/${package}.copyright")
    list(APPEND VELN_LICENCE_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy "${copyright}"
         "${VELN_LICENCE_DIR}/${package}.copyright")
endforeach()

# Nothing to ship (elsewhere than Linux, without the stand-ins): nothing is gathered.
if(NOT VELN_LICENCE_OUTPUTS)
    function(veln_ship_licences target destination)
    endfunction()
    return()
endif()

foreach(licence IN LISTS VELN_COMMON_LICENCES)
    if(NOT EXISTS "${licence}")
        message(FATAL_ERROR "${licence} is missing (Debian package base-files)")
    endif()
    get_filename_component(name "${licence}" NAME)
    list(APPEND VELN_LICENCE_SOURCES "${licence}")
    list(APPEND VELN_LICENCE_OUTPUTS "${VELN_LICENCE_DIR}/${name}")
    list(APPEND VELN_LICENCE_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy "${licence}"
         "${VELN_LICENCE_DIR}/${name}")
endforeach()

add_custom_command(OUTPUT ${VELN_LICENCE_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELN_LICENCE_DIR}"
    ${VELN_LICENCE_COMMANDS}
    DEPENDS ${VELN_LICENCE_SOURCES}
    COMMENT "Gathering the licences of the compiled-in typefaces and libraries"
    VERBATIM)
add_custom_target(veln_licences DEPENDS ${VELN_LICENCE_OUTPUTS})

# Copies the gathered licences next to a deliverable after it is built, into `destination`.
function(veln_ship_licences target destination)
    add_dependencies(${target} veln_licences)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy ${VELN_LICENCE_OUTPUTS} "${destination}"
        VERBATIM)
endfunction()
