# The deliverables (VST3, LV2 and standalone) and their shared-code library "VelnTesso", which
# compiles JUCE once; the tools and tests link that same library.
juce_add_plugin(VelnTesso
    PRODUCT_NAME "VELN Tesso"
    COMPANY_NAME "Orvane Audio"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    BUNDLE_ID "com.orvaneaudio.velntesso"
    VERSION 0.8.2
    PLUGIN_MANUFACTURER_CODE Orva
    PLUGIN_CODE VlnT
    FORMATS VST3 LV2 Standalone
    LV2URI "https://orvaneaudio.com/plugins/veln-tesso"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Each folder builds only on those listed before it (the engine, in its own library, below them
# all): tools/check-include-layers.sh holds the includes to that order.
file(GLOB VELN_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/source/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/source/presets/*.cpp"
    "${PROJECT_SOURCE_DIR}/source/window/*.cpp")
target_sources(VelnTesso PRIVATE ${VELN_PLUGIN_SOURCES})

target_include_directories(VelnTesso PUBLIC
    "${PROJECT_SOURCE_DIR}/source"
    "${PROJECT_SOURCE_DIR}/source/processor"
    "${PROJECT_SOURCE_DIR}/source/editor"
    "${PROJECT_SOURCE_DIR}/source/presets"
    "${PROJECT_SOURCE_DIR}/source/window")

target_compile_definitions(VelnTesso
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0)

# The mascot and any other pictures under resources/ are compiled in as binary data.
# The factory presets under resources/presets are compiled in the same way, and so are the
# stand-in typefaces, taken from the system's font packages.
include(cmake/Fonts.cmake)
include(cmake/Licences.cmake)
file(GLOB VELN_RESOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*.png"
    "${PROJECT_SOURCE_DIR}/resources/presets/*.velnpreset")
if(VELN_RESOURCES)
    juce_add_binary_data(VelnTessoData HEADER_NAME "BinaryData.h" NAMESPACE BinaryData
        SOURCES ${VELN_RESOURCES} ${VELN_FONT_FILES})
    set_target_properties(VelnTessoData PROPERTIES POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(VelnTesso PRIVATE VelnTessoData)
    target_compile_definitions(VelnTesso PUBLIC VELN_HAS_BINARY_DATA=1)
    # Only the font code needs to know; a flag on the whole shared code would rebuild JUCE.
    if(VELN_FONT_FILES)
        set_source_files_properties("${PROJECT_SOURCE_DIR}/source/editor/VelnFonts.cpp"
            PROPERTIES COMPILE_DEFINITIONS VELN_HAS_EMBEDDED_FONTS=1)
    endif()
endif()

target_link_libraries(VelnTesso
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        veln_engine
        veln_juce_system_libs
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The module exports its entry points and nothing else: two plug-ins in one host process that
# both exported, say, the same library template or class would have the dynamic linker bind one
# plug-in's calls to the other's code. (ELF linkers; other platforms export by declaration.)
if(UNIX AND NOT APPLE)
    foreach(format VST3 LV2)
        string(TOLOWER ${format} map_name)
        set(exports_map "${PROJECT_SOURCE_DIR}/cmake/${map_name}-exports.map")
        target_link_options(VelnTesso_${format} PRIVATE "LINKER:--version-script=${exports_map}")
        set_property(TARGET VelnTesso_${format} APPEND PROPERTY LINK_DEPENDS "${exports_map}")
    endforeach()
endif()

include(cmake/Lv2Wrapper.cmake)
include(cmake/ClapPlugin.cmake)

# The standalone application class is ours; only the standalone target compiles it, so the
# shared code (and every other deliverable) stays as it is.
file(GLOB VELN_STANDALONE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/processor/standalone/*.cpp")
target_sources(VelnTesso_Standalone PRIVATE ${VELN_STANDALONE_SOURCES})
target_compile_definitions(VelnTesso_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

# On Linux the standalone offers JACK beside ALSA, and follows the JACK transport. Both the class
# library's device layer and our own client load the JACK library at run time, so the program
# still starts where JACK is absent; only the headers are needed to build. The flag is set on the
# device layer's one file, so nothing else of the class library is built again.
if(UNIX AND NOT APPLE)
    set_source_files_properties("${VELN_JUCE_DIR}/modules/juce_audio_devices/juce_audio_devices.cpp"
        TARGET_DIRECTORY VelnTesso PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
    target_compile_definitions(VelnTesso_Standalone PRIVATE VELN_JACK=1)
endif()

# The licences of the typefaces and libraries compiled in travel with the deliverables: inside
# the VST3 bundle's resources, in the LV2 bundle and next to the standalone program.
veln_ship_licences(VelnTesso_VST3
    "$<GENEX_EVAL:$<TARGET_PROPERTY:VelnTesso_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/Resources/licences")
veln_ship_licences(VelnTesso_LV2
    "$<GENEX_EVAL:$<TARGET_PROPERTY:VelnTesso_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/licences")
veln_ship_licences(VelnTesso_Standalone "$<TARGET_FILE_DIR:VelnTesso_Standalone>/licences")

# install_vst3 and install_lv2 copy the built bundle into the per-user plug-in folder (~/.vst3,
# ~/.lv2); run by the set-up script.
foreach(format VST3 LV2)
    string(TOLOWER ${format} folder)
    set(bundle "$ENV{HOME}/.${folder}/VELN Tesso.${folder}")
    add_custom_target(install_${folder}
        COMMAND ${CMAKE_COMMAND} -E make_directory "$ENV{HOME}/.${folder}"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${bundle}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "$<GENEX_EVAL:$<TARGET_PROPERTY:VelnTesso_${format},JUCE_PLUGIN_ARTEFACT_FILE>>" "${bundle}"
        DEPENDS VelnTesso_${format}
        VERBATIM)
endforeach()

# Tools and tests link the shared code the way JUCE's own wrapper targets do: its include
# paths re-exported privately, its objects linked, JUCE never compiled again.
function(veln_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:VelnTesso,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:VelnTesso,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE VelnTesso)
    target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()
