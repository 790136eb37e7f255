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

/** A file directly in the folder, whatever its name starts with: getChildFile alone takes a
    leading "~" for someone's home folder and leading dots for a way up. */
juce::File childFile (const juce::File& folder, const juce::String& fileName)
{
    return folder.getChildFile ("./" + fileName);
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

juce::String PresetStore::storedName (const juce::String& name) const
{
    const auto legal = legalName (name);
    if (name == legal)
        return legal;

    // Only a plain file directly in the folder whose name survives the trip through a path, and
    // a name that shows in the menu.
    const auto fileName = name + presetExtension;
    const auto exact = childFile (folder, fileName);
    if (name.trim().isNotEmpty() && exact.getParentDirectory() == folder && exact.getFileName() == fileName &&
        exact.existsAsFile())
        return name;

    return legal;
}

juce::File PresetStore::fileFor (const juce::String& name) const
{
    return childFile (folder, storedName (name) + presetExtension);
}

bool PresetStore::exists (const juce::String& name) const
{
    return storedName (name).isNotEmpty() && fileFor (name).existsAsFile();
}

juce::StringArray PresetStore::listNames() const
{
    juce::StringArray names;

    if (folder.isDirectory())
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
        {
            // A name that does not lead back to its file would be listed but never load.
            const auto name = file.getFileNameWithoutExtension();
            if (name.isNotEmpty() && fileFor (name) == file)
                names.add (name);
        }

    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    return names;
}

PresetStore::LoadResult PresetStore::load (const juce::String& name)
{
    if (name.isEmpty())
    {
        loadDefaults();
        return LoadResult::loaded;
    }

    const auto stored = storedName (name);
    if (stored.isEmpty())
        return LoadResult::notFound;

    const auto file = childFile (folder, stored + presetExtension);
    const auto document = PresetFile::read (file);
    if (document == nullptr || !presetState.applyXml (*document, true))
        return file.existsAsFile() ? LoadResult::unreadable : LoadResult::notFound;

    presetState.setPresetName (stored);
    return LoadResult::loaded;
}

bool PresetStore::loadPreset (const juce::String& name)
{
    return load (name) == LoadResult::loaded;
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
    const auto stored = storedName (name);
    if (stored.isEmpty() || !folder.createDirectory())
        return false;

    const auto previousName = presetState.getPresetName();
    presetState.setPresetName (stored);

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

    if (!PresetFile::write (*document, childFile (folder, stored + presetExtension)))
    {
        presetState.setPresetName (previousName);
        return false;
    }

    presetState.takeSnapshot();
    return true;
}

bool PresetStore::deletePreset (const juce::String& name)
{
    // Asked before the file goes: afterwards the name would no longer lead to it.
    const auto stored = storedName (name);
    if (!childFile (folder, stored + presetExtension).deleteFile())
        return false;

    const juce::ScopedLock hold (presetState.lock);
    if (stored == presetState.presetName)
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
    return stepOrder (direction)[0];
}

juce::StringArray PresetStore::stepOrder (int direction) const
{
    juce::StringArray list{juce::String()};
    list.addArray (listNames());

    const int count = list.size();
    const int start = juce::jmax (list.indexOf (presetState.getPresetName(), false), 0);

    juce::StringArray order;
    for (int step = 1; step <= count; ++step)
        order.add (list[((start + step * direction) % count + count) % count]);
    return order;
}

bool PresetStore::canWriteFolder() const
{
    auto nearest = folder;
    while (!nearest.exists())
    {
        const auto parent = nearest.getParentDirectory();
        if (parent == nearest)
            return false;
        nearest = parent;
    }

    return nearest.isDirectory() && nearest.hasWriteAccess();
}

void PresetStore::openFolder() const
{
    folder.createDirectory();

    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        folder.startAsProcess();
}
