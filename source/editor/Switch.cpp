/*
 * Binds a toggle button to one parameter and lets the keyboard and screen readers flip it alike.
 * The constructor wires the button to the parameter; after that, key presses and accessibility
 * actions both go through flip(), whose synchronous notification reaches the attachment. The
 * button fills the whole component, and the component paints the focus mark on top of it.
 */
#include "Switch.h"

#include "AccessibleText.h"
#include "Drawing.h"

Switch::Switch (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& caption,
                const juce::String& tooltip)
    : button (caption)
{
    button.setButtonText (caption);

    // An unknown ID gives a null parameter: the button still shows and latches, but has no
    // attachment and no title.
    if (auto* parameter = state.getParameter (paramID))
    {
        attachment =
            std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, state.undoManager);
        button.setTitle (parameter->getName (64));
    }

    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    // Only Tab brings the focus here: a click must not leave keys a host needs (Space) with
    // the window.
    button.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (button);
}

// Members are destroyed in reverse order, so the attachment lets go of the button while the button
// still exists.
Switch::~Switch() = default;

void Switch::resized()
{
    button.setBounds (getLocalBounds());
}

bool Switch::LatchButton::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Returning false leaves the key to others, so a shortcut such as Ctrl+Space does not count as
    // a flip.
    if (key.getModifiers().isAnyModifierKeyDown() ||
        (code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey))
        return false;

    flip();
    return true;
}

void Switch::LatchButton::flip()
{
    setToggleState (!getToggleState(), juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> Switch::LatchButton::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (LatchButton& b)
            : juce::AccessibilityHandler (
                  b, juce::AccessibilityRole::toggleButton,
                  juce::AccessibilityActions()
                      .addAction (juce::AccessibilityActionType::press, [&b] { b.flip(); })
                      .addAction (juce::AccessibilityActionType::toggle, [&b] { b.flip(); }),
                  Interfaces{
                      std::make_unique<AccessibleText> ([&b] { return b.getToggleState() ? "On" : "Off"; })})
            , button (b)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return button.getToggleState() ? state.withChecked() : state;
        }

        juce::String getHelp() const override { return button.getTooltip(); }

        LatchButton& button;
    };
    return std::make_unique<Handler> (*this);
}

// The focus mark is painted by this component, not by the button, so it has to be repainted when
// the button gains or loses focus.
void Switch::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}

void Switch::paintOverChildren (juce::Graphics& g)
{
    if (button.hasKeyboardFocus (false))
        drawFocusMark (g, getLocalBounds().toFloat().reduced (0.5f), 4.5f);
}

std::unique_ptr<juce::AccessibilityHandler> Switch::createAccessibilityHandler()
{
    // The button speaks for the switch.
    return createIgnoredAccessibilityHandler (*this);
}
