/*
 * Binds a rotary slider to one parameter and gives the keyboard and screen readers their own way
 * to it. Mouse drags pass through the slider and its attachment, while keys and screen readers
 * write the parameter in setValueAsGesture. The attachment carries outside changes back to the
 * slider, whose onValueChange repaints the caption. The parameter is null when its ID is unknown,
 * so code that uses it checks first.
 */
#include "Knob.h"

#include "Drawing.h"
#include "Palette.h"

#include <cmath>

namespace
{
/** The knob's value for screen readers: a number in the parameter's range that they may
    set, read out as the caption under the knob reads. */
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (Knob& k)
        : knob (k)
    {
    }

    bool isReadOnly() const override { return knob.parameter == nullptr; }

    double getCurrentValue() const override
    {
        // The parameter stores 0..1; this converts to its own units, the ones getRange and
        // setValue use.
        return knob.parameter != nullptr ? knob.parameter->convertFrom0to1 (knob.parameter->getValue()) : 0.0;
    }

    juce::String getCurrentValueAsString() const override { return knob.valueText(); }

    void setValue (double newValue) override { knob.setValueAsGesture (newValue); }

    void setValueAsString (const juce::String& text) override
    {
        // getValueForText gives a normalised value, but setValue expects the parameter's own
        // units, hence the conversion.
        if (knob.parameter != nullptr)
            setValue (knob.parameter->convertFrom0to1 (knob.parameter->getValueForText (text)));
    }

    AccessibleValueRange getRange() const override
    {
        if (knob.parameter == nullptr)
            return {};

        const auto& range = knob.parameter->getNormalisableRange();
        return {{(double)range.start, (double)range.end}, (double)range.interval};
    }

private:
    Knob& knob;
};
} // namespace

// Runs while the knob is still being built, so it keeps the reference and calls nothing on it.
Knob::Dial::Dial (Knob& owner)
    : knob (owner)
{
    // Only Tab brings the focus here: a click must not leave keys a host needs (Space) with
    // the window.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

bool Knob::Dial::keyPressed (const juce::KeyPress& key)
{
    // False lets JUCE offer the key to the parent components.
    return knob.keyPressedOnKnob (key);
}

void Knob::Dial::focusGained (FocusChangeType)
{
    // The focus mark runs around the whole knob, outside the dial's bounds, so the knob must
    // repaint.
    knob.repaint();
}

void Knob::Dial::focusLost (FocusChangeType)
{
    knob.repaint();
}

std::unique_ptr<juce::AccessibilityHandler> Knob::Dial::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces{std::make_unique<KnobValue> (knob)});
}

//==============================================================================
Knob::Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& labelText,
            const juce::String& tooltip)
    : label (labelText)
    , parameter (state.getParameter (paramID))
{
    if (parameter != nullptr)
    {
        // Made before onValueChange is set, so the initial value it gives the slider runs no
        // callback.
        attachment =
            std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);
        slider.setTitle (parameter->getName (64));
    }

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTooltip (tooltip);
    slider.setHelpText (tooltip);

    // Shows the read-out as soon as the drag starts, before the value has moved.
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

// Members are destroyed in reverse order, so the attachment lets go of the slider while it still
// exists.
Knob::~Knob() = default;

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    // The dial speaks for the knob; the captions around it add nothing to hear.
    return createIgnoredAccessibilityHandler (*this);
}

juce::String Knob::valueText() const
{
    if (parameter == nullptr)
        return {};

    // The parameter's text must not contain the unit, or it would appear twice: "12" with the
    // label "ms" reads "12 ms".
    const auto text = parameter->getCurrentValueAsText();
    const auto unit = parameter->getLabel();
    return (text != "Off" && unit.isNotEmpty()) ? text + " " + unit : text;
}

void Knob::publishReadout()
{
    if (onReadout != nullptr && parameter != nullptr)
        onReadout (label, valueText(), parameter->getValue());
}

void Knob::setValueAsGesture (double value)
{
    if (parameter == nullptr)
        return;

    // The conversion snaps to a legal value first, so a request that lands on the present value
    // ends here without an empty gesture.
    const auto normalised = parameter->convertTo0to1 ((float)value);
    if (juce::exactlyEqual (normalised, parameter->getValue()))
        return;

    // The early returns come before this line, so a begun gesture is also ended and the host sees
    // one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

bool Knob::keyPressedOnKnob (const juce::KeyPress& key)
{
    if (parameter == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // An interval of 0 means a continuous range, which moves by a hundredth. For 0..24 in steps of
    // 1 a page is 2.4 rounded to 2; for 0..4 it would round to 0, so it becomes one step.
    const auto& range = parameter->getNormalisableRange();
    const auto span = (double)(range.end - range.start);
    const auto step = range.interval > 0.0f ? (double)range.interval : span / 100.0;
    // A tenth of the range, in whole steps.
    const auto page = juce::jmax (step, std::round (span / 10.0 / step) * step);
    const auto current = (double)parameter->convertFrom0to1 (parameter->getValue());

    double target = 0.0;
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = current + step;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = current - step;
    else if (code == juce::KeyPress::pageUpKey)
        target = current + page;
    else if (code == juce::KeyPress::pageDownKey)
        target = current - page;
    else if (code == juce::KeyPress::homeKey)
        target = range.start;
    else if (code == juce::KeyPress::endKey)
        target = range.end;
    else
        return false;

    setValueAsGesture (juce::jlimit ((double)range.start, (double)range.end, target));
    // A hand on the keys turns the knob as much as one on the mouse: show the read-out.
    publishReadout();
    // True even when the value is already at its end, so the key goes no further.
    return true;
}

void Knob::resized()
{
    // Leaves 13 pixels above and below for the 12-pixel captions; a knob lower than 26 pixels gets
    // a dial of height 0, not a negative one.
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

    // The dial holds the focus, so it is asked, though the mark surrounds the captions too.
    if (slider.hasKeyboardFocus (false))
        drawFocusMark (g, getLocalBounds().toFloat().reduced (0.5f), 5.0f);
}
