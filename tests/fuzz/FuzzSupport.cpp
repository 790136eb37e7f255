#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz
{
void initialiseJuce()
{
    // Never shut down: at exit JUCE's shutdown would run after static objects it still uses have
    // been destroyed, and the fuzzer's process ends there anyway.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

void check (const std::string& failure)
{
    if (!failure.empty())
        fail (failure);
}

void fail (const std::string& failure)
{
    std::fprintf (stderr, "\n*** %s\n", failure.c_str());
    std::fflush (stderr);
    std::abort();
}
} // namespace fuzz
