#include "PendingFile.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
/** The temporary names a signal handler removes. Filled before the file exists and cleared
    after it is gone or renamed, so the handler may only ever unlink a name that is missing;
    unlink and lock-free atomics are all it touches. */
struct SignalSlot
{
    std::atomic<bool> used{false};
    char path[4096] = {};
};
std::array<SignalSlot, 4> signalSlots;
static_assert (std::atomic<bool>::is_always_lock_free);

extern "C" void removePendingFilesAndStop (int signalNumber)
{
    for (auto& slot : signalSlots)
        if (slot.used.load())
            ::unlink (slot.path);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber); // delivered when the handler returns: ends the program as the signal says
}

int claimSignalSlot (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if ((size_t)path.getNumBytesAsUTF8() >= sizeof (SignalSlot::path))
        return -1;
    for (size_t i = 0; i < signalSlots.size(); ++i)
    {
        auto& slot = signalSlots[i];
        if (!slot.used.load())
        {
            std::strcpy (slot.path, path.toRawUTF8());
            slot.used.store (true);
            return (int)i;
        }
    }
    return -1;
}

void releaseSignalSlot (int& index)
{
    if (index >= 0)
        signalSlots[(size_t)index].used.store (false);
    index = -1;
}

juce::File besideTarget (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".partial-" +
                                  juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
}
} // namespace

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
    releaseSignalSlot (signalSlot);
}

void PendingFile::removeOnSignals()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction previous = {};
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = removePendingFilesAndStop;
        sigemptyset (&action.sa_mask);
        for (int other : {SIGINT, SIGTERM, SIGHUP})
            sigaddset (&action.sa_mask, other);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

juce::String PendingFile::open()
{
    if (signalSlot < 0)
        signalSlot = claimSignalSlot (temp);
    stream = std::make_unique<juce::FileOutputStream> (temp);
    if (!stream->openedOk())
    {
        stream.reset();
        return "cannot write '" + target.getFullPathName() + "'";
    }
    return {};
}

std::unique_ptr<juce::FileOutputStream> PendingFile::takeStream()
{
    return std::move (stream);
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
    stream.reset();
    // rename() replaces the target in one step; the class library's move would first delete
    // whatever is there, folders included.
    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return "cannot replace '" + target.getFullPathName() + "': " + juce::String (std::strerror (errno));
    committed = true;
    releaseSignalSlot (signalSlot);
    return {};
}
