#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A question or message drawn over the whole editor: a small panel with a title, a message,
    optionally a one-line text field, and CANCEL / confirm buttons, over a dimmed window.
    The preset bar creates it, sets onClose and puts it on top of the editor. Screen readers
    see a dialog titled as the panel, described by its message (and error, if any). */
class PresetDialog : public juce::Component
{
public:
    struct Question
    {
        juce::String title;
        juce::String message;
        juce::String confirmText;
        juce::String initialText;
        bool withTextField = false;
    };

    /** Without an accept callback the dialog is a message with a single confirming button. */
    PresetDialog (Question question, std::function<void (const juce::String&)> onAccept,
                  std::function<juce::String (const juce::String&)> validate);
    ~PresetDialog() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Confirms: checks the text, and unless that gives an error, closes and hands the text on. */
    void accept();

    /** Closes without any action. */
    void cancel();

    /** The panel in the middle of a dialog of the given size. */
    static juce::Rectangle<int> panelBounds (int width, int height, bool withTextField);
    juce::Rectangle<int> panelBounds() const;

    std::function<void()> onClose;
    const Question question;
    std::function<void (const juce::String&)> onAccept;
    std::function<juce::String (const juce::String&)> validate;
    juce::String error;
    juce::TextEditor field;
    juce::TextButton cancelButton;
    juce::TextButton confirmButton;

    static constexpr int maxTextLength = 48;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDialog)
};
