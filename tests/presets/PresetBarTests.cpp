/*
 * Drives a preset bar through its layout, clicks, menu choices and dialogs, and checks the text it
 * shows, the processor's parameters and the preset files that result. A fixture ties a processor,
 * a temporary folder and a bar together; tests call the bar's members or hand it made-up mouse
 * events, so nothing here waits for a user. A parameter changed directly reaches the star through
 * tick(), which the tests call by hand. A closed dialog is deleted by a queued message, so tests
 * that care about its lifetime pump the queue themselves.
 */
#include "PresetBar.h"
#include "PresetBarTestSupport.h"
#include "PresetBarZones.h"
#include "PresetNameText.h"
#include "PresetTestFolder.h"
#include "ProcessorTestUtils.h"
#include "VelnFonts.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

using testutil::raw;
using testutil::setRaw;

namespace
{
/** The bar where the faceplate puts it, in an editor-sized parent, on a temporary folder. */
class PresetBarTest : public ::testing::Test
{
protected:
    PresetBarTest()
    {
        editor.setBounds (0, 0, 900, 490);
        editor.addAndMakeVisible (bar);
        bar.setBounds (300, 16, 360, 25);
        // This first tick already has a parent to show dialogs in and runs before a test touches
        // the folder. It neither opens a dialog nor creates the folder, and later tests rely on
        // both.
        bar.tick();
    }

    /** Saves the current settings with Mix at the given value as a preset file. */
    void writePreset (const juce::String& name, float mix)
    {
        // The saved preset also becomes the current one, and Mix keeps the new value. The order of
        // calls therefore matters: the last preset written is the one the bar names.
        setRaw (processor, "mix", mix);
        ASSERT_TRUE (bar.store.writePreset (name));
    }

    /** The dialog on show, checked to be on top of the whole editor. */
    PresetDialog& shownDialog()
    {
        // Throws instead of using ASSERT, which needs a void function, because the result is a
        // reference. Fetch it again after accept() or cancel(), since another dialog, or none, may
        // then be open.
        auto* dialog = bar.dialog.get();
        if (dialog == nullptr)
            throw std::runtime_error ("no dialog is open");

        EXPECT_EQ (dialog->getParentComponent(), &editor);
        EXPECT_EQ (dialog->getBounds(), editor.getLocalBounds());
        EXPECT_TRUE (dialog->isVisible());
        // The last child is drawn in front of its siblings, so this index proves that nothing
        // covers the dialog.
        EXPECT_EQ (editor.getIndexOfChildComponent (dialog), editor.getNumChildComponents() - 1);
        return *dialog;
    }

    void clickAt (juce::Point<int> down, juce::Point<int> up)
    {
        // The handlers are called directly with positions relative to the bar. Separate points for
        // press and release let a test let go on another zone, or outside the bar.
        bar.mouseDown (presettest::mouseAt (bar, down));
        bar.mouseUp (presettest::mouseAt (bar, up));
    }

    /** Lets a flash run out as if its time had passed. */
    void endFlash()
    {
        // Moving the start time back makes the flash look old enough without sleeping; tick() is
        // what then takes it down.
        bar.flashTime -= PresetBar::flashMilliseconds;
        bar.tick();
    }

    // The order of these members matters. The bar is built from the processor's state and the
    // folder path, so both come before it. Members are destroyed in reverse, so the bar and its
    // dialogs go while their parent, the editor, still exists.
    VelnProcessor processor;
    PresetState& state = processor.presetState;
    PresetTestFolder temp;
    const juce::File folder = temp.root.getChildFile ("Presets");
    juce::Component editor;
    PresetBar bar{processor.presetState, folder.getFullPathName()};

    // One point inside each zone of the 360 x 25 bar: the zones span x 0 to 27, 32 to 263, 268 to
    // 295 and 304 to 359.
    const juce::Point<int> leftArrow{10, 12}, nameBox{100, 12}, rightArrow{280, 12}, saveButton{330, 12};
};

/** One line per menu entry: "id text", marked "[x]" when ticked and "(off)" when disabled. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    // The iterator stays on the top level of the menu. Separators and headers are sorted out
    // first, so that the numbered lines are the entries a user can choose.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("---");
        else if (item.isSectionHeader)
            lines.add ("# " + item.text);
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : "") +
                       (item.isEnabled ? "" : " (off)"));
    }
    return lines;
}
} // namespace

//==============================================================================
TEST (PresetBarZones, ZonesShrinkFromTheNameBoxOutward)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int width;
        R left, name, right, save;
    };
    // The fixed parts are 28 for each arrow, 56 for SAVE, 4 on either side of the name box and 8
    // before SAVE, 128 in all. At 360 the name box gets the other 232, at 150 it gets 22. At 100
    // it is empty, and 100 - 56 - 8 = 36 leaves the right arrow 4 after the 32 taken on the left.
    // At 70 just 6 remain for the left arrow.
    const Case cases[] = {
        // the product size
        {360, {0, 0, 28, 25}, {32, 0, 232, 25}, {268, 0, 28, 25}, {304, 0, 56, 25}},
        // the name box is the first to go, then the right arrow
        {150, {0, 0, 28, 25}, {32, 0, 22, 25}, {58, 0, 28, 25}, {94, 0, 56, 25}},
        {100, {0, 0, 28, 25}, {32, 0, 0, 25}, {32, 0, 4, 25}, {44, 0, 56, 25}},
        // then the gaps and the left arrow; SAVE keeps its room longest
        {70, {0, 0, 6, 25}, {6, 0, 0, 25}, {6, 0, 0, 25}, {14, 0, 56, 25}},
        {50, {0, 0, 0, 25}, {0, 0, 0, 25}, {0, 0, 0, 25}, {0, 0, 50, 25}},
        {0, {0, 0, 0, 25}, {0, 0, 0, 25}, {0, 0, 0, 25}, {0, 0, 0, 25}},
    };

    for (const auto& c : cases)
    {
        const PresetBarZones zones (c.width, 25);
        EXPECT_EQ (zones.bounds (PresetBarZones::leftArrow), c.left) << "width " << c.width;
        EXPECT_EQ (zones.bounds (PresetBarZones::nameBox), c.name) << "width " << c.width;
        EXPECT_EQ (zones.bounds (PresetBarZones::rightArrow), c.right) << "width " << c.width;
        EXPECT_EQ (zones.bounds (PresetBarZones::saveButton), c.save) << "width " << c.width;
    }
}

TEST (PresetBarZones, ZoneAtAPoint)
{
    // The numbers below are 1 for the left arrow, 2 for the name box, 3 for the right arrow, 4 for
    // SAVE and 0 for none. Left and top edges belong to a zone, right and bottom edges do not: x
    // 27 is still the arrow, x 28 is the gap, and y 25 is below the bar.
    const PresetBarZones zones (360, 25);
    const std::pair<juce::Point<int>, int> cases[] = {
        {{0, 0}, 1},    {{27, 24}, 1}, {{28, 5}, 0},  {{31, 5}, 0},  {{32, 0}, 2},   {{263, 5}, 2},
        {{264, 5}, 0},  {{268, 5}, 3}, {{295, 5}, 3}, {{296, 5}, 0}, {{303, 24}, 0}, {{304, 0}, 4},
        {{359, 24}, 4}, {{360, 5}, 0}, {{10, 25}, 0}, {{-1, 5}, 0},
    };
    for (const auto& [point, zone] : cases)
        EXPECT_EQ (zones.zoneAt (point), zone) << point.toString();

    // Empty zones take no clicks: a bar too narrow for arrows is all SAVE.
    EXPECT_EQ (PresetBarZones (50, 25).zoneAt ({0, 0}), PresetBarZones::saveButton);
}

//==============================================================================
TEST_F (PresetBarTest, NameBoxShowsDefaultOrThePresetWithAStarWhenModified)
{
    EXPECT_EQ (bar.shownText, "DEFAULT");
    EXPECT_FALSE (bar.showStar);

    // Mix is 100 in the default settings, so 40 counts as a change even though no preset is
    // loaded.
    setRaw (processor, "mix", 40.0f);
    bar.tick();
    EXPECT_TRUE (bar.showStar);

    writePreset ("Warm", 40.0f);
    bar.tick();
    EXPECT_EQ (bar.shownText, "Warm");
    EXPECT_FALSE (bar.showStar);

    // Attack Hold and Continuous are not settings of a preset: they never raise the star.
    setRaw (processor, "trigger", 1.0f);
    // Both are moved while Warm is current and unmodified, so a star could come from nothing else.
    setRaw (processor, "continuous", 0.0f);
    bar.tick();
    EXPECT_FALSE (bar.showStar);
}

TEST_F (PresetBarTest, FlashShowsForItsTimeAndHidesTheStarMeanwhile)
{
    setRaw (processor, "mix", 40.0f);
    bar.flash ("SAVED");
    EXPECT_EQ (bar.shownText, "SAVED");
    EXPECT_FALSE (bar.showStar);

    // Tests the end of the flash from both sides: still there 1390 ms in, gone once another 10 ms
    // make it 1400.
    bar.flashTime -= 1390;
    bar.tick();
    EXPECT_EQ (bar.shownText, "SAVED");

    bar.flashTime -= 10;
    bar.tick();
    EXPECT_EQ (bar.shownText, "DEFAULT");
    EXPECT_TRUE (bar.flashText.isEmpty());
    EXPECT_TRUE (bar.showStar) << "the settings still differ, so the star comes back";
}

//==============================================================================
TEST_F (PresetBarTest, SaveOverwritesTheCurrentPresetWithoutAsking)
{
    writePreset ("Warm", 40.0f);
    setRaw (processor, "mix", 60.0f);
    bar.tick();
    ASSERT_TRUE (bar.showStar);

    // Warm was saved at 40 and Mix now stands at 60, so the click has something to overwrite.
    clickAt (saveButton, saveButton);

    EXPECT_EQ (bar.dialog, nullptr);
    EXPECT_EQ (bar.shownText, "SAVED");
    endFlash();
    EXPECT_EQ (bar.shownText, "Warm");
    EXPECT_FALSE (bar.showStar);

    // Moves Mix away from 60 first, so that reading 60 after the load proves the value came from
    // the file.
    setRaw (processor, "mix", 10.0f);
    ASSERT_TRUE (bar.store.loadPreset ("Warm"));
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 60.0f);
}

TEST_F (PresetBarTest, SaveWithoutAPresetFileAsksForAName)
{
    bar.save();
    {
        auto& d = shownDialog();
        EXPECT_EQ (d.question.title, "Save preset");
        EXPECT_EQ (d.question.message, "Name of the new preset:");
        EXPECT_EQ (d.confirmButton.getButtonText(), "Save");
        EXPECT_EQ (d.field.getText(), "My preset");
        // "My preset" has nine characters, so the range 0 to 9 is the whole text: typing replaces
        // the suggestion at once.
        EXPECT_EQ (d.field.getHighlightedRegion(), juce::Range<int> (0, 9));
        d.cancel();
    }

    // The current preset's file was deleted behind the program's back: SAVE asks, offering its name.
    writePreset ("Warm", 40.0f);
    // Only the file goes; the state still names Warm as the current preset. That is why SAVE
    // cannot simply overwrite, yet has a name to offer.
    ASSERT_TRUE (bar.store.fileFor ("Warm").deleteFile());
    bar.save();
    EXPECT_EQ (shownDialog().field.getText(), "Warm");
}

TEST_F (PresetBarTest, SavingUnderAnotherExistingNameAsksBeforeReplacing)
{
    // B is stored at 20 and A at 10. A is written last, so it is current and Mix stays at 10, the
    // value that a replaced B must hold later.
    writePreset ("B", 20.0f);
    writePreset ("A", 10.0f);

    // Cancelling the question leaves the other preset alone.
    bar.askName();
    // The spaces test that the name is trimmed before it is looked up: the question below quotes
    // "B". Passing false keeps setText from sending a change notification, so accept() alone acts.
    shownDialog().field.setText (" B ", false);
    shownDialog().accept();
    {
        // This is a new dialog. Accepting a name that belongs to another preset swaps the name
        // dialog for the question, and nothing is written yet.
        auto& replace = shownDialog();
        EXPECT_EQ (replace.question.title, "Replace preset");
        EXPECT_EQ (replace.question.message,
                   "A preset named \"B\" already exists. Replace it with the current settings?");
        EXPECT_EQ (replace.confirmButton.getButtonText(), "Replace");
        EXPECT_FALSE (replace.question.withTextField);
        replace.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    EXPECT_EQ (bar.dialog, nullptr);
    EXPECT_EQ (state.presetName, "A");

    bar.askName();
    shownDialog().field.setText ("B", false);
    shownDialog().accept();
    // The first accept() answers the name dialog, this one the question that took its place.
    shownDialog().accept();
    EXPECT_EQ (bar.dialog, nullptr);
    EXPECT_EQ (state.presetName, "B");
    EXPECT_EQ (bar.shownText, "SAVED");

    // Setting 50 rules out a leftover value. B held 20 before, so 10 can only be what the
    // replacement wrote.
    setRaw (processor, "mix", 50.0f);
    ASSERT_TRUE (bar.store.loadPreset ("B"));
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 10.0f);

    // Its own name, or a new one, is saved without a question.
    for (auto name : {"B", "C"})
    {
        // On the first pass B is already the current preset, on the second C has no file yet.
        // Neither would overwrite a different preset, so one accept() is enough.
        bar.askName();
        shownDialog().field.setText (name, false);
        shownDialog().accept();
        EXPECT_EQ (bar.dialog, nullptr) << name;
        EXPECT_EQ (state.presetName, name);
        EXPECT_TRUE (bar.store.exists (name));
    }
}

TEST_F (PresetBarTest, AnUnusableNameKeepsTheNameDialogOpen)
{
    bar.askName();
    // This reference is used across several accept() calls, which works only because a refused
    // name leaves the same dialog open. The pointer comparison in the loop checks just that.
    auto& d = shownDialog();

    for (auto text : {"", "   ", "///", "\"?*\""})
    {
        d.field.setText (text, false);
        d.accept();
        EXPECT_EQ (bar.dialog.get(), &d) << text;
        EXPECT_EQ (d.error, "Type a name for the preset.") << text;
    }
    // Refused names are turned away before the disk is touched: not even the folder has been
    // created.
    EXPECT_FALSE (folder.exists());

    // Unlike setText with false, this edit notifies the dialog, but through a queued message. The
    // error goes away only once the queue has been pumped.
    d.field.insertTextAtCaret ("x");
    presettest::deliverPendingMessages();
    EXPECT_TRUE (d.error.isEmpty());
}

TEST_F (PresetBarTest, FailedSaveShowsAMessageNamingTheFolder)
{
    // A plain file on the folder's path makes it impossible to create the folder, so the save must
    // fail. This works because the fixture has not created a directory there.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));

    bar.askName();
    shownDialog().field.setText ("Warm", false);
    shownDialog().accept();

    // The name dialog has been replaced by a message. It has nothing to decide, hence no Cancel
    // button and no text field.
    auto& message = shownDialog();
    EXPECT_EQ (message.question.title, "Save preset");
    EXPECT_EQ (message.question.message,
               "The preset could not be saved in " + folder.getFullPathName() + ".");
    EXPECT_EQ (message.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (message.cancelButton.isVisible());
    EXPECT_FALSE (message.question.withTextField);
    // A failed save must not adopt the name, or the bar would show a preset that has no file.
    EXPECT_TRUE (state.presetName.isEmpty());

    message.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (bar.dialog, nullptr);
    EXPECT_EQ (bar.shownText, "DEFAULT");
}

TEST_F (PresetBarTest, DeleteAsksAndReportsTheResult)
{
    writePreset ("Warm", 40.0f);
    bar.tick();

    bar.confirmDelete();
    {
        auto& d = shownDialog();
        EXPECT_EQ (d.question.title, "Delete preset");
        EXPECT_EQ (d.question.message, "Delete the preset \"Warm\"? The current settings stay as they are.");
        EXPECT_EQ (d.confirmButton.getButtonText(), "Delete");
        EXPECT_TRUE (d.cancelButton.isVisible());
        d.cancel();
    }
    // Cancelling is checked against the file itself, since the bar would show the same text either
    // way.
    EXPECT_TRUE (bar.store.exists ("Warm"));

    bar.confirmDelete();
    shownDialog().accept();
    EXPECT_FALSE (bar.store.exists ("Warm"));
    EXPECT_TRUE (state.presetName.isEmpty());
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 40.0f) << "the sound stays";
    EXPECT_EQ (bar.shownText, "DELETED");

    // A folder in the way of a preset file cannot be deleted as a file.
    ASSERT_TRUE (folder.getChildFile ("Stuck.velnpreset/inside.txt").create());
    // The name is set by hand because there is no preset file to load under it. The directory has
    // a file inside, so an ordinary delete of the path fails.
    state.presetName = "Stuck";
    bar.confirmDelete();
    shownDialog().accept();
    EXPECT_EQ (bar.shownText, "COULD NOT DELETE");
    // The name is dropped only after a successful delete; here it stays, matching what is still on
    // disk.
    EXPECT_EQ (state.presetName, "Stuck");
}

//==============================================================================
TEST_F (PresetBarTest, ClosingHidesTheDialogAtOnceAndDeletesItLater)
{
    // Runs the same checks for each way of closing. The handler belongs to the dialog being
    // closed, so deleting it on the spot would destroy an object whose code is still running. It
    // is hidden and detached at once and deleted by a later message.
    auto closeWith = [this] (const char* how, const std::function<void (PresetDialog&)>& close)
    {
        bar.askName();
        // A SafePointer turns null when its component is deleted. That lets the test tell a dialog
        // that is merely closed from one that is gone.
        juce::Component::SafePointer<PresetDialog> watch (bar.dialog.get());
        close (*watch);

        EXPECT_EQ (bar.dialog, nullptr) << how;
        // ASSERT returns from the lambda only, so the remaining ways of closing are still tried.
        ASSERT_NE (watch, nullptr) << how << ": deleted inside its own handler";
        EXPECT_FALSE (watch->isVisible()) << how;
        EXPECT_EQ (editor.getIndexOfChildComponent (watch), -1) << how;

        presettest::deliverPendingMessages();
        EXPECT_EQ (watch, nullptr) << how;
    };

    closeWith ("escape", [] (PresetDialog& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });
    closeWith ("click on the dimmed area",
               [] (PresetDialog& d) {
                   // The dialog covers the whole 900 x 490 editor, so a point near its corner lies
                   // on the dimmed part and not on the panel.
                   d.mouseDown (presettest::mouseAt (d, {5, 5}));
               });
    closeWith ("cancel button", [] (PresetDialog& d) { d.cancelButton.onClick(); });

    EXPECT_FALSE (folder.exists()) << "closing does nothing else";
    EXPECT_TRUE (state.presetName.isEmpty());
    EXPECT_EQ (bar.shownText, "DEFAULT");
}

TEST_F (PresetBarTest, OneDialogAtATimeAndOnlyOverAParent)
{
    bar.askName();
    juce::Component::SafePointer<PresetDialog> first (bar.dialog.get());
    bar.confirmDelete();
    // No messages are pumped here: opening another dialog deletes the earlier one straight away.
    // That differs from closing, where the deletion waits.
    EXPECT_EQ (first, nullptr);
    // The two children are the bar and its one open dialog.
    EXPECT_EQ (editor.getNumChildComponents(), 2);

    // Destroying a bar takes its dialogs with it, the open one and one closed but not yet
    // deleted, and only its own.
    juce::Component::SafePointer<PresetDialog> second (bar.dialog.get()), otherDialog, otherClosed;
    {
        PresetBar other (state, folder.getFullPathName());
        editor.addChildComponent (other);
        other.askName();
        otherClosed = other.dialog.get();
        // Closed but not pumped, so this dialog is still alive when the next one opens. The inner
        // scope then ends with one dialog of each kind for the destructor to clear up.
        otherClosed->cancel();
        other.askName();
        otherDialog = other.dialog.get();
        ASSERT_NE (otherClosed, nullptr);
        ASSERT_NE (otherDialog, nullptr);
    }
    EXPECT_EQ (otherDialog, nullptr);
    EXPECT_EQ (otherClosed, nullptr);
    EXPECT_NE (second, nullptr);
    // Still the fixture's bar and its own dialog: the other bar has left nothing behind in the
    // shared parent.
    EXPECT_EQ (editor.getNumChildComponents(), 2);

    PresetBar alone (state, folder.getFullPathName());
    auto dialog =
        std::make_unique<PresetDialog> (PresetDialog::Question{"T", "M", "OK", {}, false}, nullptr, nullptr);
    juce::Component::SafePointer<PresetDialog> unshown (dialog.get());
    // open() takes ownership even when it cannot show the dialog. Without a parent it destroys the
    // dialog before returning instead of keeping it hidden.
    alone.open (std::move (dialog));
    EXPECT_EQ (unshown, nullptr);
    EXPECT_EQ (alone.dialog, nullptr);
}

//==============================================================================
TEST_F (PresetBarTest, MenuItemsTicksAndEnabledStates)
{
    EXPECT_EQ (describe (bar.createMenu ({})),
               juce::StringArray ({"# PRESETS", "1 Default settings [x]", "---", "2 Save...", "3 Save as...",
                                   "4 Delete... (off)", "---", "5 Open the presets folder"}));

    writePreset ("preset 10", 30.0f);
    writePreset ("A", 20.0f);
    writePreset ("preset 2", 10.0f);
    // Preset entries are numbered from 100 by their place in the list passed in, so a menu and the
    // handling of its result must use the same list. The order is natural: "preset 2" comes before
    // "preset 10", which a plain character comparison would reverse. It is ticked because it was
    // written last.
    const auto names = bar.store.listNames();
    EXPECT_EQ (describe (bar.createMenu (names)),
               juce::StringArray ({"# PRESETS", "1 Default settings", "100 A", "101 preset 2 [x]",
                                   "102 preset 10", "---", "2 Save \"preset 2\"", "3 Save as...",
                                   "4 Delete \"preset 2\"...", "---", "5 Open the presets folder"}));

    // The current preset's file vanished: still named, but it can no longer be deleted.
    ASSERT_TRUE (bar.store.fileFor ("preset 2").deleteFile());
    // The list is read again after the deletion, so there is no entry left to tick, while the name
    // still comes from the state.
    const auto menu = describe (bar.createMenu (bar.store.listNames()));
    EXPECT_TRUE (menu.contains ("2 Save \"preset 2\""));
    EXPECT_TRUE (menu.contains ("4 Delete \"preset 2\"... (off)"));
    EXPECT_FALSE (menu.contains ("101 preset 2 [x]"));
}

TEST_F (PresetBarTest, MenuItemsAct)
{
    writePreset ("A", 20.0f);
    writePreset ("B", 30.0f);
    // This list stays unchanged for the whole test, as it would behind an open menu: 100 is A and
    // 101 is B.
    const auto names = bar.store.listNames();

    bar.menuItemChosen (100, names);
    EXPECT_EQ (state.presetName, "A");
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 20.0f);
    EXPECT_EQ (bar.shownText, "A");

    bar.menuItemChosen (PresetBar::defaultSettingsItem, names);
    EXPECT_TRUE (state.presetName.isEmpty());
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 100.0f);
    EXPECT_EQ (bar.shownText, "DEFAULT");

    // A stale entry or a dismissed menu does nothing.
    bar.menuItemChosen (102, names);
    // With two names the last valid entry is 101, so 102 points past the end of the list; 0 is
    // what a popup menu returns when nothing was chosen.
    bar.menuItemChosen (0, names);
    EXPECT_TRUE (state.presetName.isEmpty());
    EXPECT_EQ (bar.dialog, nullptr);

    // B is still in the list but not on disk. Choosing it reports the loss and leaves the default
    // settings in force.
    ASSERT_TRUE (bar.store.fileFor ("B").deleteFile());
    bar.menuItemChosen (101, names);
    EXPECT_EQ (bar.shownText, "PRESET NOT FOUND");
    EXPECT_TRUE (state.presetName.isEmpty());

    bar.menuItemChosen (100, names);
    // A is current and its file exists, so Save goes straight to the file, while Save as always
    // has to ask.
    setRaw (processor, "mix", 70.0f);
    bar.menuItemChosen (PresetBar::saveItem, names);
    EXPECT_EQ (bar.dialog, nullptr);
    EXPECT_EQ (bar.shownText, "SAVED");

    bar.menuItemChosen (PresetBar::saveAsItem, names);
    EXPECT_EQ (shownDialog().question.title, "Save preset");
    EXPECT_EQ (shownDialog().field.getText(), "A");

    // The name dialog is still open at this point; the delete question takes its place.
    bar.menuItemChosen (PresetBar::deleteItem, names);
    EXPECT_EQ (shownDialog().question.title, "Delete preset");
}

//==============================================================================
TEST_F (PresetBarTest, ArrowsActOnlyWhenPressedAndReleasedOnTheSameZone)
{
    writePreset ("A", 20.0f);
    writePreset ("B", 30.0f);
    // An empty name loads the default settings. Without this B would still be current from the
    // last write.
    ASSERT_TRUE (bar.store.loadPreset ({}));

    bar.mouseDown (presettest::mouseAt (bar, leftArrow));
    EXPECT_EQ (bar.pressZone, PresetBarZones::leftArrow);
    // y 40 is below the 25-pixel bar. A release there must still clear the pressed zone, or a
    // later release could complete an old press.
    bar.mouseUp (presettest::mouseAt (bar, {10, 40}));
    EXPECT_EQ (bar.pressZone, 0);
    clickAt (leftArrow, rightArrow);
    clickAt (leftArrow, {30, 12});
    EXPECT_TRUE (state.presetName.isEmpty());

    // The default settings and the presets form a ring: default, A, B and back. Left from default
    // gives B, right from B gives default, right again gives A.
    clickAt (leftArrow, leftArrow);
    EXPECT_EQ (state.presetName, "B") << "left of the default settings is the last preset";
    clickAt (rightArrow, rightArrow);
    EXPECT_TRUE (state.presetName.isEmpty());
    clickAt (rightArrow, rightArrow);
    EXPECT_EQ (state.presetName, "A");
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 20.0f);
    EXPECT_EQ (bar.shownText, "A");
}

TEST_F (PresetBarTest, WithoutPresetFilesBothArrowsReloadTheDefaults)
{
    for (auto point : {leftArrow, rightArrow})
    {
        // Moves three settings that belong to a preset and two that do not. Reloading must reset
        // the first three, to 100, 3 and 6, and leave the trigger at 1 and Continuous at 0.
        setRaw (processor, "mix", 40.0f);
        setRaw (processor, "attack", 0.0f);
        setRaw (processor, "intensity", -6.0f);
        setRaw (processor, "trigger", 1.0f);
        setRaw (processor, "continuous", 0.0f);

        clickAt (point, point);

        EXPECT_FLOAT_EQ (raw (processor, "mix"), 100.0f);
        EXPECT_FLOAT_EQ (raw (processor, "attack"), 3.0f);
        EXPECT_FLOAT_EQ (raw (processor, "intensity"), 6.0f);
        EXPECT_FLOAT_EQ (raw (processor, "trigger"), 1.0f);
        EXPECT_FLOAT_EQ (raw (processor, "continuous"), 0.0f);
        EXPECT_FALSE (bar.showStar);
    }
}

TEST_F (PresetBarTest, HoverFollowsTheMouse)
{
    const std::pair<juce::Point<int>, int> moves[] = {
        {leftArrow, 1}, {nameBox, 2}, {{30, 12}, 0}, {rightArrow, 3}, {saveButton, 4},
    };
    for (const auto& [point, zone] : moves)
    {
        // The point at x 30 lies in the gap between the left arrow and the name box, so moving
        // there must clear the hover set by the previous move.
        bar.mouseMove (presettest::mouseAt (bar, point));
        EXPECT_EQ (bar.hoverZone, zone) << point.toString();
    }

    bar.mouseExit (presettest::mouseAt (bar, {400, 12}));
    EXPECT_EQ (bar.hoverZone, 0);
}

//==============================================================================
TEST (PresetNameText, AShortNameKeepsItsCentreAndTheStarFollowsIt)
{
    const auto font = monoFont (11.5f);
    // The text room of the full-size name box: 24 in from each side of x 32 to 264 gives 56 to
    // 240, centred on 148.
    const juce::Rectangle<float> room (56.0f, 0.0f, 184.0f, 25.0f);

    const PresetNameText plain (font, "Warm", room, false);
    EXPECT_EQ (plain.nameArea, room);

    const PresetNameText starred (font, "Warm", room, true);
    EXPECT_EQ (starred.nameArea, room);
    // The name is centred on 148, so it ends half its width further right, and the star begins 3
    // after that. The name area is the same with and without the star, so the name does not shift
    // when the star appears.
    EXPECT_FLOAT_EQ (starred.starX,
                     148.0f + juce::GlyphArrangement::getStringWidth (font, "Warm") / 2.0f + 3.0f);
}

TEST_F (PresetBarTest, TheStarNeverCoversTheName)
{
    // Columns of the name box's text room holding name pixels (light grey) and star pixels (red).
    auto columns = [] (const juce::Image& image, int from, int to, bool red)
    {
        // Columns are scanned from left to right and each is stored once, so front() is the
        // leftmost match and back() the rightmost.
        std::vector<int> found;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
            {
                const auto c = image.getPixelAt (x, y);
                // No pixel can count as both. Red needs more than twice the green plus 30, grey
                // needs less than 30 between them. With green 60 the red must exceed 150 to be
                // star, while grey ends below 90.
                const auto isRed = c.getRed() > 90 && c.getRed() > 2 * c.getGreen() + 30;
                const auto isGrey = c.getGreen() > 70 && std::abs (c.getRed() - c.getGreen()) < 30;
                if (red ? isRed : isGrey)
                {
                    found.push_back (x);
                    break;
                }
            }
        return found;
    };

    const juce::String names[] = {"Warm", "A medium preset name", "A name that only just fits in here",
                                  "A preset with a name as long as names may get",
                                  "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    for (const auto& name : names)
    {
        writePreset (name, 40.0f);
        // Differs from the 40 just saved, so the star is on for every name in the list.
        setRaw (processor, "mix", 30.0f);
        bar.tick();
        ASSERT_TRUE (bar.showStar) << name;

        for (const auto scale : {1, 2})
        {
            // Drawn at double size too, because rounding to pixels could let the star touch the
            // name at one scale only.
            juce::Image image (juce::Image::ARGB, bar.getWidth() * scale, bar.getHeight() * scale, true);
            {
                // The inner scope ends the graphics context before the pixels are read, so all
                // drawing has reached the image.
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale ((float)scale));
                bar.paintEntireComponent (g, false);
            }

            // The text room of the name box (32, 0, 232, 25): 24 pixels in from either side.
            const auto from = (32 + 24) * scale, to = (32 + 232 - 24) * scale;
            const auto text = columns (image, from, to, false);
            const auto star = columns (image, from, to, true);
            // Both lists must hold something before front() and back() are used on them; a name or
            // star that was not drawn at all also fails here.
            ASSERT_FALSE (text.empty()) << name;
            ASSERT_FALSE (star.empty()) << name;
            EXPECT_GT (star.front(), text.back()) << name << " at " << scale << "x";
        }
    }
}

//==============================================================================
TEST_F (PresetBarTest, AFileThatCannotBeReadIsNotCalledMissing)
{
    writePreset ("Good", 20.0f);
    // This one is well-formed XML with the wrong root element, the next is not XML at all. Both
    // exist on disk, so the bar must not call them missing.
    ASSERT_TRUE (bar.store.fileFor ("Broken").replaceWithText ("<Other/>"));
    ASSERT_TRUE (bar.store.fileFor ("Garbled").replaceWithText ("\x01\x02 not XML"));

    for (auto* name : {"Broken", "Garbled"})
    {
        bar.choosePreset (name);
        EXPECT_EQ (bar.shownText, "PRESET UNREADABLE") << name;
        // A failed load leaves the preset loaded before it as the current one.
        EXPECT_EQ (state.presetName, "Good");
    }

    bar.choosePreset ("Gone");
    EXPECT_EQ (bar.shownText, "PRESET NOT FOUND");
}

TEST_F (PresetBarTest, ArrowsStepPastPresetsThatDoNotLoad)
{
    writePreset ("A", 20.0f);
    writePreset ("C", 40.0f);
    // B stands between A and C in the list, so a step from A to C in either direction has to pass
    // it.
    ASSERT_TRUE (bar.store.fileFor ("B").replaceWithText ("not a preset"));
    ASSERT_TRUE (bar.store.loadPreset ("A"));

    // The arrows go on to the next preset that loads, and say what they passed over.
    clickAt (rightArrow, rightArrow);
    EXPECT_EQ (state.presetName, "C");
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 40.0f);
    EXPECT_EQ (bar.shownText, "PRESET UNREADABLE");
    // The message about B covers the new name for a while; C is already loaded and appears when
    // the flash ends.
    endFlash();
    EXPECT_EQ (bar.shownText, "C");

    clickAt (rightArrow, rightArrow);
    EXPECT_TRUE (state.presetName.isEmpty());
    EXPECT_EQ (bar.shownText, "DEFAULT");

    clickAt (leftArrow, leftArrow);
    EXPECT_EQ (state.presetName, "C");
    // Going left from C meets B again and ends at A, so files that do not load are passed over in
    // both directions.
    clickAt (leftArrow, leftArrow);
    EXPECT_EQ (state.presetName, "A");
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 20.0f);

    // From the keyboard too.
    bar.nextPart.onPress();
    // The key press takes the same path as the arrow and also passes over B.
    EXPECT_EQ (state.presetName, "C");
}

TEST_F (PresetBarTest, PresetsCopiedInUnderOddNamesAreListedAndLoad)
{
    writePreset ("Plain", 20.0f);
    const juce::String odd = "Kick: \"big\" #1?";
    ASSERT_TRUE (bar.store.fileFor ("Plain").copyFileTo (folder.getChildFile (odd + ".velnpreset")));
    // Back to the default settings, where Mix is 100, so the 20 read later must come from the
    // copied file.
    ASSERT_TRUE (bar.store.loadPreset ({}));

    const auto names = bar.store.listNames();
    ASSERT_EQ (names, juce::StringArray (odd, juce::String ("Plain")));
    // The first preset entry is number 100, and the odd name sorts before "Plain". It must be
    // looked up exactly as listed, since a tidied name would point to a different file.
    bar.menuItemChosen (PresetBar::firstPresetItem, names);
    EXPECT_EQ (bar.shownText, odd);
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 20.0f);
    EXPECT_TRUE (describe (bar.createMenu (names)).contains ("100 " + odd + " [x]"));
}

TEST_F (PresetBarTest, AFolderThatCannotBeWrittenIsReportedOncePerRun)
{
    temp.write ("plain.txt", "a file where a folder should be");
    // The parent of this path is a plain file, so the folder cannot be created there.
    const auto blocked = temp.root.getChildFile ("plain.txt/Presets");

    juce::Component window;
    window.setBounds (0, 0, 900, 490);
    PresetBar first{processor.presetState, blocked.getFullPathName()};
    first.tick(); // not in a window yet: nowhere to say it
    EXPECT_EQ (first.dialog, nullptr);

    window.addAndMakeVisible (first);
    // Now there is a parent to show it in. The earlier tick without one must not have used up the
    // report.
    first.tick();
    ASSERT_NE (first.dialog, nullptr);
    EXPECT_EQ (first.dialog->question.message,
               "Presets cannot be written to " + blocked.getFullPathName() +
                   ", so saving fails and the factory presets may be missing.");
    EXPECT_EQ (first.dialog->confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (first.dialog->cancelButton.isVisible());
    first.dialog->accept();
    first.tick();
    EXPECT_EQ (first.dialog, nullptr);

    // A second window on the same folder does not say it again.
    PresetBar second{processor.presetState, blocked.getFullPathName()};
    window.addAndMakeVisible (second);
    // This is a separate bar object, so the fact that the folder was already reported has to be
    // remembered outside the bar.
    second.tick();
    EXPECT_EQ (second.dialog, nullptr);

    // A folder that can be written says nothing.
    EXPECT_EQ (bar.dialog, nullptr);
}
