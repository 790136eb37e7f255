#include "VectorWidth.h"

#include "EngineKernels.h"

const char* vectorWidthName (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar:
            return "scalar";
        case VectorWidth::sse4:
            return "SSE4";
        case VectorWidth::avx2:
            return "AVX2";
        case VectorWidth::avx512:
            return "AVX-512";
        case VectorWidth::neon:
            return "NEON";
    }
    return "scalar";
}

int lanesOf (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar:
            return 1;
        case VectorWidth::sse4:
        case VectorWidth::neon:
            return 2;
        case VectorWidth::avx2:
            return 4;
        case VectorWidth::avx512:
            return 8;
    }
    return 1;
}

namespace
{
/** What the processor offers, asked once. The feature sets are those the vector library's
    targets are compiled for; the compiler's own check also asks the operating system whether it
    saves the wide registers. */
bool processorRuns (VectorWidth width) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    const bool sse4 = __builtin_cpu_supports ("ssse3") && __builtin_cpu_supports ("sse4.1") &&
                      __builtin_cpu_supports ("sse4.2") && __builtin_cpu_supports ("pclmul") &&
                      __builtin_cpu_supports ("aes");
    const bool avx2 = sse4 && __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("avx2") &&
                      __builtin_cpu_supports ("bmi") && __builtin_cpu_supports ("bmi2") &&
                      __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("f16c");
    const bool avx512 = avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") &&
                        __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    switch (width)
    {
        case VectorWidth::scalar:
            return true;
        case VectorWidth::sse4:
            return sse4;
        case VectorWidth::avx2:
            return avx2;
        case VectorWidth::avx512:
            return avx512;
        case VectorWidth::neon:
            return false;
    }
    return false;
#elif defined(__aarch64__)
    // Every 64-bit ARM processor has NEON.
    return width == VectorWidth::scalar || width == VectorWidth::neon;
#else
    // A compiler without a feature check: the plain engine, which every processor runs.
    return width == VectorWidth::scalar;
#endif
}
} // namespace

bool canRun (VectorWidth width) noexcept
{
    // The scalar engine is the plain code, built and run everywhere; every other width needs its
    // kernels in this build.
    return width == VectorWidth::scalar || (vectorKernelsFor (width) != nullptr && processorRuns (width));
}

std::vector<VectorWidth> runnableVectorWidths()
{
    std::vector<VectorWidth> widths;
    for (auto width :
         {VectorWidth::scalar, VectorWidth::neon, VectorWidth::sse4, VectorWidth::avx2, VectorWidth::avx512})
        if (canRun (width))
            widths.push_back (width);
    return widths;
}

VectorWidth widestVectorWidth() noexcept
{
    static const VectorWidth widest = []
    {
        auto best = VectorWidth::scalar;
        for (auto width : {VectorWidth::neon, VectorWidth::sse4, VectorWidth::avx2, VectorWidth::avx512})
            if (canRun (width))
                best = width;
        return best;
    }();
    return widest;
}
