// Preset files are swapped between users and edited by hand. Loading any file must either
// apply a complete, in-range set of values or change nothing but releasing Attack Hold; a
// loaded preset must keep Continuous as it was, and saving it again must load back the same.

#include "FuzzSupport.h"
#include "PresetStore.h"
#include "ProcessorInvariants.h"

#include <vector>

namespace
{
/** The first parameter whose normalised value differs between two processors, or an empty string. */
std::string firstDifference (VelnProcessor& a, VelnProcessor& b)
{
    for (int i = 0; i < a.getParameters().size(); ++i)
    {
        const float x = a.getParameters()[i]->getValue(), y = b.getParameters()[i]->getValue();
        if (!juce::exactlyEqual (x, y))
            return (dynamic_cast<juce::RangedAudioParameter*> (a.getParameters()[i])->paramID + " " +
                    juce::String (x, 9) + " became " + juce::String (y, 9))
                .toStdString();
    }
    return {};
}

std::vector<float> valuesExcept (VelnProcessor& p, const char* skipped)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID != skipped)
            values.push_back (parameter->getValue());
    return values;
}

const juce::File& presetFolder()
{
    static const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("veln-fuzz-presets-" + juce::String (juce::Time::currentTimeMillis()));
    return folder;
}

struct FolderCleanup
{
    ~FolderCleanup() { presetFolder().deleteRecursively(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuce();
    const auto& folder = presetFolder();
    static FolderCleanup cleanup; // made after the folder's name, so it goes first at exit
    folder.createDirectory();
    const auto file = folder.getChildFile ("Fuzz.velnpreset");
    if (!file.replaceWithData (data, size))
        fuzz::fail ("cannot write the input file");

    VelnProcessor p;
    PresetStore store (p.presetState, folder.getFullPathName());

    // Settings that differ from the defaults, and the pad held, so every change shows.
    const bool continuous = size % 2 == 0;
    p.parameters.getParameter ("continuous")->setValueNotifyingHost (continuous ? 1.0f : 0.0f);
    p.parameters.getParameter ("trigger")->setValueNotifyingHost (1.0f);
    p.parameters.getParameter ("mix")->setValueNotifyingHost (0.37f);
    p.parameters.getParameter ("attack")->setValueNotifyingHost (0.0f);
    const auto before = valuesExcept (p, "trigger");
    const auto nameBefore = p.presetState.presetName;

    const bool loaded = store.loadPreset ("Fuzz");

    fuzz::check (invariants::checkParameterValues (p));
    if ((p.parameters.getRawParameterValue ("continuous")->load() > 0.5f) != continuous)
        fuzz::fail ("a preset load changed Continuous");

    if (!loaded)
    {
        if (valuesExcept (p, "trigger") != before || p.presetState.presetName != nameBefore)
            fuzz::fail ("a failed preset load changed the settings");
        return 0;
    }

    if (!juce::exactlyEqual (p.parameters.getRawParameterValue ("trigger")->load(), 0.0f))
        fuzz::fail ("Attack Hold is held after a preset load");
    if (p.presetState.presetName != "Fuzz" || store.isModified())
        fuzz::fail ("a loaded preset is not the current, unmodified preset");

    if (!store.writePreset ("Fuzz copy"))
        fuzz::fail ("a loaded preset cannot be saved again");

    VelnProcessor copy;
    copy.parameters.getParameter ("continuous")->setValueNotifyingHost (continuous ? 1.0f : 0.0f);
    PresetStore copyStore (copy.presetState, folder.getFullPathName());
    if (!copyStore.loadPreset ("Fuzz copy"))
        fuzz::fail ("a saved preset does not load");
    if (const auto difference = firstDifference (p, copy); !difference.empty())
        fuzz::fail ("a saved preset does not load the same values: " + difference);

    folder.getChildFile ("Fuzz copy.velnpreset").deleteFile();
    return 0;
}
