/*
 * Draws a panel over the dimmed editor, asks a question with or without a text field and passes
 * the answer to a callback. Buttons, keys and clicks beside the panel all lead to accept() or
 * cancel(). accept() validates the text, closes and only then calls back; cancel() just runs
 * onClose, which the owner sets in order to take the dialog down.
 */
#include "PresetDialog.h"

#include "ColourShades.h"
#include "Drawing.h"
#include "Palette.h"
#include "VelnFonts.h"

using juce::uint8;

namespace
{
constexpr int panelWidth = 400;
constexpr int panelHeightWithField = 196;
constexpr int panelHeightWithoutField = 168;

bool hasNoModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}
} // namespace

PresetDialog::PresetDialog (Question q, std::function<void (const juce::String&)> acceptCallback,
                            std::function<juce::String (const juce::String&)> validation)
    : question (std::move (q))
    , onAccept (std::move (acceptCallback))
    , validate (std::move (validation))
{
    setWantsKeyboardFocus (true);

    setTitle (question.title);
    cancelButton.setButtonText ("CANCEL");
    cancelButton.setTitle ("Cancel");
    confirmButton.setButtonText (question.confirmText);
    confirmButton.setToggleState (true, juce::dontSendNotification); // drawn lit, as the primary button

    // The buttons never take the focus, so Return always confirms and Escape always cancels.
    for (auto* button : {&cancelButton, &confirmButton})
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    cancelButton.onClick = [this] { cancel(); };
    confirmButton.onClick = [this] { accept(); };

    addChildComponent (cancelButton);
    // Without an accept callback this is a plain notice: one button is left, and accept() then
    // only closes.
    cancelButton.setVisible (onAccept != nullptr);
    addAndMakeVisible (confirmButton);

    if (question.withTextField)
    {
        field.setFont (monoFont (15.0f));
        field.setColour (juce::TextEditor::textColourId, Palette::text);
        field.setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha ((uint8)89));
        field.setColour (juce::TextEditor::highlightedTextColourId, Palette::text);
        field.setColour (juce::CaretComponent::caretColourId, Palette::accent);
        field.setIndents (10, 7);
        field.setInputRestrictions (maxTextLength);
        // The second argument keeps this first text from being announced as a change.
        field.setText (question.initialText, false);
        field.setTitle (question.message.trimCharactersAtEnd (":"));

        // The error judged the earlier text, so any edit removes it.
        field.onTextChange = [this]
        {
            error.clear();
            repaint();
        };
        // The field has the focus and gets these keys first, so they are passed on from here
        // instead of relying on keyPressed().
        field.onReturnKey = [this] { accept(); };
        field.onEscapeKey = [this] { cancel(); };

        addAndMakeVisible (field);
    }
}

PresetDialog::~PresetDialog() = default;

//==============================================================================
juce::Rectangle<int> PresetDialog::panelBounds (int width, int height, bool withTextField)
{
    const auto panelHeight = withTextField ? panelHeightWithField : panelHeightWithoutField;
    // In an editor of 800 by 600 the panel with a field lies at 200, 202. In one narrower than 400
    // the left edge turns negative and the panel overhangs both sides.
    return {width / 2 - panelWidth / 2, height / 2 - panelHeight / 2, panelWidth, panelHeight};
}

juce::Rectangle<int> PresetDialog::panelBounds() const
{
    return panelBounds (getWidth(), getHeight(), question.withTextField);
}

void PresetDialog::resized()
{
    const auto centre = getWidth() / 2;
    const auto panel = panelBounds();

    // The field is 352 wide in a panel of 400, which leaves 24 on each side. The buttons stand 10
    // apart, and the confirm button ends flush with the field's right edge.
    field.setBounds (centre - 176, panel.getY() + 88, 352, 34);
    cancelButton.setBounds (centre - 58, panel.getBottom() - 50, 112, 32);
    confirmButton.setBounds (centre + 64, panel.getBottom() - 50, 112, 32);
}

std::unique_ptr<juce::AccessibilityHandler> PresetDialog::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (PresetDialog& d)
            : juce::AccessibilityHandler (d, juce::AccessibilityRole::dialogWindow)
            , dialog (d)
        {
        }

        juce::String getDescription() const override
        {
            // Built on each request, so a screen reader that asks after a refused answer hears the
            // error along with the question.
            return dialog.error.isEmpty() ? dialog.question.message
                                          : dialog.question.message + " " + dialog.error;
        }

        PresetDialog& dialog;
    };
    return std::make_unique<Handler> (*this);
}

//==============================================================================
void PresetDialog::accept()
{
    // The trimmed text is both what gets validated and what the callback receives; a dialog
    // without a field passes an empty string.
    const auto text = question.withTextField ? field.getText().trim() : juce::String();

    if (validate != nullptr)
    {
        error = validate (text);
        // A refused answer leaves the dialog open with the error under the field.
        if (error.isNotEmpty())
        {
            repaint();
            return;
        }
    }

    // Closing disposes of this dialog, so the callback must not be read from it afterwards.
    const auto acceptCopy = onAccept;
    cancel();

    if (acceptCopy != nullptr)
        acceptCopy (text);
}

void PresetDialog::cancel()
{
    // onClose is stored in this dialog and still running while it closes it, so the owner has to
    // put off the deletion until the handlers have returned.
    if (onClose != nullptr)
        onClose();
}

void PresetDialog::mouseDown (const juce::MouseEvent& event)
{
    // Only the dimmed area around the panel cancels; a click on the panel itself does nothing.
    if (!panelBounds().contains (event.getPosition()))
        cancel();
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    // Returning true uses the key up, so it does not travel on to the components behind the
    // dialog.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && hasNoModifier (key))
    {
        cancel();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey && hasNoModifier (key))
    {
        accept();
        return true;
    }

    return false;
}

//==============================================================================
void PresetDialog::paint (juce::Graphics& g)
{
    const auto panel = panelBounds().toFloat();
    const auto x = panel.getX();
    const auto top = panel.getY();
    const auto height = panel.getHeight();

    g.fillAll (Palette::black.withAlpha ((uint8)158));

    g.setColour (Palette::black.withAlpha ((uint8)140));
    // The shadow sticks out 2 pixels at the sides and 6 at the bottom, and the panel drawn next
    // covers the rest.
    g.fillRoundedRectangle (x - 2.0f, top + 2.0f, panel.getWidth() + 4.0f, height + 4.0f, 12.0f);

    g.setGradientFill (juce::ColourGradient (towardWhite (Palette::panel, 0.9090909), x, top,
                                             juce::Colour (0xff17181b), x, top + height, false));
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (Palette::white.withAlpha ((uint8)31));
    // The half-pixel inset centres the line on whole pixels, which keeps it sharp.
    g.drawRoundedRectangle (x + 0.5f, top + 0.5f, panel.getWidth() - 1.0f, height - 1.0f, 10.0f, 1.0f);

    drawLed (g, {x + 24.0f, top + 27.5f, 7.0f, 7.0f}, true);

    g.setColour (Palette::label);
    g.setFont (spacedDisplayFont (15.0f, 0.18f));
    g.drawText (question.title, juce::Rectangle<float> (x + 40.0f, top + 20.0f, 336.0f, 22.0f),
                juce::Justification::centredLeft, false);

    drawEngravedRule (g, x + 16.0f, x + 384.0f, top + 52.0f);

    g.setColour (towardWhite (Palette::muted, 0.8));
    g.setFont (displayFont (13.5f));
    // One line of 20 ends 6 pixels above the field. Without a field, 48 gives room for wrapped
    // text and still ends 8 above the buttons. The scale of 1.0 keeps long messages from being
    // squeezed.
    const auto messageHeight = question.withTextField ? 20 : 48;
    g.drawFittedText (question.message, juce::Rectangle<int> ((int)x + 24, (int)top + 62, 352, messageHeight),
                      juce::Justification::centredLeft, 3, 1.0f);

    if (error.isNotEmpty())
    {
        const auto fieldArea = field.getBounds();
        g.setColour (Palette::accent);
        g.setFont (displayFont (12.5f));
        // Fills the strip between field and buttons: it starts 4 pixels below the field, is 16
        // high and ends 4 above the buttons.
        g.drawText (error, fieldArea.getX(), fieldArea.getBottom() + 4, fieldArea.getWidth(), 16,
                    juce::Justification::centredLeft, true);
    }
}
