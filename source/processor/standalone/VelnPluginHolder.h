#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "JackLink.h"

namespace veln
{
/** The class library's plug-in holder, which joins the JACK server beside the audio device
    whenever that device is a JACK one: the server's transport becomes the effect's play head
    and its MIDI input reaches the effect. On any other device, or none, the effect has no play
    head and runs on its own clock, as before. */
class VelnPluginHolder final : public juce::StandalonePluginHolder, private juce::ChangeListener
{
public:
    explicit VelnPluginHolder (juce::PropertySet* settingsToUse)
        : juce::StandalonePluginHolder (settingsToUse, false, juce::String(), nullptr,
                                        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false)
    {
        deviceManager.addChangeListener (this);
        followDevice();
    }

    ~VelnPluginHolder() override
    {
        deviceManager.removeChangeListener (this);
        detachPlayHead();
        jack.leave();
    }

    void createPlugin() override
    {
        juce::StandalonePluginHolder::createPlugin();
        attachPlayHead();
    }

    void deletePlugin() override
    {
        detachPlayHead();
        juce::StandalonePluginHolder::deletePlugin();
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { followDevice(); }

    void followDevice()
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        const bool onJack = device != nullptr && device->getTypeName() == "JACK";
        if (onJack == jack.isJoined())
            return;

        if (onJack && jack.join())
        {
            attachPlayHead();
        }
        else
        {
            detachPlayHead();
            jack.leave();
        }
    }

    void attachPlayHead()
    {
        if (processor != nullptr && jack.isJoined())
            processor->setPlayHead (&jack);
    }

    /** Waits for the block in progress, so nothing asks the play head after it has gone. */
    void detachPlayHead()
    {
        if (processor == nullptr)
            return;
        const juce::ScopedLock noBlockRunning (processor->getCallbackLock());
        processor->setPlayHead (nullptr);
    }

    JackLink jack{player.getMidiMessageCollector()};
};
} // namespace veln
