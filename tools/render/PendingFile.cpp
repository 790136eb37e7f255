#include "PendingFile.h"

PendingFile::PendingFile (const juce::File& t)
    : target (t)
    , temp (besideTarget (t))
{
}

PendingFile::~PendingFile()
{
    stream.reset();
    if (!committed)
        temp.deleteFile();
}

juce::File PendingFile::besideTarget (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".partial-" +
                                  juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
}

juce::String PendingFile::open()
{
    stream = std::make_unique<juce::FileOutputStream> (temp);
    if (!stream->openedOk())
    {
        stream.reset();
        return "cannot write '" + target.getFullPathName() + "'";
    }
    return {};
}

juce::String PendingFile::write (const juce::String& content)
{
    if (stream == nullptr)
        if (auto error = open(); error.isNotEmpty())
            return error;

    const bool written = stream->writeText (content, false, false, nullptr);
    stream->flush();
    const bool ok = written && stream->getStatus().wasOk();
    stream.reset();
    return ok ? juce::String() : "writing '" + target.getFullPathName() + "' failed (disk full?)";
}

juce::String PendingFile::commit()
{
    if (!temp.moveFileTo (target))
        return "cannot replace '" + target.getFullPathName() + "'";
    committed = true;
    return {};
}
