// The other programs of a JACK studio, for the standalone's JACK test: a source that plays a
// known signal into the standalone, a sink that records what comes out, a MIDI keyboard, and a
// transport master with bar, beat and tick at 120 bpm in 4/4. It runs the scenario below on a
// running server and says OK or FAIL for each step. The signal is worked out here, so every
// comparison is against numbers the standalone never saw.
//
// Usage: jack_peer scenario     play the scenario (the standalone's ports must appear)
//        jack_peer passthrough  roll the transport without a master and check the signal passes
//        jack_peer state        print the effect's state with Continuous off, for the settings
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;
constexpr int beatsPerBar = 4;
constexpr double ticksPerBeat = 1920.0;
// The standalone's default grid is eighth-note triplets: a line every third of a beat.
constexpr int64_t gridFrames = (int64_t)(rate * 60.0 / tempo / 3.0);
constexpr size_t capacity = (size_t)(rate * 60.0); // a minute of recording, at most
constexpr int pollLimit = 6000;                    // 10 ms polls: a minute before a step gives up

/** The source's sample at a frame time: a pseudo-random value on a 1/65536 grid, never zero,
    different on each channel. */
float sourceSample (int channel, uint32_t frameTime)
{
    uint32_t x = frameTime * 2654435761u + (uint32_t)channel * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    const int value = (int)(x % 32768u) - 16384;
    return (float)((value == 0 ? 1 : value) / 65536.0);
}

struct Peer
{
    jack_client_t* source = nullptr;
    jack_client_t* sink = nullptr;
    jack_client_t* keys = nullptr;
    jack_port_t* sourcePorts[2]{};
    jack_port_t* sinkPorts[2]{};
    jack_port_t* keysPort = nullptr;

    // The sink's recording, from the frame time recordStart on.
    std::vector<float> recorded[2];
    std::vector<int64_t> transportFrame; // per recorded frame; -1 while stopped
    std::atomic<bool> recording{false};
    std::atomic<uint32_t> recordStart{0};
    std::atomic<size_t> recordedFrames{0};

    // The keyboard's one pending message, sent at the start of its next cycle.
    std::atomic<int> pendingNote{0}; // +note: note-on, -note: note-off
    std::atomic<uint32_t> noteSentAt{0};
    std::atomic<bool> noteSent{false};
};

Peer peer;

int sourceProcess (jack_nframes_t n, void*)
{
    const uint32_t start = jack_last_frame_time (peer.source);
    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (peer.sourcePorts[c], n));
        for (jack_nframes_t i = 0; i < n; ++i)
            out[i] = sourceSample (c, start + i);
    }
    return 0;
}

int sinkProcess (jack_nframes_t n, void*)
{
    if (!peer.recording.load())
        return 0;
    const uint32_t start = jack_last_frame_time (peer.sink);
    jack_position_t position{};
    const bool rolling = jack_transport_query (peer.sink, &position) == JackTransportRolling;
    const size_t at = (size_t)(uint32_t)(start - peer.recordStart.load());
    if (at + n > capacity)
        return 0;
    for (int c = 0; c < 2; ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (peer.sinkPorts[c], n));
        std::memcpy (peer.recorded[c].data() + at, in, n * sizeof (float));
    }
    for (jack_nframes_t i = 0; i < n; ++i)
        peer.transportFrame[at + i] = rolling ? (int64_t)position.frame + i : -1;
    peer.recordedFrames.store (at + n);
    return 0;
}

int keysProcess (jack_nframes_t n, void*)
{
    void* buffer = jack_port_get_buffer (peer.keysPort, n);
    jack_midi_clear_buffer (buffer);
    if (const int note = peer.pendingNote.exchange (0); note != 0)
    {
        const jack_midi_data_t message[3]{(jack_midi_data_t)(note > 0 ? 0x90 : 0x80),
                                          (jack_midi_data_t)std::abs (note),
                                          (jack_midi_data_t)(note > 0 ? 100 : 0)};
        jack_midi_event_write (buffer, 0, message, 3);
        peer.noteSentAt.store (jack_last_frame_time (peer.keys) - peer.recordStart.load());
        peer.noteSent.store (true);
    }
    return 0;
}

/** Bar, beat and tick for the next cycle's frame, at a steady tempo and meter. */
void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void*)
{
    const double beats = (double)position->frame * tempo / (60.0 * rate);
    const auto wholeBeats = (int64_t)std::floor (beats);
    position->valid = JackPositionBBT;
    position->bar = (int32_t)(wholeBeats / beatsPerBar) + 1;
    position->beat = (int32_t)(wholeBeats % beatsPerBar) + 1;
    position->tick = (int32_t)((beats - (double)wholeBeats) * ticksPerBeat);
    position->bar_start_tick = 0.0;
    position->beats_per_bar = (float)beatsPerBar;
    position->beat_type = 4.0f;
    position->ticks_per_beat = ticksPerBeat;
    position->beats_per_minute = tempo;
}

jack_client_t* openClient (const char* name)
{
    jack_status_t status{};
    auto* client = jack_client_open (name, JackNoStartServer, &status);
    if (client == nullptr)
        std::fprintf (stderr, "jack_peer: cannot open client %s (status 0x%x)\n", name, (unsigned)status);
    return client;
}

bool openPorts()
{
    peer.source = openClient ("veln-src");
    peer.sink = openClient ("veln-sink");
    if (peer.source == nullptr || peer.sink == nullptr)
        return false;
    for (int c = 0; c < 2; ++c)
    {
        const std::string out = "out_" + std::to_string (c + 1);
        const std::string in = "in_" + std::to_string (c + 1);
        peer.sourcePorts[c] =
            jack_port_register (peer.source, out.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        peer.sinkPorts[c] =
            jack_port_register (peer.sink, in.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (peer.source, sourceProcess, nullptr);
    jack_set_process_callback (peer.sink, sinkProcess, nullptr);
    return jack_activate (peer.source) == 0 && jack_activate (peer.sink) == 0;
}

int failures = 0;
void check (bool ok, const std::string& what)
{
    std::printf ("%s: %s\n", ok ? "OK" : "FAIL", what.c_str());
    std::fflush (stdout);
    if (!ok)
        ++failures;
}

template<typename Condition>
bool waitFor (Condition condition)
{
    for (int i = 0; i < pollLimit; ++i)
    {
        if (condition())
            return true;
        usleep (10000);
    }
    return false;
}

/** Waits until the recording holds `frames` more frames; the recorded length is returned. */
size_t record (size_t frames)
{
    const size_t until = peer.recordedFrames.load() + frames;
    if (!waitFor ([&] { return peer.recordedFrames.load() >= until; }))
        check (false, "the server keeps running");
    return peer.recordedFrames.load();
}

bool same (size_t i)
{
    const uint32_t t = peer.recordStart.load() + (uint32_t)i;
    for (int c = 0; c < 2; ++c)
    {
        const float expected = sourceSample (c, t);
        if (std::memcmp (&peer.recorded[c][i], &expected, sizeof (float)) != 0)
            return false;
    }
    return true;
}

/** The first recorded frame in [from, to) that is not the source's signal bit for bit. */
size_t firstDifference (size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!same (i))
            return i;
    return to;
}

/** Whether a frame differed in [from, to), and whether the signal came through exactly over
    the last `tail` frames of it. */
void expectSettled (size_t from, size_t to, size_t tail, const std::string& what)
{
    const size_t difference = to > from + tail ? firstDifference (to - tail, to) : from;
    check (difference == to, what + " (the last " + std::to_string (tail) + " frames bit for bit" +
                                 (difference == to ? std::string (")")
                                                   : ", but not frame " + std::to_string (difference) + ")"));
}

std::string framesText (int64_t frames)
{
    return std::to_string (frames) + " frames";
}

/** Starts the transport at `frame`, records two seconds and returns the transport frame at
    which the output first left the input after the start, or -1. Stops it afterwards. */
int64_t rollFrom (jack_nframes_t frame)
{
    jack_transport_locate (peer.source, frame);
    waitFor (
        [&]
        {
            jack_position_t p{};
            return jack_transport_query (peer.source, &p) == JackTransportStopped && p.frame == frame;
        });
    const size_t before = record (2048);
    jack_transport_start (peer.source);
    const size_t end = record ((size_t)(2 * rate));
    jack_transport_stop (peer.source);

    size_t firstRolling = before;
    while (firstRolling < end && peer.transportFrame[firstRolling] < 0)
        ++firstRolling;
    check (firstRolling < end && peer.transportFrame[firstRolling] == (int64_t)frame,
           "the transport rolls from frame " + std::to_string (frame));
    const size_t departure = firstDifference (firstRolling, end);
    if (departure >= end || peer.transportFrame[departure] < 0)
        return -1;
    return peer.transportFrame[departure];
}

int scenario()
{
    for (auto& channel : peer.recorded)
        channel.assign (capacity, 0.0f);
    peer.transportFrame.assign (capacity, -1);

    peer.keys = openClient ("veln-keys");
    if (peer.keys == nullptr)
        return 1;
    peer.keysPort = jack_port_register (peer.keys, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (peer.keys, keysProcess, nullptr);
    if (!openPorts() || jack_activate (peer.keys) != 0)
        return 1;
    std::puts ("ready");
    std::fflush (stdout);

    // The standalone, set up to use the source and the sink as its devices, connects to them
    // itself; its MIDI input is patched here.
    const bool connected = waitFor (
        [&]
        {
            return jack_port_connected (peer.sinkPorts[0]) && jack_port_connected (peer.sinkPorts[1]) &&
                   jack_port_by_name (peer.keys, "VELN Tesso MIDI:in") != nullptr;
        });
    check (connected, "the standalone connects to the source and the sink, and offers its MIDI input");
    if (!connected)
        return 1;
    check (jack_connect (peer.keys, "veln-keys:out", "VELN Tesso MIDI:in") == 0,
           "the keyboard reaches its MIDI input");

    peer.recordStart.store (jack_frame_time (peer.sink) + 4096);
    peer.recording.store (true);

    // Nobody drives the transport: the standalone keeps its own clock, and Continuous slices.
    const size_t ownClockEnd = record ((size_t)(2 * rate));
    check (firstDifference (0, ownClockEnd) < ownClockEnd, "on its own clock, Continuous slices");

    // A master gives bar, beat and tick, the transport stands: nothing slices, and what comes
    // in goes out bit for bit.
    check (jack_set_timebase_callback (peer.source, 0, timebase, nullptr) == 0,
           "the peer becomes timebase master");
    const size_t stoppedEnd = record ((size_t)(4 * rate));
    expectSettled (ownClockEnd, stoppedEnd, (size_t)(1.5 * rate),
                   "the transport stopped, Continuous is silent");

    // A note starts an attack, transport or not.
    peer.noteSent.store (false);
    peer.pendingNote.store (60);
    waitFor ([&] { return peer.noteSent.load(); });
    const size_t noteOn = peer.noteSentAt.load();
    const size_t noteEnd = record ((size_t)(0.5 * rate));
    peer.pendingNote.store (-60);
    const size_t afterNote = record ((size_t)(3.5 * rate));
    check (firstDifference (stoppedEnd, noteOn) == noteOn, "before the note, the signal passes bit for bit");
    const size_t attack = firstDifference (noteOn, noteEnd);
    check (attack < noteEnd, "a MIDI note starts an attack, " + framesText ((int64_t)(attack - noteOn)) +
                                 " after the note (at most " + framesText ((int64_t)(noteEnd - noteOn)) +
                                 ")");
    expectSettled (noteEnd, afterNote, (size_t)(1.5 * rate), "after the note, the signal passes again");

    // The master rolls the transport from two places in different phases of the grid: the
    // first pass starts at the same distance before a line of the master's grid both times.
    const jack_nframes_t startA = (jack_nframes_t)(60 * gridFrames + 100);
    const jack_nframes_t startB = (jack_nframes_t)(75 * gridFrames + 1100);
    const int64_t departureA = rollFrom (startA);
    const size_t afterA = record ((size_t)(3 * rate));
    expectSettled (afterA - (size_t)(3 * rate), afterA, (size_t)(1.5 * rate),
                   "the transport stopped again, Continuous stops");
    const int64_t departureB = rollFrom (startB);
    const size_t afterB = record ((size_t)(3 * rate));
    expectSettled (afterB - (size_t)(3 * rate), afterB, (size_t)(1.5 * rate), "and stops again");

    const int64_t leadA = departureA < 0 ? -1 : (gridFrames - departureA % gridFrames) % gridFrames;
    const int64_t leadB = departureB < 0 ? -1 : (gridFrames - departureB % gridFrames) % gridFrames;
    check (departureA >= startA && departureA < startA + 2 * gridFrames && departureB >= startB &&
               departureB < startB + 2 * gridFrames,
           "rolling, Continuous slices within two grid lines of the start (frames " +
               std::to_string (departureA) + " and " + std::to_string (departureB) + ")");
    check (leadA >= 0 && std::abs (leadA - leadB) <= 1,
           "the passes start on the master's grid: " + framesText (leadA) + " and " + framesText (leadB) +
               " before a line, from starts " + std::to_string (startA % gridFrames) + " and " +
               std::to_string (startB % gridFrames) + " frames after one");

    jack_release_timebase (peer.source);
    jack_client_close (peer.keys);
    jack_client_close (peer.sink);
    jack_client_close (peer.source);
    return failures == 0 ? 0 : 1;
}
/** The effect's saved state with Continuous off and everything else at its default, as the
    standalone keeps it in its settings: the plug-in state's XML behind its magic number and
    length, in the class library's base-64 form ("<size>.<characters>", six bits at a time from
    the lowest). */
std::string continuousOffState()
{
    const std::string xml =
        "<VelnTesso stateVersion=\"1\"><PARAM id=\"continuous\" value=\"0\"/></VelnTesso>";
    std::vector<uint8_t> data;
    auto put32 = [&] (uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back ((uint8_t)(v >> (8 * i)));
    };
    put32 (0x21324356u);
    put32 ((uint32_t)xml.size());
    data.insert (data.end(), xml.begin(), xml.end());
    data.push_back (0);

    const char* const table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string (data.size()) + ".";
    const size_t numChars = (data.size() * 8 + 5) / 6;
    for (size_t c = 0; c < numChars; ++c)
    {
        int value = 0;
        for (size_t b = 0; b < 6; ++b)
        {
            const size_t bit = c * 6 + b;
            if (bit / 8 < data.size() && ((data[bit / 8] >> (bit % 8)) & 1) != 0)
                value |= 1 << b;
        }
        text += table[value];
    }
    return text;
}

/** With Continuous off, a transport rolled without a master leaves the effect nothing to do:
    what comes in goes out bit for bit. */
int passThrough()
{
    for (auto& channel : peer.recorded)
        channel.assign (capacity, 0.0f);
    peer.transportFrame.assign (capacity, -1);
    if (!openPorts())
        return 1;
    std::puts ("ready");
    std::fflush (stdout);

    const bool connected = waitFor (
        [&] { return jack_port_connected (peer.sinkPorts[0]) && jack_port_connected (peer.sinkPorts[1]); });
    check (connected, "the standalone connects to the source and the sink again");
    if (!connected)
        return 1;

    jack_transport_start (peer.source);
    peer.recordStart.store (jack_frame_time (peer.sink) + 4096);
    peer.recording.store (true);
    const size_t end = record ((size_t)(3 * rate));
    jack_transport_stop (peer.source);
    check (peer.transportFrame[end - 1] >= 0, "the transport rolls without a master");
    expectSettled (0, end, (size_t)(2.5 * rate), "rolling, with Continuous off, the signal passes");

    jack_client_close (peer.sink);
    jack_client_close (peer.source);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scenario")
        return scenario();
    if (mode == "passthrough")
        return passThrough();
    if (mode == "state")
    {
        std::puts (continuousOffState().c_str());
        return 0;
    }
    std::fprintf (stderr, "Usage: jack_peer scenario|passthrough|state\n");
    return 2;
}
