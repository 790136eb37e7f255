#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A row or grid of segment buttons for a choice parameter, one button per choice. The
    buttons never toggle themselves: their lights follow the parameter.

    From the keyboard the group is one Tab stop: the arrows (Home, End) move a focus mark
    over the buttons, Space or Return chooses the marked one. Screen readers see a group of
    radio buttons named after the parameter, reading its choice as the host shows it. */
class ChoiceButtons : public juce::Component
{
public:
    ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& captions, int columns);
    ~ChoiceButtons() override;

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void paintOverChildren (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Sets the parameter to choice `index` as one complete gesture (nothing when it is on). */
    void choose (int index);

    /** The button the keyboard's focus mark is on. */
    int getMarkedIndex() const noexcept { return marked; }

    /** Button i gets tips[i]; buttons beyond the list keep no tooltip. */
    void setTooltips (const juce::StringArray& tips);

    /** The width at which every column fits its widest caption, columns 5 pixels apart. */
    int getIdealWidth() const;

    /** The ideal width of each column: its widest caption plus a margin. */
    std::vector<float> getColumnWidths() const;

    void resized() override;

    /** Where each of `count` buttons goes in a group of the given size, given the ideal width
        of each column. Narrow columns share the room left by wide ones evenly; a column whose
        caption would not fit its share keeps its ideal width. */
    static std::vector<juce::Rectangle<int>> layoutButtons (const std::vector<float>& idealWidths, int count,
                                                            int width, int height);

    int columns = 1;
    juce::RangedAudioParameter& choiceParameter;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;

private:
    int marked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};
