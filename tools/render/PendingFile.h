#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file written beside its target under a temporary name and renamed into place once
    complete, so a failed or interrupted run never leaves a partial target. The temporary file
    is removed if the target is never committed, and also when the program is stopped by
    SIGINT, SIGTERM or SIGHUP once removeOnSignals() has been called. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    /** Makes SIGINT, SIGTERM and SIGHUP remove every pending file before the program ends as
        the signal says. Signals the caller's shell ignores (nohup) stay ignored. */
    static void removeOnSignals();

    /** Creates the temporary file; returns an error message, or an empty string. Opening it
        before a long job finds an unwritable place at once. */
    juce::String open();

    /** Hands the open stream to a writer that owns it from now on (a WAV writer). */
    std::unique_ptr<juce::FileOutputStream> takeStream();

    /** Writes the whole content; returns an error message, or an empty string. */
    juce::String write (const juce::String& content);

    /** Renames the written file over the target; returns an error message, or an empty string. */
    juce::String commit();

    const juce::File& getTarget() const noexcept { return target; }

private:
    juce::File target, temp;
    std::unique_ptr<juce::FileOutputStream> stream;
    int signalSlot = -1;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};
