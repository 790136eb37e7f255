#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temporary directory, removed with everything in it.
    ctest runs tests in parallel processes: a name merely free when it was looked at could be
    taken by another test in the same moment and deleted under this one, so each gets its own. */
struct PresetTestFolder
{
    PresetTestFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("veln-preset-test-" + juce::Uuid().toString()))
    {
        root.createDirectory();
    }

    ~PresetTestFolder() { root.deleteRecursively(); }

    juce::File write (const juce::String& fileName, const juce::String& text) const
    {
        auto file = root.getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    const juce::File root;
};
