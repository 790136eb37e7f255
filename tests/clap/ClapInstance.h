#pragma once

// A small CLAP host of our own, on the CLAP headers alone: it opens the module with the system's
// dynamic loader and talks to it through its entry point, its factory and the extensions a host
// uses. It knows nothing of JUCE, so a test can use it next to the class library and a processor
// of our own; the CLAP headers are not included here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace claphost
{
/** The module under test: VELN_CLAP_MODULE from the environment when set (the package test
    points it at an unpacked package), else the one just built. */
std::string modulePath();

/** The one plug-in the module's factory offers, as its descriptor states it. */
struct Descriptor
{
    std::string clapVersion, id, name, vendor, url, manualUrl, supportUrl, version, description;
    std::vector<std::string> features;
};

Descriptor descriptor();
/** How many plug-ins the factory offers. */
uint32_t pluginCount();

struct ParameterInfo
{
    uint32_t id = 0;
    std::string name, module;
    double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
    uint32_t flags = 0;
};

struct AudioPortInfo
{
    uint32_t id = 0;
    std::string name, portType;
    uint32_t flags = 0, channelCount = 0, inPlacePair = 0;
};

struct NotePortInfo
{
    uint32_t id = 0;
    std::string name;
    uint32_t supportedDialects = 0, preferredDialect = 0;
};

/** The flags and dialects the tests look at, for code without the CLAP headers. */
namespace flags
{
extern const uint32_t paramIsStepped, paramIsAutomatable, paramIsBypass, paramIsHidden, paramIsReadonly;
extern const uint32_t audioPortIsMain;
extern const uint32_t dialectClap, dialectMidi;
extern const char* const portStereo;
} // namespace flags

/** The host's transport as a CLAP process call carries it: positions in the CLAP's fixed-point
    beat and second units. */
struct Transport
{
    bool playing = false;
    double tempo = 120.0;
    int64_t songPosBeats = 0;   // quarter notes, times 2^31
    int64_t songPosSeconds = 0; // seconds, times 2^31
    int64_t barStart = 0;       // quarter notes at the bar's start, times 2^31
    int32_t barNumber = 0;
    uint16_t numerator = 4, denominator = 4;
};

/** One created and initialised plug-in. Events for the next block are queued as they are given,
    in time order; process() hands them over with the audio. */
class ClapInstance
{
public:
    ClapInstance();
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    std::vector<ParameterInfo> parameters() const;
    std::optional<ParameterInfo> parameter (const std::string& name) const;
    double value (uint32_t id) const;
    std::string valueText (uint32_t id, double value) const;
    std::optional<double> textValue (uint32_t id, const std::string& text) const;

    std::vector<AudioPortInfo> audioPorts (bool input) const;
    std::vector<NotePortInfo> notePorts (bool input) const;
    bool hasGui (const char* api) const;
    /** Creates the plug-in's embedded window for the windowing API, reads its size and destroys
        it again; nothing when the plug-in could not create it. */
    std::optional<std::pair<uint32_t, uint32_t>> guiSize (const char* api);

    /** Activates for the rate and the largest block and starts processing. */
    void activate (double sampleRate, uint32_t maxBlock);
    void deactivate();

    void setParameter (uint32_t id, double value, uint32_t frame = 0);
    void noteOn (uint32_t frame, int16_t key, double velocity, int16_t channel = 0);
    void noteOff (uint32_t frame, int16_t key, int16_t channel = 0);
    void sendMidi (uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2);

    /** Runs one block of stereo audio with the given transport (none: the host has none);
        input and output may not overlap. Returns the plug-in's status. */
    int process (const float* const* input, float* const* output, uint32_t numSamples,
                 const std::optional<Transport>& transport);

    /** Hands queued parameter changes over outside processing, as a host does while stopped. */
    void flushParameters();

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace claphost
