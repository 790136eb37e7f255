# `cmake --install` puts every deliverable where Linux hosts and desktops look for it, and the
# packages (cmake/Packaging.cmake) are built from the same rules. Paths are relative to the
# install prefix: lib/vst3 and lib/lv2 are where VST3 and LV2 hosts look under /usr and
# /usr/local.
set(VELN_COMMAND_NAME "veln-tesso")
set(VELN_DOC_DIR "share/doc/${VELN_COMMAND_NAME}")

install(DIRECTORY "${CMAKE_BINARY_DIR}/VelnTesso_artefacts/$<CONFIG>/VST3/VELN Tesso.vst3"
    DESTINATION "lib/vst3" USE_SOURCE_PERMISSIONS)

install(DIRECTORY "${CMAKE_BINARY_DIR}/VelnTesso_artefacts/$<CONFIG>/LV2/VELN Tesso.lv2"
    DESTINATION "lib/lv2" USE_SOURCE_PERMISSIONS)

# A CLAP is a single file; Linux CLAP hosts look in ~/.clap and /usr/lib/clap.
install(PROGRAMS "$<TARGET_FILE:VelnTesso_CLAP>" DESTINATION "lib/clap")

# A shell-friendly command name for the standalone application.
install(PROGRAMS "$<TARGET_FILE:VelnTesso_Standalone>" DESTINATION bin RENAME "${VELN_COMMAND_NAME}")

# The render tool the manual offers for batch work (install(TARGETS) strips it with the rest).
install(TARGETS veln-render RUNTIME DESTINATION bin)

install(FILES "${PROJECT_SOURCE_DIR}/packaging/veln-tesso.desktop" DESTINATION share/applications)

# Icons at the usual sizes, drawn from the mascot's source picture onto a square canvas.
find_program(VELN_RSVG_CONVERT rsvg-convert REQUIRED)
set(VELN_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/source/mascot.svg")
set(VELN_ICON_ROOT "${CMAKE_BINARY_DIR}/icons/hicolor")
set(VELN_ICONS "")
foreach(size 16 22 24 32 48 64 128 256 512)
    math(EXPR width "344 * ${size} / 429") # the mascot's own aspect, full height
    math(EXPR left "(${size} - ${width}) / 2")
    set(icon "${VELN_ICON_ROOT}/${size}x${size}/apps/${VELN_COMMAND_NAME}.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${VELN_ICON_ROOT}/${size}x${size}/apps"
        COMMAND "${VELN_RSVG_CONVERT}" -h ${size} --page-width ${size} --page-height ${size}
                --left ${left} --top 0 -o "${icon}" "${VELN_ICON_SOURCE}"
        DEPENDS "${VELN_ICON_SOURCE}"
        VERBATIM)
    list(APPEND VELN_ICONS "${icon}")
endforeach()
add_custom_target(veln_icons ALL DEPENDS ${VELN_ICONS})
install(DIRECTORY "${VELN_ICON_ROOT}" DESTINATION share/icons)
install(FILES "${VELN_ICON_SOURCE}" DESTINATION share/icons/hicolor/scalable/apps
    RENAME "${VELN_COMMAND_NAME}.svg")

# `--strip` (and the packages) strip what the rules above copied as plain files, the way
# install(TARGETS) would, keeping only what the dynamic linker needs.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary \"bin/${VELN_COMMAND_NAME}\" \"lib/vst3/VELN Tesso.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/VELN Tesso.so\"
                \"lib/lv2/VELN Tesso.lv2/libVELN Tesso.so\" \"lib/clap/VELN Tesso.clap\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# The change log, compressed reproducibly (no name or time stamp in the gzip header).
find_program(VELN_GZIP gzip REQUIRED)
set(VELN_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${VELN_CHANGELOG}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND "${VELN_GZIP}" -9nc "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${VELN_CHANGELOG}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")
add_custom_target(veln_changelog ALL DEPENDS "${VELN_CHANGELOG}")
install(FILES "${VELN_CHANGELOG}" DESTINATION "${VELN_DOC_DIR}")

# What a user reads, and the licences of everything compiled in.
# The manual keeps its place beside the README (docs/), so the README's link to it and its own
# links to its pictures work where they are installed.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/packaging/copyright"
    DESTINATION "${VELN_DOC_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" DESTINATION "${VELN_DOC_DIR}/docs")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/images" DESTINATION "${VELN_DOC_DIR}/docs")
install(FILES "${VELN_JUCE_DIR}/LICENSE.md" DESTINATION "${VELN_DOC_DIR}" RENAME "LICENSE.JUCE.md")
# The CLAP is built on the vendored CLAP SDK, its helpers and the JUCE community's CLAP wrapper.
install(FILES "${VELN_CLAP_SDK_DIR}/LICENSE" DESTINATION "${VELN_DOC_DIR}" RENAME "LICENSE.CLAP")
install(FILES "${VELN_CLAP_HELPERS_DIR}/LICENSE" DESTINATION "${VELN_DOC_DIR}" RENAME "LICENSE.clap-helpers")
install(FILES "${VELN_CLAP_WRAPPER_DIR}/LICENSE.md" DESTINATION "${VELN_DOC_DIR}"
    RENAME "LICENSE.clap-juce-extensions.md")
if(EXISTS "${VELN_JUCE_DIR}/debian/copyright")
    install(FILES "${VELN_JUCE_DIR}/debian/copyright" DESTINATION "${VELN_DOC_DIR}" RENAME "copyright.JUCE")
endif()
# The compiled-in typefaces' and libraries' licences beside the standalone's documentation (the
# VST3 and LV2 bundles carry their own copy), as packaging/copyright refers to them.
if(VELN_LICENCE_OUTPUTS)
    install(FILES ${VELN_LICENCE_OUTPUTS} DESTINATION "${VELN_DOC_DIR}/licences")
endif()
