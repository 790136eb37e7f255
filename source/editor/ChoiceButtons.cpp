#include "ChoiceButtons.h"

#include "VelnFonts.h"

namespace
{
constexpr int columnGap = 5;

/** Gives every column its ideal width if that exceeds an even share of what the wider
    columns leave over, and the even share otherwise. */
std::vector<float> shareWidths (const std::vector<float>& ideal, float available)
{
    std::vector<bool> fixed (ideal.size(), false);
    float share = 0.0f;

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
    , attachment (
          parameter,
          [this] (float value)
          {
              for (int i = 0; i < buttons.size(); ++i)
                  buttons[i]->setToggleState (juce::roundToInt (value) == i, juce::dontSendNotification);
          },
          nullptr)
{
    for (int i = 0; i < captions.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (captions[i]));
        button->setButtonText (captions[i]);
        button->onClick = [this, i] { attachment.setValueAsCompleteGesture ((float)i); };
        addAndMakeVisible (button);
    }

    attachment.sendInitialUpdate();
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
    return (int)std::ceil (total);
}

std::vector<juce::Rectangle<int>> ChoiceButtons::layoutButtons (const std::vector<float>& idealWidths,
                                                                int count, int width, int height)
{
    const auto numColumns = juce::jmax (1, (int)idealWidths.size());
    const auto rows = juce::jmax (1, (count + numColumns - 1) / numColumns);
    const auto available = (float)(width - columnGap * (numColumns - 1));
    const auto widths = shareWidths (idealWidths, available);
    const auto rowHeight = (height - columnGap * rows + columnGap) / rows;

    std::vector<juce::Rectangle<int>> bounds;
    for (int j = 0; j < count; ++j)
    {
        const auto column = j % numColumns;
        const auto row = j / numColumns;

        float left = 0.0f;
        for (int k = 0; k < column; ++k)
            left += widths[(size_t)k] + (float)columnGap;

        const auto x = juce::roundToInt (left);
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
