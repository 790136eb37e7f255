#pragma once

// A small LV2 host on the system's lilv, the reference host library. It knows nothing of JUCE
// and includes neither lilv nor LV2 here, so a test can use it next to the class library, which
// carries LV2 headers (and a lilv) of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv2host
{
/** The bundle under test: VELN_LV2_BUNDLE from the environment when set (the package test
    points it at an unpacked package), else the one just built. */
std::string bundlePath();

/** The plug-in's URI, as its bundle describes it. */
std::string pluginUri();

/** One lv2:Parameter the plug-in lists as patch:writable, as its description states it. */
struct ParameterDescription
{
    std::string uri;
    std::string label;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

std::vector<ParameterDescription> describedParameters();

/** What a time:Position object carries; only the fields that are set are written, each with the
    atom type hosts use for it (frame and bar as Long, speed, barBeat, beatsPerBar and
    beatsPerMinute as Float, beat as Double, beatUnit as Int). */
struct TimePosition
{
    std::optional<int64_t> frame;
    std::optional<float> speed;
    std::optional<int64_t> bar;
    std::optional<float> barBeat;
    std::optional<double> beat;
    std::optional<int32_t> beatUnit;
    std::optional<float> beatsPerBar;
    std::optional<float> beatsPerMinute;
};

/** The state flags LV2_STATE_IS_POD and LV2_STATE_IS_PORTABLE, for code without LV2's headers. */
constexpr uint32_t stateIsPod = 1, stateIsPortable = 2;

/** One property the plug-in stored through the state interface; URIs unmapped, so a state can
    go from one instance to another. */
struct StateProperty
{
    std::string key;
    std::string type;
    uint32_t flags = 0;
    std::vector<uint8_t> value;
};

/** One instantiated and activated plug-in with all its ports connected.

    Events for the next block are written into its control input as they are given, in time
    order; run() hands them over with the audio and starts a new sequence. The host offers
    exactly the features the plug-in may require: urid:map and urid:unmap, options (block
    lengths and sample rate) and bounded block length. */
class Lv2Instance
{
public:
    Lv2Instance (double sampleRate, int maxBlockLength);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    /** patch:Set of the parameter "<plug-in URI>:<parameterId>", in the parameter's own range. */
    void setParameter (const std::string& parameterId, float value, uint32_t frame = 0);
    void sendMidi (uint32_t frame, const std::vector<uint8_t>& bytes);
    void sendPosition (uint32_t frame, const TimePosition& position);

    /** Runs one block of stereo audio; input and output may not overlap. */
    void run (const float* const* input, float* const* output, uint32_t numSamples);

    /** The parameter values the plug-in reported with patch:Set on its control output during the
        last run, by parameter URI. */
    const std::map<std::string, float>& reportedParameters() const;

    std::vector<StateProperty> saveState();
    void restoreState (const std::vector<StateProperty>& state);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace lv2host
