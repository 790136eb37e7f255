# The DSP engine: plain C++ that knows nothing of JUCE, linked by the plug-in, tools and tests.
file(GLOB VELN_ENGINE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/engine/*.cpp")

add_library(veln_engine STATIC ${VELN_ENGINE_SOURCES})
target_include_directories(veln_engine PUBLIC "${PROJECT_SOURCE_DIR}/source/engine")
target_compile_features(veln_engine PUBLIC cxx_std_20)
# Square roots that need not report a negative argument through errno: the compiler can then
# work them out for several samples in one vector instruction. No result changes.
target_compile_options(veln_engine PRIVATE -Wall -Wextra -fno-math-errno)
# Linked into plug-in modules: nothing of it may be visible to other modules in the host's process.
set_target_properties(veln_engine PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
