#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file written beside its target under a temporary name and renamed into place once
    complete, so a failed or interrupted run never leaves a partial target. The temporary file
    is removed if the target is never committed. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    /** A temporary name for writing `target`, hidden and beside it. */
    static juce::File besideTarget (const juce::File& target);

    /** Creates the temporary file; returns an error message, or an empty string. Opening it
        before a long job finds an unwritable place at once. */
    juce::String open();

    /** Writes the whole content; returns an error message, or an empty string. */
    juce::String write (const juce::String& content);

    /** Renames the written file over the target; returns an error message, or an empty string. */
    juce::String commit();

private:
    juce::File target, temp;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};
