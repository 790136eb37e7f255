/*
 * Exercises PresetDialog without opening a window, by pressing its keys, clicking its buttons and
 * panel surroundings, editing its field and painting it into an image. Most tests build a
 * DialogProbe, which wires the dialog's callbacks to counters, and then compare the counts after
 * an action. Escape, cancel and outside clicks only close, while confirming closes and also hands
 * over the text. Field events and triggered button clicks arrive through the message queue, so
 * those steps call deliverPendingMessages() before checking; direct calls to keyPressed, mouseDown
 * and accept() are checked at once.
 */
#include "PresetBarTestSupport.h"
#include "PresetDialog.h"
#include "VelnLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** A dialog sized like the editor, counting how often it was closed and what was accepted. */
struct DialogProbe
{
    // Passing false for withAccept leaves the callback empty, which turns the dialog into a plain
    // message with one button. The lambdas capture this, so a probe has to stay where it was
    // constructed.
    explicit DialogProbe (PresetDialog::Question question, bool withAccept = true,
                          std::function<juce::String (const juce::String&)> validate = nullptr)
    {
        std::function<void (const juce::String&)> accept;
        if (withAccept)
            accept = [this] (const juce::String& text) { accepted.add (text); };

        dialog =
            std::make_unique<PresetDialog> (std::move (question), std::move (accept), std::move (validate));
        // Closing is only counted and the dialog stays alive, so one probe can be closed several
        // times in a test.
        dialog->onClose = [this] { ++closed; };
        dialog->setBounds (0, 0, 900, 490);
    }

    std::unique_ptr<PresetDialog> dialog;
    juce::StringArray accepted;
    int closed = 0;
};

// The last value asks for a text field and the one before it is the field's starting text.
const PresetDialog::Question nameQuestion{"Save preset", "Name of the new preset:", "Save", "My preset",
                                          true};
const PresetDialog::Question yesNoQuestion{"Delete preset", "Delete it?", "Delete", {}, false};

// An empty result means the text is acceptable; anything else becomes the dialog's error and keeps
// it open.
juce::String needsName (const juce::String& text)
{
    return text.isEmpty() ? "Type a name" : juce::String();
}
} // namespace

TEST (PresetDialog, LayoutInAnEditorSizedDialog)
{
    // Panel 400 wide centred; 196 high with a field, 168 without. Buttons 50 above the panel's
    // bottom, the field 88 below its top.
    DialogProbe withField (nameQuestion);
    // Centring gives x = (900 - 400) / 2 = 250 and y = (490 - 196) / 2 = 147. The field then
    // starts at 147 + 88 = 235 and the buttons at 147 + 196 - 50 = 293.
    EXPECT_EQ (withField.dialog->panelBounds(), juce::Rectangle<int> (250, 147, 400, 196));
    EXPECT_EQ (withField.dialog->field.getBounds(), juce::Rectangle<int> (274, 235, 352, 34));
    EXPECT_EQ (withField.dialog->cancelButton.getBounds(), juce::Rectangle<int> (392, 293, 112, 32));
    EXPECT_EQ (withField.dialog->confirmButton.getBounds(), juce::Rectangle<int> (514, 293, 112, 32));

    DialogProbe withoutField (yesNoQuestion);
    EXPECT_EQ (withoutField.dialog->panelBounds(), juce::Rectangle<int> (250, 161, 400, 168));
    EXPECT_EQ (withoutField.dialog->confirmButton.getBounds(), juce::Rectangle<int> (514, 279, 112, 32));

    // Odd sizes: halves truncate toward zero.
    EXPECT_EQ (PresetDialog::panelBounds (901, 491, true), juce::Rectangle<int> (250, 147, 400, 196));
    // A window smaller than the panel gives a negative origin, (300 - 400) / 2 = -50, because the
    // panel is neither shrunk nor clamped.
    EXPECT_EQ (PresetDialog::panelBounds (300, 100, false), juce::Rectangle<int> (-50, -34, 400, 168));
}

TEST (PresetDialog, ButtonsAndFieldAreSetUp)
{
    DialogProbe question (nameQuestion);
    auto& d = *question.dialog;
    EXPECT_EQ (d.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (d.confirmButton.getButtonText(), "Save");
    EXPECT_TRUE (d.confirmButton.getToggleState());
    EXPECT_FALSE (d.cancelButton.getToggleState());
    EXPECT_TRUE (d.cancelButton.isVisible());
    EXPECT_TRUE (d.confirmButton.isVisible());
    EXPECT_TRUE (d.field.isVisible());
    EXPECT_EQ (d.field.getText(), "My preset");

    d.field.setText ({}, false);
    // Inserting at the caret goes through the field's input filter, as typing does, which setText
    // bypasses; 60 characters are therefore cut to the limit of 48.
    d.field.insertTextAtCaret (juce::String::repeatedString ("x", 60));
    EXPECT_EQ (d.field.getText().length(), 48);

    // A message has a single confirming button and no field.
    DialogProbe message ({"Save preset", "Could not save.", "OK", {}, false}, false);
    EXPECT_FALSE (message.dialog->cancelButton.isVisible());
    EXPECT_TRUE (message.dialog->confirmButton.isVisible());
    EXPECT_FALSE (message.dialog->field.isVisible());
    // An index of -1 means the field was never added as a child, not merely hidden.
    EXPECT_EQ (message.dialog->getIndexOfChildComponent (&message.dialog->field), -1);
}

TEST (PresetDialog, KeysCloseOrConfirm)
{
    using KP = juce::KeyPress;
    // One key press with the expected return value and the number of closes and accepts it causes.
    // Modified keys must be left unhandled.
    struct Case
    {
        const char* what;
        KP key;
        bool handled;
        int closed;
        int accepted;
    };
    const Case cases[] = {
        {"escape", KP (KP::escapeKey), true, 1, 0},
        {"return", KP (KP::returnKey), true, 1, 1},
        {"shift+escape", KP (KP::escapeKey, juce::ModifierKeys::shiftModifier, 0), false, 0, 0},
        {"ctrl+return", KP (KP::returnKey, juce::ModifierKeys::ctrlModifier, 0), false, 0, 0},
        {"alt+escape", KP (KP::escapeKey, juce::ModifierKeys::altModifier, 0), false, 0, 0},
        {"letter", KP ('a'), false, 0, 0},
    };

    for (const auto& c : cases)
    {
        // A fresh probe for each case keeps the counts starting at zero.
        DialogProbe probe (yesNoQuestion);
        EXPECT_EQ (probe.dialog->keyPressed (c.key), c.handled) << c.what;
        EXPECT_EQ (probe.closed, c.closed) << c.what;
        EXPECT_EQ (probe.accepted.size(), c.accepted) << c.what;
    }

    // Return and Escape typed into the text field act the same way (the field reports them
    // by message).
    DialogProbe field (nameQuestion);
    field.dialog->field.keyPressed (KP (KP::escapeKey));
    presettest::deliverPendingMessages();
    EXPECT_EQ (field.closed, 1);
    EXPECT_TRUE (field.accepted.isEmpty());
    field.dialog->field.keyPressed (KP (KP::returnKey));
    presettest::deliverPendingMessages();
    EXPECT_EQ (field.accepted, juce::StringArray ("My preset"));
}

TEST (PresetDialog, ClicksOutsideThePanelCancelAndInsideDoNothing)
{
    DialogProbe probe (yesNoQuestion);
    auto& d = *probe.dialog;

    // The panel covers x 250 to 649 and y 161 to 328, since right and bottom edges are exclusive.
    // These points include its two extreme corners; 249 and 329 below are the first coordinates
    // outside.
    for (auto inside :
         {juce::Point<int> (250, 161), juce::Point<int> (649, 328), juce::Point<int> (450, 200)})
        d.mouseDown (presettest::mouseAt (d, inside));
    EXPECT_EQ (probe.closed, 0);

    d.mouseDown (presettest::mouseAt (d, {249, 200}));
    EXPECT_EQ (probe.closed, 1);
    d.mouseDown (presettest::mouseAt (d, {450, 329}));
    EXPECT_EQ (probe.closed, 2);
    EXPECT_TRUE (probe.accepted.isEmpty());
}

TEST (PresetDialog, ButtonClicksCancelOrConfirm)
{
    DialogProbe probe (yesNoQuestion);
    probe.dialog->cancelButton.triggerClick();
    presettest::deliverPendingMessages();
    EXPECT_EQ (probe.closed, 1);
    EXPECT_TRUE (probe.accepted.isEmpty());

    probe.dialog->confirmButton.triggerClick();
    presettest::deliverPendingMessages();
    EXPECT_EQ (probe.closed, 2);
    // One entry shows that the accept callback runs once even when the question has no field.
    EXPECT_EQ (probe.accepted, juce::StringArray (""));
}

TEST (PresetDialog, ValidationKeepsItOpenUntilTheTextIsAcceptable)
{
    DialogProbe probe (nameQuestion, true, needsName);
    auto& d = *probe.dialog;

    // Three spaces are not empty to needsName, so the error appears only because the text is
    // trimmed before validation.
    d.field.setText ("   ", false);
    d.accept();
    EXPECT_EQ (d.error, "Type a name");
    EXPECT_EQ (probe.closed, 0);
    EXPECT_TRUE (probe.accepted.isEmpty());

    d.field.insertTextAtCaret ("x");
    presettest::deliverPendingMessages();
    EXPECT_TRUE (d.error.isEmpty()) << "typing clears the error";

    d.field.setText ("  Warm pad  ", false);
    d.accept();
    EXPECT_EQ (probe.closed, 1);
    EXPECT_EQ (probe.accepted, juce::StringArray ("Warm pad")) << "the text is trimmed";
}

TEST (PresetDialog, AcceptCallbackRunsAfterCloseEvenWhenClosingDisposesOfTheDialog)
{
    juce::StringArray calls;
    auto dialog = std::make_unique<PresetDialog> (
        nameQuestion, [&calls] (const juce::String& text) { calls.add ("accept " + text); }, nullptr);
    // Closing disposes of the dialog; here its callback is dropped, as good as gone.
    dialog->onClose = [&calls, &dialog]
    {
        calls.add ("close");
        // accept() must take hold of its callback before calling onClose. If it read onAccept
        // afterwards it would find null, and the second entry would be missing.
        dialog->onAccept = nullptr;
    };

    dialog->accept();

    EXPECT_EQ (calls, juce::StringArray ({"close", "accept My preset"}));
}

TEST (PresetDialog, TheFieldDrawsItsTextInsideItself)
{
    // Declared before the probe so that it outlives the dialog, even if the ASSERT below returns
    // before the look and feel is detached.
    VelnLookAndFeel lookAndFeel;
    DialogProbe question (nameQuestion);
    auto& dialog = *question.dialog;
    dialog.setLookAndFeel (&lookAndFeel); // the window's: a dark outline round the field
    const auto field = dialog.field.getBounds();

    for (const auto scale : {1, 2})
    {
        // The image starts out transparent black, so unpainted pixels cannot count as light text.
        juce::Image image (juce::Image::ARGB, 900 * scale, 490 * scale, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float)scale));
            dialog.paintEntireComponent (g, false);
        }

        // Rows of the field holding light text pixels, left of the field's middle (the text
        // "My preset" starts at the left indent).
        int top = -1, bottom = -1;
        // At scale 1 this scans rows 235 to 268 and columns 278 to 449; the 4 pixel inset skips
        // the frame's left side. One light pixel is enough to count a row, so top keeps the first
        // such row and bottom the last.
        for (int y = field.getY() * scale; y < field.getBottom() * scale; ++y)
            for (int x = (field.getX() + 4) * scale; x < field.getCentreX() * scale; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getRed() > 140 && c.getGreen() > 140 && c.getBlue() > 140)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }

        SCOPED_TRACE (juce::String (scale) + "x");
        ASSERT_GE (top, 0) << "no text in the field";
        // Clear of the field's frame above and below, and roughly centred in it.
        EXPECT_GE (top, (field.getY() + 5) * scale);
        EXPECT_LE (bottom, (field.getBottom() - 5) * scale);
        // At scale 1 the middle of the text must lie within 4 of 252, and at scale 2 within 8 of
        // 504.
        EXPECT_NEAR ((top + bottom) / 2.0, field.getCentreY() * scale, 4.0 * scale);
    }
    dialog.setLookAndFeel (nullptr);
}
