#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

/** The entry point every harness defines, called by libFuzzer or the replay driver. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** Shared by the fuzz harnesses: JUCE's start-up, a reader of the fuzzer's bytes and the way a
    broken rule is reported (an abort, which libFuzzer records as a crash with its input). */
namespace fuzz
{
/** Starts JUCE's message manager once, on the fuzzer's thread. */
void initialiseJuce();

/** Aborts with a message when `failure` is not empty. */
void check (const std::string& failure);
[[noreturn]] void fail (const std::string& failure);

/** Reads the input front to back; past its end every read gives zeros. */
class ByteReader
{
public:
    ByteReader (const uint8_t* d, size_t s)
        : data (d)
        , size (s)
    {
    }

    bool empty() const noexcept { return position >= size; }

    uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    template<typename T>
    T raw() noexcept
    {
        unsigned char bytes[sizeof (T)] = {};
        for (auto& b : bytes)
            b = byte();
        T value;
        std::memcpy (&value, bytes, sizeof (T));
        return value;
    }

    /** An integer in lo..hi. */
    int range (int lo, int hi) noexcept
    {
        const auto span = (uint32_t)(hi - lo) + 1u;
        return lo + (int)(raw<uint32_t>() % span);
    }

    float unit() noexcept { return (float)byte() / 255.0f; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};
} // namespace fuzz
