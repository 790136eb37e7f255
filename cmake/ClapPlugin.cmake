# The CLAP plug-in, built from the same shared code as the other formats by the JUCE community's
# CLAP wrapper on the CLAP SDK, both vendored under third_party/ (see its README).
#
# The wrapper's helper function (its cmake/ClapTargetHelpers.cmake, used as it is) builds on four
# targets that its top-level CMakeLists.txt would define. They are defined here instead, the same
# way: that file, and the SDK's, also bring install rules for the SDK's headers and package files
# (which would land in our packages), a project() of their own and, on request, downloads.
set(VELN_CLAP_WRAPPER_DIR "${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions")
set(VELN_CLAP_SDK_DIR "${VELN_CLAP_WRAPPER_DIR}/clap-libs/clap")
set(VELN_CLAP_HELPERS_DIR "${VELN_CLAP_WRAPPER_DIR}/clap-libs/clap-helpers")

add_library(clap INTERFACE)
target_include_directories(clap INTERFACE "${VELN_CLAP_SDK_DIR}/include")
add_library(clap-core ALIAS clap)

add_library(clap-helpers INTERFACE)
target_include_directories(clap-helpers INTERFACE "${VELN_CLAP_HELPERS_DIR}/include")

add_library(clap_juce_extensions STATIC "${VELN_CLAP_WRAPPER_DIR}/src/extensions/clap-juce-extensions.cpp")
target_include_directories(clap_juce_extensions PUBLIC "${VELN_CLAP_WRAPPER_DIR}/include")
target_compile_definitions(clap_juce_extensions PUBLIC HAS_CLAP_JUCE_EXTENSIONS=1)
target_link_libraries(clap_juce_extensions PUBLIC clap-core clap-helpers)
set_target_properties(clap_juce_extensions PROPERTIES
    CXX_STANDARD ${CMAKE_CXX_STANDARD}
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)

add_library(clap_juce_sources INTERFACE)
set_property(TARGET clap_juce_sources PROPERTY CXX_STANDARD ${CMAKE_CXX_STANDARD})
set_property(TARGET clap_juce_sources PROPERTY CLAP_JUCE_SOURCE_DIR "${VELN_CLAP_WRAPPER_DIR}")
target_sources(clap_juce_sources INTERFACE "${VELN_CLAP_WRAPPER_DIR}/src/wrapper/clap-juce-wrapper.cpp")
target_include_directories(clap_juce_sources INTERFACE "${VELN_CLAP_WRAPPER_DIR}/include")

include("${VELN_CLAP_WRAPPER_DIR}/cmake/ClapTargetHelpers.cmake")

# Parameter values travel as the VST3 shows them, from 0 to 1 with the processor's texts. Events
# are not split into sub-blocks: the wrapper would hand every sub-block the transport of the
# block's first sample, so the processor sees whole blocks, each with its own position, as from
# a VST3 host. The descriptor's links are the maker's web site only (JucePlugin_ManufacturerWebsite,
# empty until there is one): no manual or support address of its own.
clap_juce_extensions_plugin(TARGET VelnTesso
    CLAP_ID "com.orvaneaudio.veln-tesso"
    CLAP_FEATURES audio-effect stereo
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 0
    CLAP_USE_JUCE_PARAMETER_RANGES OFF)

# The helper links the wrapper's extension classes into the shared code with their include paths
# and definitions, which would compile the whole shared code (the class library with it) again.
# Only the plug-in entry point uses them (source/processor/PluginEntry.cpp, which tells a CLAP host
# which note events it takes): it alone gets the headers, as system headers, which are not ours to
# keep free of warnings; everything linking the shared code links the extension classes' library.
foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries VelnTesso ${property})
    list(REMOVE_ITEM libraries clap_juce_extensions)
    set_property(TARGET VelnTesso PROPERTY ${property} "${libraries}")
endforeach()
target_link_libraries(VelnTesso INTERFACE $<LINK_ONLY:clap_juce_extensions>)
target_link_libraries(VelnTesso_CLAP PRIVATE clap_juce_extensions)
set(veln_clap_include_options "")
foreach(directory "${VELN_CLAP_WRAPPER_DIR}/include" "${VELN_CLAP_SDK_DIR}/include" "${VELN_CLAP_HELPERS_DIR}/include")
    if(MSVC)
        list(APPEND veln_clap_include_options "/external:I${directory}")
    else()
        list(APPEND veln_clap_include_options "-isystem${directory}")
    endif()
endforeach()
set_source_files_properties("${PROJECT_SOURCE_DIR}/source/processor/PluginEntry.cpp"
    TARGET_DIRECTORY VelnTesso PROPERTIES COMPILE_OPTIONS "${veln_clap_include_options}")

# The vendored wrapper is not ours to keep free of warnings: it compiles without them, so that
# a build with warnings as errors stays quiet about code we do not change.
set_source_files_properties("${VELN_CLAP_WRAPPER_DIR}/src/wrapper/clap-juce-wrapper.cpp"
    "${VELN_CLAP_WRAPPER_DIR}/src/extensions/clap-juce-extensions.cpp"
    TARGET_DIRECTORY VelnTesso_CLAP clap_juce_extensions
    PROPERTIES COMPILE_OPTIONS "-w")

# The module exports its entry point and nothing else (see Plugin.cmake for why).
if(UNIX AND NOT APPLE)
    set(exports_map "${PROJECT_SOURCE_DIR}/cmake/clap-exports.map")
    target_link_options(VelnTesso_CLAP PRIVATE "LINKER:--version-script=${exports_map}")
    set_property(TARGET VelnTesso_CLAP APPEND PROPERTY LINK_DEPENDS "${exports_map}")
endif()

# install_clap copies the built plug-in into the per-user CLAP folder (~/.clap), beside
# install_vst3 and install_lv2; run by the set-up script.
add_custom_target(install_clap
    COMMAND ${CMAKE_COMMAND} -E make_directory "$ENV{HOME}/.clap"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:VelnTesso_CLAP>" "$ENV{HOME}/.clap/"
    DEPENDS VelnTesso_CLAP
    VERBATIM)
