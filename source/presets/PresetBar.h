#pragma once

#include "PresetBarPart.h"
#include "PresetDialog.h"
#include "PresetState.h"
#include "PresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The strip at the top of the window through which presets are browsed, saved and deleted:
    a left arrow, a name box that opens the preset menu, a right arrow and SAVE. Results show
    for a moment as short red texts in place of the name; questions and the one error message
    open a PresetDialog over the whole editor. The owner calls tick() on its display timer.

    For the keyboard and screen readers the four parts are PresetBarPart children over their
    zones: Tab visits them in turn, Space or Return presses them. */
class PresetBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** An empty folder path means the per-user preset folder. */
    explicit PresetBar (PresetState& presetState, const juce::String& folderPath = {});
    ~PresetBar() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Brings the name box and star up to date and ends a flash after its time. */
    void tick();

    /** Shows a short result text in place of the name for a moment. */
    void flash (const juce::String& text);

    /** Loads a preset; the empty name loads the default settings. */
    void choosePreset (const juce::String& name);

    /** An arrow: loads the next preset in the direction (-1 left, +1 right) that loads, so a
        broken file is passed over instead of stopping the arrows at it; a preset passed over
        is reported. */
    void step (int direction);
    void storePreset (const juce::String& name);

    /** SAVE: overwrites the current preset without asking, or asks for a name if there is none. */
    void save();
    void askName();
    void confirmReplace (const juce::String& name);
    void confirmDelete();

    void showMenu();

    /** The preset menu for the given list of preset names; item ids are those of menuItemChosen. */
    juce::PopupMenu createMenu (const juce::StringArray& names) const;

    /** Acts on an item of the preset menu built from the given names; 0 (dismissed) does nothing. */
    void menuItemChosen (int itemId, const juce::StringArray& names);

    /** Shows a dialog over the whole editor, replacing one that is open. */
    void open (std::unique_ptr<PresetDialog> newDialog);

    enum MenuItem
    {
        defaultSettingsItem = 1,
        saveItem = 2,
        saveAsItem = 3,
        deleteItem = 4,
        openFolderItem = 5,
        firstPresetItem = 100
    };

    static constexpr juce::uint32 flashMilliseconds = 1400;

    /** The flash text for a load that failed. */
    static juce::String failureText (PresetStore::LoadResult result);

    PresetState& presetState;
    PresetStore store;
    std::unique_ptr<PresetDialog> dialog;
    /** Closed dialogs waiting to be deleted once their own handlers have returned. */
    std::vector<std::unique_ptr<PresetDialog>> closingDialogs;
    juce::String shownText;
    juce::String flashText;
    juce::uint32 flashTime = 0;
    int hoverZone = 0;
    int pressZone = 0;
    bool showStar = false;
    bool menuOpen = false;
    bool folderChecked = false;

    PresetBarPart previousPart{juce::AccessibilityRole::button, "Previous preset"};
    PresetBarPart namePart{juce::AccessibilityRole::comboBox, "Preset"};
    PresetBarPart nextPart{juce::AccessibilityRole::button, "Next preset"};
    PresetBarPart savePart{juce::AccessibilityRole::button, "Save preset"};

private:
    /** Once per run and folder, says so when presets cannot be written where they belong (a
        read-only home): the factory presets are then missing and every save would fail. */
    void checkFolderOnce();

    int zoneAt (juce::Point<int> position) const;
    void paintRaisedButton (juce::Graphics&, int zone);
    void paintNameBox (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
