// A host hands setStateInformation whatever its session file holds: old versions, other
// plug-ins' blobs, truncated or corrupted bytes. Whatever comes in, the processor must stay
// usable, every value must stay in its range, Attack Hold must be released, and what it then
// saves must restore exactly.

#include "FuzzSupport.h"
#include "ProcessorInvariants.h"

#include <climits>
#include <vector>

namespace
{
std::vector<float> normalisedValues (VelnProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuce();

    VelnProcessor p;
    p.setStateInformation (data, (int)std::min<size_t> (size, INT_MAX));

    fuzz::check (invariants::checkParameterValues (p));
    if (!juce::exactlyEqual (p.parameters.getRawParameterValue ("trigger")->load(), 0.0f))
        fuzz::fail ("Attack Hold is held after a session was restored");

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    VelnProcessor restored;
    restored.setStateInformation (saved.getData(), (int)saved.getSize());
    if (normalisedValues (restored) != normalisedValues (p))
        fuzz::fail ("a saved session does not restore the same values");
    if (restored.presetState.presetName != p.presetState.presetName)
        fuzz::fail ("a saved session does not restore the same preset name");

    // The restored settings must play (at a low rate: preparing calibrates a second of noise).
    restored.prepareToPlay (8000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)127), 0);
    for (int b = 0; b < 8; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, (i / 8) % 2 == 0 ? 0.5f : -0.5f);
        restored.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite (buffer.getSample (ch, i)))
                    fuzz::fail ("non-finite output after a restored session");
    }
    fuzz::check (invariants::checkPublishedValues (restored));
    return 0;
}
