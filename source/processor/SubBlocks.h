#pragma once

#include <algorithm>

/** Calls fn (start, length) for consecutive pieces of at most chunkSize samples. */
template<typename Fn>
void forEachSubBlock (int numSamples, int chunkSize, Fn&& fn)
{
    for (int start = 0; start < numSamples; start += chunkSize)
        fn (start, std::min (numSamples - start, chunkSize));
}
