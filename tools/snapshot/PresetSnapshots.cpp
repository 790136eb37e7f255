// The preset bar in its states and the preset dialogs over an editor-sized window. Works on a
// temporary preset folder, never the user's own.

#include "PresetSnapshots.h"

#include "PresetBar.h"
#include "PresetBarZones.h"
#include "VelnLookAndFeel.h"
#include "VelnProcessor.h"

namespace
{
/** Something behind the dialog, so the dimming shows. */
struct FakeEditor : juce::Component
{
    // Draws with fixed coordinates that fit the 900 by 490 bounds set further down: the six discs
    // start at x = 40, 180 and so on to 740, so the last one ends at 830.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::panel);
        g.setColour (Palette::label);
        g.setFont (18.0f);
        g.drawText ("VELN TESSO", 24, 14, 240, 30, juce::Justification::centredLeft);
        g.setColour (Palette::raised);
        for (int i = 0; i < 6; ++i)
            g.fillEllipse (40.0f + 140.0f * (float)i, 340.0f, 90.0f, 90.0f);
    }
};

// Poses the bar by writing its state fields directly, so no mouse or menu is needed. Each picture
// starts from the state the one before it left behind, so the order of the steps matters and each
// pose is undone before an unrelated one.
void snapshotBar (Snapshotter& out, PresetBar& bar, VelnProcessor& processor)
{

    bar.tick();
    out.save ("bar-idle", bar);

    for (auto [zone, name] :
         {std::pair{1, "left"}, std::pair{2, "name"}, std::pair{3, "right"}, std::pair{4, "save"}})
    {
        bar.hoverZone = zone;
        bar.repaint();
        out.save (juce::String ("bar-hover-") + name, bar);
    }

    bar.pressZone = PresetBarZones::saveButton;
    bar.hoverZone = PresetBarZones::saveButton;
    out.save ("bar-pressed-save", bar);
    bar.pressZone = PresetBarZones::leftArrow;
    bar.hoverZone = PresetBarZones::leftArrow;
    out.save ("bar-pressed-left", bar);
    // Both zones go back to 0, or the menu picture would still show the left arrow hovered and
    // pressed.
    bar.pressZone = 0;
    bar.hoverZone = 0;

    bar.menuOpen = true;
    out.save ("bar-menu-open", bar);
    bar.menuOpen = false;

    // The star stands for a change since the last save, so the preset is written first, then a
    // parameter is moved, and tick() runs before the picture is taken.
    bar.store.writePreset ("Warm pad");
    setPlain (processor.parameters, "mix", 40.0f);
    bar.tick();
    out.save ("bar-star", bar);

    bar.flash ("SAVED");
    out.save ("bar-flash", bar);
    bar.flash ("PRESET NOT FOUND");
    out.save ("bar-flash-long", bar);

    // The long message from the flash above would otherwise still be up when the long name is
    // drawn.
    bar.flashText.clear();
    bar.store.writePreset ("A preset with a name as long as names may get");
    // Has to differ from the 40 that was just saved with the preset; setting 40 again would change
    // nothing.
    setPlain (processor.parameters, "mix", 30.0f);
    bar.tick();
    out.save ("bar-star-long-name", bar);
}

// Saves the editor rather than the bar, because a dialog covers the whole editor and dims it.
// Expects the bar to be a child of that editor already.
void snapshotDialogs (Snapshotter& out, PresetBar& bar, juce::Component& editor)
{
    bar.askName();
    out.save ("dialog-name", editor);

    bar.dialog->field.setText ("My preset", false);
    bar.dialog->field.selectAll();
    out.save ("dialog-name-short", editor);

    // Accepting an empty name is refused, which leaves the dialog open with its error showing.
    bar.dialog->field.setText ({}, false);
    bar.dialog->accept();
    out.save ("dialog-name-error", editor);

    bar.confirmReplace ("Warm pad");
    out.save ("dialog-replace", editor);

    // Builds the message by hand, so no save has to fail. Its text holds the full path of the
    // temporary folder, so the picture can differ from one machine to another.
    bar.open (std::make_unique<PresetDialog> (
        PresetDialog::Question{"Save preset",
                               "The preset could not be saved in " + bar.store.folder.getFullPathName() + ".",
                               "OK",
                               {},
                               false},
        nullptr, nullptr));
    out.save ("dialog-message", editor);
}
} // namespace

void snapshotPresets (Snapshotter& out)
{
    // This only picks an unused name and creates nothing on disk.
    const auto presets = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("veln-presets", "", false);

    {
        VelnLookAndFeel lnf;
        VelnProcessor processor;

        // The bar sits in an editor that carries the look and feel, as the faceplate does.
        FakeEditor editor;
        editor.setLookAndFeel (&lnf);
        editor.setBounds (0, 0, 900, 490);

        PresetBar bar (processor.presetState, presets.getFullPathName());
        editor.addAndMakeVisible (bar);
        bar.setBounds (300, 16, 360, 25);

        snapshotBar (out, bar, processor);
        snapshotDialogs (out, bar, editor);

        // The dialog goes first, while the bar and the editor it was shown over are both still
        // whole.
        bar.dialog.reset();
        editor.removeAllChildren();
        editor.setLookAndFeel (nullptr);
    }

    // Runs after the block has closed, when the bar that writes into the folder is gone.
    presets.deleteRecursively();
}
