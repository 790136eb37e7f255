#include "Knob.h"

#include "Drawing.h"
#include "Palette.h"

Knob::Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& labelText,
            const juce::String& tooltip)
    : label (labelText)
    , parameter (state.getParameter (paramID))
{
    if (parameter != nullptr)
        attachment =
            std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTooltip (tooltip);

    slider.onDragStart = [this] { publishReadout(); };
    slider.onValueChange = [this]
    {
        repaint();
        // Only a hand on the knob opens the display's read-out; automation and presets just
        // update the caption.
        if (slider.isMouseButtonDown())
            publishReadout();
    };

    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

juce::String Knob::valueText() const
{
    if (parameter == nullptr)
        return {};

    const auto text = parameter->getCurrentValueAsText();
    const auto unit = parameter->getLabel();
    return (text != "Off" && unit.isNotEmpty()) ? text + " " + unit : text;
}

void Knob::publishReadout()
{
    if (onReadout != nullptr && parameter != nullptr)
        onReadout (label, valueText(), parameter->getValue());
}

void Knob::resized()
{
    slider.setBounds (0, 13, getWidth(), juce::jmax (0, getHeight() - 26));
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto lineHeight = juce::jmin (h, 12.0f);
    drawSpacedText (g, {0.0f, 0.0f, w, lineHeight}, label, juce::Justification::centred, Palette::muted,
                    10.0f);
    drawSpacedText (g, {0.0f, h - lineHeight, w, lineHeight}, valueText(), juce::Justification::centred,
                    Palette::label, 10.0f);
}
