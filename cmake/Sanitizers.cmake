# Instrumented configurations for the reliability stages of tools/run-tests.sh. Each lives in
# its own build directory, is built with clang (clang-22: the first with RealtimeSanitizer) and
# builds only the tests it checks:
#
#   -DVELN_SANITIZER=address   AddressSanitizer + UndefinedBehaviorSanitizer for the whole test
#                              suite, plus the libFuzzer harnesses (coverage for libFuzzer costs
#                              no extra compile of JUCE when it shares this configuration)
#   -DVELN_SANITIZER=thread    ThreadSanitizer, for the thread stress test
#   -DVELN_SANITIZER=realtime  RealtimeSanitizer, for the audio-thread safety test
#
# Every report is fatal: no sanitizer recovers and carries on.
# The default (empty) changes nothing in the normal build.
set(VELN_SANITIZER "" CACHE STRING "Instrumented test configuration: empty, address, thread or realtime")
set_property(CACHE VELN_SANITIZER PROPERTY STRINGS "" address thread realtime)

set(VELN_FUZZ OFF)
set(VELN_TEST_FAILURE_PATTERN "")

if(VELN_SANITIZER STREQUAL "")
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELN_SANITIZER=${VELN_SANITIZER} needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-22)")
endif()

if(VELN_SANITIZER STREQUAL "address")
    set(veln_sanitize_flags -fsanitize=address,undefined -fsanitize=fuzzer-no-link)
    set(VELN_FUZZ ON)
elseif(VELN_SANITIZER STREQUAL "thread")
    set(veln_sanitize_flags -fsanitize=thread)
elseif(VELN_SANITIZER STREQUAL "realtime")
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 20)
        message(FATAL_ERROR "RealtimeSanitizer needs clang 20 or later; this is ${CMAKE_CXX_COMPILER_VERSION}")
    endif()
    set(veln_sanitize_flags -fsanitize=realtime)
else()
    message(FATAL_ERROR "Unknown VELN_SANITIZER '${VELN_SANITIZER}': use address, thread or realtime")
endif()

# JUCE 8.0.6 declares an AudioPluginInstance constructor template whose body can never compile;
# clang 19 and later reject it even though nothing uses it. The clang configurations build a
# copy of the fetched tree (inside their build directory; the fetched tree is left alone) with
# that one declaration written the way later JUCE versions write it. (After the first configure
# JUCE's own project() has put its source folder into JUCE_SOURCE_DIR; that is still the default.)
if(NOT JUCE_SOURCE_DIR OR JUCE_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/.cache/juce/juce-src"
   OR JUCE_SOURCE_DIR STREQUAL "${CMAKE_BINARY_DIR}/juce-src")
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/tools/fetch-juce.sh" "${PROJECT_SOURCE_DIR}/.cache/juce"
        OUTPUT_VARIABLE veln_fetched_juce
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE veln_fetch_result)
    if(NOT veln_fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE (tools/fetch-juce.sh failed)")
    endif()

    set(veln_instance_header "modules/juce_audio_processors/processors/juce_AudioPluginInstance.h")
    set(veln_broken_declaration "AudioPluginInstance (const short channelLayoutList[numLayouts][2])")
    file(READ "${veln_fetched_juce}/${veln_instance_header}" veln_header_text)
    string(FIND "${veln_header_text}" "${veln_broken_declaration}" veln_found)

    if(veln_found GREATER_EQUAL 0)
        set(veln_juce_copy "${CMAKE_BINARY_DIR}/juce-src")
        if(NOT EXISTS "${veln_juce_copy}/CMakeLists.txt")
            message(STATUS "Copying JUCE to ${veln_juce_copy} for clang")
            file(COPY "${veln_fetched_juce}/" DESTINATION "${veln_juce_copy}")
        endif()
        string(REPLACE "${veln_broken_declaration}"
                       "AudioPluginInstance (const short (&channelLayoutList)[numLayouts][2])"
                       veln_header_text "${veln_header_text}")
        file(READ "${veln_juce_copy}/${veln_instance_header}" veln_copied_text)
        if(NOT veln_copied_text STREQUAL veln_header_text)
            file(WRITE "${veln_juce_copy}/${veln_instance_header}" "${veln_header_text}")
        endif()
        set(JUCE_SOURCE_DIR "${veln_juce_copy}")
    endif()
endif()

# Optimised enough that the long tests finish, with line tables for readable reports; NDEBUG as
# in the shipped build, so the code under test is the code that ships.
foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
endforeach()

# The address configuration runs the whole suite with the class library's assertions (its
# thread, argument and block-size checks) and its leak detectors compiled in. They report in the
# output and the program carries on, so a test whose output holds a report fails.
if(VELN_SANITIZER STREQUAL "address")
    add_compile_definitions(JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=1)
    set(VELN_TEST_FAILURE_PATTERN "JUCE Assertion failure")
endif()

add_compile_options(${veln_sanitize_flags} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(${veln_sanitize_flags} -fno-sanitize-recover=all)

message(STATUS "Sanitizer configuration: ${VELN_SANITIZER}")
