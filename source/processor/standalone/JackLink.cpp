/*
 * Joins a running JACK server as a client and takes MIDI events and the transport position from
 * it. Each event passes from the server's process callback through a one-writer, one-reader queue
 * to a polling thread, which gives it to the MIDI collector; the position is queried afresh
 * whenever getPosition() is called. `client` is set only after it has opened fully, so a non-null
 * pointer means joined, and destroying it undoes the join. The play head must be attached after
 * join() and detached before leave(), since `client` is read without a lock.
 */
#include "JackLink.h"

#include "JackTransportPosition.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <type_traits>

#if VELN_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>
#endif

namespace veln
{
#if VELN_JACK
namespace
{
/** The library's functions this client calls, looked up once, when it is first needed. */
struct JackApi
{
    decltype (&jack_client_open) clientOpen = nullptr;
    decltype (&jack_client_close) clientClose = nullptr;
    decltype (&jack_activate) activate = nullptr;
    decltype (&jack_deactivate) deactivate = nullptr;
    decltype (&jack_get_sample_rate) sampleRate = nullptr;
    decltype (&jack_port_register) portRegister = nullptr;
    decltype (&jack_port_get_buffer) portBuffer = nullptr;
    decltype (&jack_midi_get_event_count) midiEventCount = nullptr;
    decltype (&jack_midi_event_get) midiEvent = nullptr;
    decltype (&jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&jack_on_shutdown) onShutdown = nullptr;
    decltype (&jack_transport_query) transportQuery = nullptr;

    bool complete() const noexcept
    {
        return clientOpen && clientClose && activate && deactivate && sampleRate && portRegister &&
               portBuffer && midiEventCount && midiEvent && setProcessCallback && onShutdown &&
               transportQuery;
    }

    /** The functions, or nothing where the library or one of them is missing. */
    static const JackApi* get()
    {
        // Runs once, and a failed lookup is remembered as well: a library installed while the
        // program runs is not tried for again.
        static const JackApi loaded = []
        {
            // Kept open for the program's life, as the device layer keeps its own handle.
            static juce::DynamicLibrary library;
            JackApi api;
            for (const char* name : {"libjack.so.0", "libjack.so", "libjack.dylib", "libjack64.dll"})
                if (library.open (name))
                    break;
            if (library.getNativeHandle() == nullptr)
                return api;

            // The cast takes its type from the field being filled. A symbol that is not found
            // leaves null, which complete() then rejects, so callers need not test single
            // functions.
            auto find = [] (auto& function, const char* symbol) {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (
                    library.getFunction (symbol));
            };
            find (api.clientOpen, "jack_client_open");
            find (api.clientClose, "jack_client_close");
            find (api.activate, "jack_activate");
            find (api.deactivate, "jack_deactivate");
            find (api.sampleRate, "jack_get_sample_rate");
            find (api.portRegister, "jack_port_register");
            find (api.portBuffer, "jack_port_get_buffer");
            find (api.midiEventCount, "jack_midi_get_event_count");
            find (api.midiEvent, "jack_midi_event_get");
            find (api.setProcessCallback, "jack_set_process_callback");
            find (api.onShutdown, "jack_on_shutdown");
            find (api.transportQuery, "jack_transport_query");
            return api;
        }();
        return loaded.complete() ? &loaded : nullptr;
    }
};

/** A channel message as it left the patchbay, stamped on the clock the MIDI collector reads. */
struct MidiEvent
{
    uint8_t bytes[3]{};
    int size = 0;
    double time = 0.0;
};
} // namespace

/** The JACK client. Its process callback runs on the server's real-time thread: it only copies
    the cycle's notes into a lock-free queue, which an ordinary thread hands on to the MIDI
    collector, as the MIDI devices' own thread does with theirs. */
struct JackLink::Client final : private juce::Thread
{
    explicit Client (juce::MidiMessageCollector& target)
        : juce::Thread ("JACK MIDI")
        , midi (target)
    {
    }

    ~Client() override
    {
        stopThread (2000);
        // Deactivating ends the process callback before the queue and events it writes to are
        // destroyed. The handle may also come from an open() that failed halfway, and is closed
        // here too.
        if (handle != nullptr)
        {
            jack->deactivate (handle);
            jack->clientClose (handle);
        }
    }

    bool open()
    {
        jack = JackApi::get();
        if (jack == nullptr)
            return false;

        jack_status_t status{};
        handle = jack->clientOpen (clientName, JackNoStartServer, &status);
        if (handle == nullptr)
            return false;

        sampleRate = (double)jack->sampleRate (handle);
        port = jack->portRegister (handle, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal,
                                   0);
        // Both callbacks, and the port and rate that process() reads, have to be in place before
        // activation, because cycles may start at once.
        jack->setProcessCallback (handle, process, this);
        jack->onShutdown (handle, serverGone, this);
        if (port == nullptr || sampleRate <= 0.0 || jack->activate (handle) != 0)
            return false;

        startThread();
        return true;
    }

    std::optional<juce::AudioPlayHead::PositionInfo> position()
    {
        if (gone.load (std::memory_order_acquire))
            return std::nullopt;

        jack_position_t p{};
        JackTransportReading r;
        // Only a rolling transport counts as playing; one still starting, while it waits for slow
        // clients, reads as stopped.
        r.rolling = jack->transportQuery (handle, &p) == JackTransportRolling;
        r.frameRate = (double)p.frame_rate;
        r.frame = (int64_t)p.frame;
        // The valid bits tell which fields the server filled in; without them the reading keeps
        // its defaults.
        if ((p.valid & JackPositionBBT) != 0)
        {
            r.hasBarBeatTick = true;
            r.bar = p.bar;
            r.beat = p.beat;
            r.tick = p.tick;
            r.ticksPerBeat = p.ticks_per_beat;
            r.beatsPerBar = (double)p.beats_per_bar;
            r.beatType = (double)p.beat_type;
            r.beatsPerMinute = p.beats_per_minute;
        }
        if ((p.valid & JackBBTFrameOffset) != 0)
            r.barBeatTickOffset = (int64_t)p.bbt_offset;
        return positionFromJackTransport (r, driven);
    }

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<Client*> (arg);
        // Fetched anew in each cycle, as JACK does not promise the same buffer for the next one.
        auto* buffer = self.jack->portBuffer (self.port, numFrames);
        const uint32_t count = self.jack->midiEventCount (buffer);
        const double cycleStart = juce::Time::getMillisecondCounterHiRes() * 0.001;

        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event{};
            // System exclusive and other long messages mean nothing to the effect.
            if (self.jack->midiEvent (&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
                continue;

            // A single slot always lies in the first block, never split by the wrap-around. It is
            // published when `scope` ends, after it has been filled.
            const auto scope = self.queue.write (1);
            if (scope.blockSize1 == 0)
                break; // full: the reader has fallen far behind, later notes are dropped
            auto& slot = self.events[(size_t)scope.startIndex1];
            slot.size = (int)event.size;
            std::copy_n (event.buffer, event.size, slot.bytes);
            // The event's time is a frame offset in the cycle: 480 at 48000 Hz gives a stamp 0.01
            // s after the cycle's start.
            slot.time = cycleStart + event.time / self.sampleRate;
        }
        return 0;
    }

    static void serverGone (void* arg)
    {
        // Only a flag is set here; the client stays, and isJoined() stays true, until leave().
        static_cast<Client*> (arg)->gone.store (true, std::memory_order_release);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            for (;;)
            {
                // The slot goes back to the writer when `scope` ends, after the message has copied
                // its bytes.
                const auto scope = queue.read (1);
                if (scope.blockSize1 == 0)
                    break;
                const auto& event = events[(size_t)scope.startIndex1];
                midi.addMessageToQueue (juce::MidiMessage (event.bytes, event.size, event.time));
            }
            // Polling spares the real-time callback any signal to this thread. stopThread() ends
            // the wait early.
            wait (1);
        }
    }

    juce::MidiMessageCollector& midi;
    const JackApi* jack = nullptr;
    jack_client_t* handle = nullptr;
    jack_port_t* port = nullptr;
    double sampleRate = 0.0;
    std::atomic<bool> gone{false};
    // Starts false with each join, so a new client reports nothing until its transport is driven.
    bool driven = false; // the audio thread's

    // AbstractFifo keeps one slot free to tell full from empty, so 511 events fit.
    static constexpr int queueSize = 512;
    juce::AbstractFifo queue{queueSize};
    std::array<MidiEvent, queueSize> events{};
};

bool JackLink::join()
{
    if (client != nullptr)
        return true;
    auto joined = std::make_unique<Client> (midi);
    if (!joined->open())
        return false;
    client = std::move (joined);
    return true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JackLink::getPosition() const
{
    if (client != nullptr)
        if (const auto position = client->position())
            return *position;
    return {};
}
#else
// Empty, yet complete, as unique_ptr needs it to be where the client is destroyed.
struct JackLink::Client
{
};

bool JackLink::join()
{
    return false;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JackLink::getPosition() const
{
    return {};
}
#endif

JackLink::JackLink (juce::MidiMessageCollector& midiTarget)
    : midi (midiTarget)
{
}

JackLink::~JackLink()
{
    leave();
}

void JackLink::leave()
{
    // The client's destructor stops the thread and closes the JACK handle; nothing happens when
    // not joined.
    client = nullptr;
}

bool JackLink::isJoined() const noexcept
{
    return client != nullptr;
}
} // namespace veln
