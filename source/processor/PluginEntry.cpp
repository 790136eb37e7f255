// The processor as the plug-in formats create it. To a CLAP host it also says that its note
// input takes CLAP's own note events beside MIDI (and prefers them): the CLAP wrapper turns both
// into the MIDI the processor reads. The other formats never ask.

#include "VelnProcessor.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

namespace
{
class PluginProcessor final : public VelnProcessor,
                              public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
public:
    bool supportsNoteDialectClap (bool isInput) override { return isInput; }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
