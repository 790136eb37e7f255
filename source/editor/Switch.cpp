#include "Switch.h"

Switch::Switch (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& caption,
                const juce::String& tooltip)
    : button (caption)
{
    button.setButtonText (caption);

    if (auto* parameter = state.getParameter (paramID))
        attachment =
            std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, state.undoManager);

    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    addAndMakeVisible (button);
}

Switch::~Switch() = default;

void Switch::resized()
{
    button.setBounds (getLocalBounds());
}
