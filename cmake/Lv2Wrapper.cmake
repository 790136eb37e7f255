# The LV2 plug-in is built with the class library's own LV2 wrapper, compiled from a copy in the
# build tree with a few edits. Each edit is found by its exact text; a JUCE tree whose wrapper
# reads differently stops the configuration here rather than building a plug-in without them.
#
#  - The play head is ours (source/processor/lv2/Lv2PlayHead.h). The wrapper's forgets the
#    transport at every block and only learns it again from a time:Position message, which
#    hosts send only when the transport changes; ours keeps it running between messages and
#    also reads hosts that send the bar and the beat in the bar rather than a beat count.
#  - Activation forgets the transport, as a newly activated plug-in must.
#  - The maintainer's web site and e-mail are described only when set: empty ones would be
#    links to the bundle's own files.

get_target_property(veln_client_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(veln_lv2_wrapper_original "${veln_client_module_path}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
set(veln_lv2_wrapper_copy "${CMAKE_BINARY_DIR}/lv2-wrapper/juce_audio_plugin_client_LV2.cpp")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${veln_lv2_wrapper_original}")

file(READ "${veln_lv2_wrapper_original}" veln_wrapper)

function(veln_edit_wrapper from to)
    string(FIND "${veln_wrapper}" "${from}" first)
    string(FIND "${veln_wrapper}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "The LV2 wrapper in ${veln_lv2_wrapper_original} does not read as expected "
            "(looking for \"${from}\" exactly once); this JUCE version needs cmake/Lv2Wrapper.cmake revised.")
    endif()
    string(REPLACE "${from}" "${to}" edited "${veln_wrapper}")
    set(veln_wrapper "${edited}" PARENT_SCOPE)
endfunction()

veln_edit_wrapper("#include <fstream>"
    "#include <fstream>\n#include \"lv2/Lv2PlayHead.h\"\n#include \"lv2/Lv2Metadata.h\"")

set(veln_play_head_begin "class PlayHead final : public AudioPlayHead\n{")
set(veln_play_head_end "    JUCE_LEAK_DETECTOR (PlayHead)\n};\n")
string(FIND "${veln_wrapper}" "${veln_play_head_begin}" veln_begin)
string(FIND "${veln_wrapper}" "${veln_play_head_end}" veln_end)
if(veln_begin EQUAL -1 OR veln_end LESS veln_begin)
    message(FATAL_ERROR "The LV2 wrapper in ${veln_lv2_wrapper_original} has no play head class as expected; "
        "this JUCE version needs cmake/Lv2Wrapper.cmake revised.")
endif()
string(LENGTH "${veln_play_head_end}" veln_end_length)
math(EXPR veln_span "${veln_end} + ${veln_end_length} - ${veln_begin}")
string(SUBSTRING "${veln_wrapper}" ${veln_begin} ${veln_span} veln_play_head_class)
veln_edit_wrapper("${veln_play_head_class}" "using PlayHead = veln::Lv2PlayHead;\n")

veln_edit_wrapper("        playHead.invalidate();\n" "        playHead.beginBlock (static_cast<int> (numSteps));\n")
veln_edit_wrapper("    void activate() {}\n" "    void activate() { playHead.forget(); }\n")

veln_edit_wrapper("              \"\\t\\tfoaf:homepage <\" JucePlugin_ManufacturerWebsite \"> ;\\n\"
              \"\\t\\tfoaf:mbox <\" JucePlugin_ManufacturerEmail \"> ;\\n\"\n"
    "           << String (veln::lv2MaintainerLinks (JucePlugin_ManufacturerWebsite, JucePlugin_ManufacturerEmail)) <<\n")

# Written only when it changes, so that configuring again does not recompile it.
set(veln_previous_copy "")
if(EXISTS "${veln_lv2_wrapper_copy}")
    file(READ "${veln_lv2_wrapper_copy}" veln_previous_copy)
endif()
if(NOT veln_previous_copy STREQUAL veln_wrapper)
    file(WRITE "${veln_lv2_wrapper_copy}" "${veln_wrapper}")
endif()

# The wrapper target compiles the copy in place of the original.
get_target_property(veln_lv2_client_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(TRANSFORM veln_lv2_client_sources REPLACE ".*/juce_audio_plugin_client_LV2\\.cpp$" "${veln_lv2_wrapper_copy}")
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${veln_lv2_client_sources}")

# The URI header generated for the LV2 target comes first in every one of its sources. The
# settings check the wrapper includes before it would otherwise define the URI as the product
# name, and the wrapper's own URI assertion would then stop the build.
if(MSVC)
    target_compile_options(VelnTesso_LV2 PRIVATE "/FIJuceLV2Defines.h")
else()
    target_compile_options(VelnTesso_LV2 PRIVATE "SHELL:-include JuceLV2Defines.h")
endif()
