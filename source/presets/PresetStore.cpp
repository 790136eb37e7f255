#include "PresetStore.h"
#include "PresetFile.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const presetExtension = ".velnpreset";

juce::File defaultFolder (const juce::AudioProcessor& processor)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvane Audio")
        .getChildFile (processor.getName())
        .getChildFile ("Presets");
}

juce::File folderFromPath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

const juce::RangedAudioParameter* asRanged (const juce::AudioProcessorParameter& parameter)
{
    return dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
}
} // namespace

PresetStore::PresetStore (PresetState& state, const juce::String& folderPath)
    : presetState (state)
    , folder (folderPath.isNotEmpty() ? folderFromPath (folderPath) : defaultFolder (state.processor))
{
}

juce::String PresetStore::legalName (const juce::String& name)
{
    // Trimmed again after the cut: a name kept with a trailing space would be written under a
    // file name that loading it again (which trims) could never find.
    return juce::File::createLegalFileName (name.trim()).trim().substring (0, maxNameLength).trim();
}

juce::File PresetStore::fileFor (const juce::String& name) const
{
    return folder.getChildFile (legalName (name) + presetExtension);
}

bool PresetStore::exists (const juce::String& name) const
{
    return legalName (name).isNotEmpty() && fileFor (name).existsAsFile();
}

juce::StringArray PresetStore::listNames() const
{
    juce::StringArray names;

    if (folder.isDirectory())
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
            names.add (file.getFileNameWithoutExtension());

    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    return names;
}

bool PresetStore::loadPreset (const juce::String& name)
{
    if (name.isEmpty())
    {
        loadDefaults();
        return true;
    }

    const auto document = PresetFile::read (fileFor (name));
    if (document == nullptr || !presetState.applyXml (*document, true))
        return false;

    presetState.setPresetName (legalName (name));
    return true;
}

void PresetStore::loadDefaults()
{
    // A load like any other: a save or another load waits until every value is set.
    const juce::ScopedLock oneLoadAtATime (presetState.loadLock);
    for (auto* parameter : presetState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID != presetState.triggerID && ranged->paramID != presetState.continuousID)
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    presetState.setPresetName ({});
    presetState.takeSnapshot();
}

bool PresetStore::writePreset (const juce::String& name)
{
    const auto legal = legalName (name);
    if (legal.isEmpty() || !folder.createDirectory())
        return false;

    const auto previousName = presetState.getPresetName();
    presetState.setPresetName (legal);

    auto document = presetState.createXml();
    if (document == nullptr)
    {
        presetState.setPresetName (previousName);
        return false;
    }

    // A preset never starts with the pad held, whatever it was doing while saving.
    for (auto* child : document->getChildIterator())
        if (child->getStringAttribute ("id") == presetState.triggerID)
            child->setAttribute ("value", 0);

    if (!PresetFile::write (*document, fileFor (legal)))
    {
        presetState.setPresetName (previousName);
        return false;
    }

    presetState.takeSnapshot();
    return true;
}

bool PresetStore::deletePreset (const juce::String& name)
{
    if (!fileFor (name).deleteFile())
        return false;

    const juce::ScopedLock hold (presetState.lock);
    if (legalName (name) == presetState.presetName)
        presetState.presetName.clear();

    return true;
}

bool PresetStore::isSkippedInComparison (const juce::AudioProcessorParameter& parameter) const
{
    const auto* ranged = asRanged (parameter);
    return ranged != nullptr &&
           (ranged->paramID == presetState.triggerID || ranged->paramID == presetState.continuousID);
}

bool PresetStore::isModified() const
{
    const auto& parameters = presetState.processor.getParameters();
    const juce::ScopedLock hold (presetState.lock);
    const auto& snapshot = presetState.snapshot;

    if (snapshot.size() != (size_t)parameters.size())
        return false;

    for (int i = 0; i < parameters.size(); ++i)
        if (!isSkippedInComparison (*parameters[i]) &&
            std::abs (parameters[i]->getValue() - snapshot[(size_t)i]) > 0.0001f)
            return true;

    return false;
}

juce::String PresetStore::neighbour (int direction) const
{
    juce::StringArray list{juce::String()};
    list.addArray (listNames());

    const int count = list.size();
    const int index = list.indexOf (presetState.getPresetName(), false);
    return list[((juce::jmax (index, 0) + count + direction) % count + count) % count];
}

void PresetStore::openFolder() const
{
    folder.createDirectory();

    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        folder.startAsProcess();
}
