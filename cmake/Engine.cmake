# The DSP engine: plain C++ that knows nothing of JUCE, linked by the plug-in, tools and tests.
file(GLOB VELN_ENGINE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/engine/*.cpp")

# The vector library's headers (Debian: libhwy-dev). Only its header-only part is used: the
# engine checks the processor's features itself, so nothing of the library is linked or shipped
# but the code its templates generate.
find_path(VELN_HWY_INCLUDE_DIR hwy/highway.h)
if(NOT VELN_HWY_INCLUDE_DIR)
    message(FATAL_ERROR "hwy/highway.h not found: install the Debian package libhwy-dev "
                        "(tools/install-deps.sh installs everything the build needs)")
endif()

add_library(veln_engine STATIC ${VELN_ENGINE_SOURCES})
target_include_directories(veln_engine PUBLIC "${PROJECT_SOURCE_DIR}/source/engine")
target_include_directories(veln_engine SYSTEM PRIVATE "${VELN_HWY_INCLUDE_DIR}")
target_compile_features(veln_engine PUBLIC cxx_std_20)
# Square roots that need not report a negative argument through errno: the compiler can then
# work them out for several samples in one vector instruction. No result changes.
target_compile_options(veln_engine PRIVATE -Wall -Wextra -fno-math-errno)
# No contraction of a multiply and an add into one fused instruction: the vector widths whose
# processors have one must round every product as the scalar engine does. Public, because the
# engine's inline functions are compiled wherever its headers are included, and the linker keeps
# one copy of each.
target_compile_options(veln_engine PUBLIC -ffp-contract=off)
# Linked into plug-in modules: nothing of it may be visible to other modules in the host's process.
set_target_properties(veln_engine PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
