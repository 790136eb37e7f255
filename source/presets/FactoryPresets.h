#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The presets that ship with the effect. They are compiled in and written into the user's preset
    folder, each once: a ledger in the folder remembers which ones were ever written, so a preset
    the user deleted is never brought back and one the user changed is never overwritten. */
struct FactoryPresets
{
    struct Preset
    {
        juce::String name;
        const char* data = nullptr;
        int size = 0;
    };

    /** Every factory preset, in name order. */
    static std::vector<Preset> all();

    /** Writes the factory presets not yet in the folder's ledger, creating the folder if need be,
        and records them there. Returns how many files it wrote. */
    static int installInto (const juce::File& folder);

    /** The ledger: one preset name per line, hidden from the preset list by its name. */
    static constexpr const char* ledgerName = ".factory-presets";
};
