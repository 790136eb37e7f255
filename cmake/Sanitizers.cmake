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

# Optimised enough that the long tests finish, with line tables for readable reports; NDEBUG as
# in the shipped build, so the code under test is the code that ships.
foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
endforeach()

add_compile_options(${veln_sanitize_flags} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(${veln_sanitize_flags} -fno-sanitize-recover=all)

message(STATUS "Sanitizer configuration: ${VELN_SANITIZER}")
