/*
 * Gives one zone of the bar its keyboard and screen reader behaviour. Keys and accessibility
 * actions both end in onPress, while focus changes only repaint the parent, which draws the focus
 * mark. The owner has to set valueText before the accessibility handler is created.
 */
#include "PresetBarPart.h"

#include "AccessibleText.h"

PresetBarPart::PresetBarPart (juce::AccessibilityRole accessibilityRole, const juce::String& title)
    : role (accessibilityRole)
{
    setTitle (title);
    // Lets clicks through to the bar, whose mouse handlers work out the zone.
    setInterceptsMouseClicks (false, false);
    // Only Tab brings the focus here: a click must not leave keys a host needs (Space) with
    // the window.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

bool PresetBarPart::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Combinations such as Ctrl+Return are reported as unused, so they travel on to the parent.
    if (key.getModifiers().isAnyModifierKeyDown() ||
        (code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey))
        return false;

    if (onPress != nullptr)
        onPress();
    return true;
}

void PresetBarPart::focusGained (FocusChangeType)
{
    if (auto* bar = getParentComponent())
        bar->repaint();
}

void PresetBarPart::focusLost (FocusChangeType)
{
    if (auto* bar = getParentComponent())
        bar->repaint();
}

std::unique_ptr<juce::AccessibilityHandler> PresetBarPart::createAccessibilityHandler()
{
    auto press = [this]
    {
        if (onPress != nullptr)
            onPress();
    };

    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, press);
    if (role == juce::AccessibilityRole::comboBox)
        actions.addAction (juce::AccessibilityActionType::showMenu, press);

    juce::AccessibilityHandler::Interfaces interfaces;
    // Whether there is a value is settled once, here; the text itself is fetched anew on each
    // read.
    if (valueText != nullptr)
        interfaces = juce::AccessibilityHandler::Interfaces{
            std::make_unique<AccessibleText> ([this] { return valueText(); })};

    return std::make_unique<juce::AccessibilityHandler> (*this, role, std::move (actions),
                                                         std::move (interfaces));
}
