#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temporary directory, removed with everything in it. */
struct PresetTestFolder
{
    PresetTestFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("veln-preset-test", "", false))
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
