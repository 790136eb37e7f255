/*
 * Keeps a group of radio segments in step with one parameter. Clicks, keys and screen reader
 * presses all end in choose, which writes to the parameter and leaves the lights alone; the change
 * comes back through the attachment's callback, the one place that sets toggle states. The
 * keyboard mark is separate state: arrows move it without changing the parameter, and gaining
 * focus puts it back on the current choice. For layout, captions give ideal column widths,
 * shareWidths fits these to the room, and layoutButtons turns them into rectangles.
 */
#include "ChoiceButtons.h"

#include "AccessibleText.h"
#include "Drawing.h"
#include "VelnFonts.h"

namespace
{
// Logical pixels between neighbouring columns; layoutButtons uses the same gap between rows.
constexpr int columnGap = 5;

/** One segment: a radio button for screen readers, named after its choice as the host shows
    it, checked while its choice is on; pressing it chooses it. */
class ChoiceButton : public juce::TextButton
{
public:
    ChoiceButton (ChoiceButtons& ownerGroup, int choiceIndex, const juce::String& caption)
        : juce::TextButton (caption)
        , group (ownerGroup)
        , index (choiceIndex)
    {
        setButtonText (caption);
        // The group takes the focus for all its buttons; a click takes none.
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        struct Handler : juce::AccessibilityHandler
        {
            // The press action goes straight to the group's choose, as onClick does, so both
            // routes change the parameter in the same way.
            explicit Handler (ChoiceButton& b)
                : juce::AccessibilityHandler (
                      b, juce::AccessibilityRole::radioButton,
                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                              [&b] { b.group.choose (b.index); }))
                , button (b)
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                // Checkable is added even when the button is off, so that a screen reader can tell
                // an unchecked choice from a button that has no checked state.
                auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
                return button.getToggleState() ? state.withChecked() : state;
            }

            ChoiceButton& button;
        };
        return std::make_unique<Handler> (*this);
    }

    ChoiceButtons& group;
    const int index;
};

/** The choice's name as the host shows it (the caption may be shortened or styled). */
juce::String choiceName (juce::RangedAudioParameter& parameter, int index)
{
    // getText expects a normalised value, hence the conversion: on a linear range of 0 to 2,
    // choice 1 is passed as 0.5.
    return parameter.getText (parameter.convertTo0to1 ((float)index), 0);
}

/** Gives every column its ideal width if that exceeds an even share of what the wider
    columns leave over, and the even share otherwise. */
std::vector<float> shareWidths (const std::vector<float>& ideal, float available)
{
    std::vector<bool> fixed (ideal.size(), false);
    float share = 0.0f;

    // Fixing a wide column shrinks the share of the others, which may make another one too narrow,
    // so this repeats until nothing changes. Ideals 60, 34 and 20 in 120 pixels: the share is 40,
    // which fixes 60; then 30, which fixes 34; then 26, which is enough for 20. The result is 60,
    // 34 and 26. Each round fixes a column or ends the loop. If the ideals add up to more than the
    // room, every column ends up fixed and the sum exceeds it.
    for (;;)
    {
        float fixedWidth = 0.0f;
        int freeColumns = 0;
        for (size_t c = 0; c < ideal.size(); ++c)
        {
            if (fixed[c])
                fixedWidth += ideal[c];
            else
                ++freeColumns;
        }

        // With no free column left there is nothing to share, and the test avoids dividing by
        // zero.
        share = freeColumns > 0 ? (available - fixedWidth) / (float)freeColumns : 0.0f;

        bool fixedAny = false;
        for (size_t c = 0; c < ideal.size(); ++c)
        {
            if (!fixed[c] && ideal[c] > share)
            {
                fixed[c] = true;
                fixedAny = true;
            }
        }

        if (!fixedAny)
            break;
    }

    std::vector<float> widths (ideal.size());
    for (size_t c = 0; c < ideal.size(); ++c)
        widths[c] = fixed[c] ? ideal[c] : share;
    return widths;
}
} // namespace

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& captions,
                              int numColumns)
    : columns (juce::jmax (1, numColumns))
    , choiceParameter (parameter)
    , attachment (
          parameter,
          [this] (float value)
          {
              // The callback receives the plain, not the normalised, value, so rounding it gives
              // the choice's index and at most one button lights up. Without dontSendNotification
              // a parameter change could come back as a button notification. The attachment is
              // declared after the buttons and so destroyed before them, which keeps this loop off
              // dead buttons.
              for (int i = 0; i < buttons.size(); ++i)
                  buttons[i]->setToggleState (juce::roundToInt (value) == i, juce::dontSendNotification);
          },
          nullptr)
{
    for (int i = 0; i < captions.size(); ++i)
    {
        auto* button = buttons.add (new ChoiceButton (*this, i, captions[i]));
        button->setTitle (choiceName (parameter, i));
        button->onClick = [this, i] { choose (i); };
        addAndMakeVisible (button);
    }

    // Must follow the loop above: the callback can only light buttons that already exist.
    attachment.sendInitialUpdate();

    setTitle (parameter.getName (64));
    // Screen readers list the buttons inside the group; Tab still stops once, on the group.
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void ChoiceButtons::choose (int index)
{
    attachment.setValueAsCompleteGesture ((float)index);
}

//==============================================================================
bool ChoiceButtons::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key on, so combinations with Shift, Ctrl or Alt stay available to
    // parent components.
    if (buttons.isEmpty() || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
    {
        choose (marked);
        return true;
    }

    // In a grid the vertical arrows move by a row; in a single row they move like the others.
    const auto rowStep = buttons.size() > columns ? columns : 1;
    auto target = marked;
    if (code == juce::KeyPress::leftKey)
        target = marked - 1;
    else if (code == juce::KeyPress::rightKey)
        target = marked + 1;
    else if (code == juce::KeyPress::upKey)
        target = marked - rowStep;
    else if (code == juce::KeyPress::downKey)
        target = marked + rowStep;
    else if (code == juce::KeyPress::homeKey)
        target = 0;
    else if (code == juce::KeyPress::endKey)
        target = buttons.size() - 1;
    else
        return false;

    // A target past either end is dropped, neither wrapped nor clamped. With 8 buttons in 4
    // columns and the mark on 5, up goes to 1, while down would be 9 and leaves it on 5. The key
    // still counts as handled, so it does not travel on to a parent.
    if (juce::isPositiveAndBelow (target, buttons.size()) && target != marked)
    {
        marked = target;
        repaint();
    }
    return true;
}

// Reads the parameter afresh each time, so a mark moved but not chosen during an earlier visit is
// forgotten. The inner jmax keeps the limits in order for an empty group; its mark of 0 then fails
// the range test in paintOverChildren.
void ChoiceButtons::focusGained (FocusChangeType)
{
    // The mark starts on the choice that is on.
    marked = juce::jlimit (0, juce::jmax (0, buttons.size() - 1),
                           juce::roundToInt (choiceParameter.convertFrom0to1 (choiceParameter.getValue())));
    repaint();
}

void ChoiceButtons::focusLost (FocusChangeType)
{
    // Painting tests for focus, so a repaint is all it takes to erase the mark.
    repaint();
}

void ChoiceButtons::paintOverChildren (juce::Graphics& g)
{
    if (hasKeyboardFocus (false) && juce::isPositiveAndBelow (marked, buttons.size()))
        drawFocusMark (g, buttons[marked]->getBounds().toFloat().reduced (0.5f), 4.0f);
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceButtons::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<AccessibleText> ([this] { return choiceParameter.getCurrentValueAsText(); })});
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::setTooltips (const juce::StringArray& tips)
{
    for (int i = 0; i < juce::jmin (tips.size(), buttons.size()); ++i)
        buttons[i]->setTooltip (tips[i]);
}

std::vector<float> ChoiceButtons::getColumnWidths() const
{
    // The font the look and feel draws the captions with.
    const auto font = spacedDisplayFont (11.5f, 0.08f);
    // Buttons fill the grid row by row, so i % columns is the column. One that holds no button
    // keeps width 0.
    std::vector<float> widths ((size_t)columns, 0.0f);

    for (int i = 0; i < buttons.size(); ++i)
    {
        auto& w = widths[(size_t)(i % columns)];
        w = juce::jmax (w,
                        juce::GlyphArrangement::getStringWidth (font, buttons[i]->getButtonText()) + 12.0f);
    }

    return widths;
}

int ChoiceButtons::getIdealWidth() const
{
    float total = (float)(columnGap * (columns - 1));
    for (auto w : getColumnWidths())
        total += w;
    // Rounded up so that the captions still fit: columns of 40.2 and 31.5 plus one gap make 76.7,
    // reported as 77.
    return (int)std::ceil (total);
}

std::vector<juce::Rectangle<int>> ChoiceButtons::layoutButtons (const std::vector<float>& idealWidths,
                                                                int count, int width, int height)
{
    const auto numColumns = juce::jmax (1, (int)idealWidths.size());
    // Rounds up to count a part-filled last row: 7 buttons in 3 columns need (7 + 2) / 3 = 3 rows.
    const auto rows = juce::jmax (1, (count + numColumns - 1) / numColumns);
    const auto available = (float)(width - columnGap * (numColumns - 1));
    const auto widths = shareWidths (idealWidths, available);
    // Takes off one gap fewer than there are rows, then divides in whole pixels. A height of 65
    // with 3 rows gives 55 / 3 = 18, and the spare pixel stays at the bottom.
    const auto rowHeight = (height - columnGap * rows + columnGap) / rows;

    std::vector<juce::Rectangle<int>> bounds;
    for (int j = 0; j < count; ++j)
    {
        const auto column = j % numColumns;
        const auto row = j / numColumns;

        float left = 0.0f;
        for (int k = 0; k < column; ++k)
            left += widths[(size_t)k] + (float)columnGap;

        // Both edges are rounded, not the width, so that rounding errors do not add up along the
        // row. Three columns of 33.4 start at 0, 38 and 77 and are 33, 34 and 33 wide.
        const auto x = juce::roundToInt (left);
        // With no ideal widths at all, numColumns is still 1 but widths is empty; the test then
        // gives a width of 0 instead of reading past the end.
        const auto right =
            juce::roundToInt (left + (column < (int)widths.size() ? widths[(size_t)column] : 0.0f));
        bounds.emplace_back (x, row * (rowHeight + columnGap), right - x, rowHeight);
    }

    return bounds;
}

void ChoiceButtons::resized()
{
    const auto bounds = layoutButtons (getColumnWidths(), buttons.size(), getWidth(), getHeight());
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (bounds[(size_t)i]);
}
