#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace veln
{
/** What the standalone takes from a JACK server beside the audio, which the class library's
    device layer carries: the transport, as the effect's play head, and a MIDI input in the
    patchbay, whose notes go where the MIDI devices' notes go. It is a client of its own, loading
    the JACK library at run time like the device layer, so the program starts where JACK is
    absent; on a build without JACK it never joins anything and reports no position. */
class JackLink final : public juce::AudioPlayHead
{
public:
    explicit JackLink (juce::MidiMessageCollector& midiTarget);
    ~JackLink() override;

    /** Joins the running server, or leaves it (message thread). False when it could not join. */
    bool join();
    void leave();
    bool isJoined() const noexcept;

    /** The transport of the cycle being processed; nothing while nobody drives it. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** The client's name in the patchbay. */
    static constexpr const char* clientName = JucePlugin_Name " MIDI";

private:
    struct Client;
    juce::MidiMessageCollector& midi;
    std::unique_ptr<Client> client;
};
} // namespace veln
