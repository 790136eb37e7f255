/*
 * Turns clicks, key presses and menu choices into calls on the PresetStore and shows what came of
 * them. The mouse reaches step(), showMenu() and save() through the zones, the keyboard and screen
 * readers reach the same methods through the onPress of the child parts. tick() gathers the preset
 * name, the modified state and a running flash into shownText and showStar, which painting then
 * reads. Dialogs go through open(), which makes the bar their owner; their answers arrive later,
 * so those that use the bar hold it by SafePointer and check it first.
 */
#include "PresetBar.h"

#include "ColourShades.h"
#include "Drawing.h"
#include "Palette.h"
#include "PresetBarZones.h"
#include "PresetNameText.h"
#include "VelnFonts.h"

#include <algorithm>

using juce::uint8;

namespace
{
const char* const defaultText = "DEFAULT";

juce::Path triangle (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.addTriangle (a, b, c);
    return p;
}

/** The well colour of the name box under the mouse: each channel keeps 1/1.1 of its distance
    to white, truncated. */
juce::Colour hoveredWell()
{
    // A channel of 20 is 235 away from white; 235 / 1.1 is 213.6, so it becomes 41. A channel of
    // 255 stays 255, so nothing can overflow.
    auto channel = [] (uint8 v) { return (uint8)(int)(255.0 - (255.0 - (double)v) / 1.1); };
    const auto c = Palette::well;
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

PresetBar::PresetBar (PresetState& state, const juce::String& folderPath)
    : presetState (state)
    , store (state, folderPath)
{
    setTooltip ("Presets: the arrows step through your presets, the name opens the list, SAVE stores the "
                "current settings. A star means the settings changed since.");
    setTitle ("Presets");
    setFocusContainerType (FocusContainerType::focusContainer); // screen readers list the parts inside

    // Capturing a bare this is enough here, because the parts are members of the bar and cannot
    // outlive it.
    previousPart.onPress = [this] { step (-1); };
    namePart.onPress = [this] { showMenu(); };
    nextPart.onPress = [this] { step (+1); };
    savePart.onPress = [this] { save(); };
    // Uses the star as tick() last stored it, so what is spoken agrees with what is drawn.
    namePart.valueText = [this]
    {
        const auto name = presetState.getPresetName();
        return (name.isEmpty() ? juce::String ("Default settings") : name) + (showStar ? ", modified" : "");
    };

    // Counting starts at 1, since JUCE takes an explicit focus order of 0 to mean that none was
    // set.
    int order = 0;
    for (auto* part : {&previousPart, &namePart, &nextPart, &savePart})
    {
        part->setExplicitFocusOrder (++order);
        addAndMakeVisible (part);
    }
}

PresetBar::~PresetBar() = default;

//==============================================================================
void PresetBar::tick()
{
    checkFolderOnce();

    const auto modified = store.isModified();
    const auto name = presetState.getPresetName();
    auto text = name.isEmpty() ? juce::String (defaultText) : name;

    if (flashText.isNotEmpty())
    {
        // The unsigned difference stays right when the counter wraps: from 0xffffff00 to
        // 0x00000100 it is 512, and the flash goes on.
        if (juce::Time::getMillisecondCounter() - flashTime >= flashMilliseconds)
            flashText.clear();
        else
            text = flashText;
    }

    // Compared with the star as it would be drawn, so a flash over a modified preset does not
    // repaint on every tick.
    const auto star = modified && flashText.isEmpty();
    if (text != shownText || star != showStar)
    {
        shownText = text;
        showStar = star;
        repaint();
    }
}

void PresetBar::flash (const juce::String& text)
{
    flashText = text;
    flashTime = juce::Time::getMillisecondCounter();
    // Forces tick() to see a change. Without it, flashing a text equal to the one on show, such as
    // for a preset named "SAVED", would not repaint in the flash colour.
    shownText.clear();
    tick();
}

//==============================================================================
juce::String PresetBar::failureText (PresetStore::LoadResult result)
{
    // Meant for results other than loaded: everything but unreadable is reported as not found.
    return result == PresetStore::LoadResult::unreadable ? "PRESET UNREADABLE" : "PRESET NOT FOUND";
}

void PresetBar::choosePreset (const juce::String& name)
{
    const auto result = store.load (name);
    // Ticking at once shows the new name without waiting for the display timer; flash() ticks by
    // itself.
    if (result == PresetStore::LoadResult::loaded)
        tick();
    else
        flash (failureText (result));
}

void PresetBar::step (int direction)
{
    juce::String passedOver;
    // Goes through the candidates in the order the store gives and stops at the first that loads.
    // If none does, the flash below is the only outcome, and with no candidates at all the bar is
    // just brought up to date.
    for (const auto& name : store.stepOrder (direction))
    {
        const auto result = store.load (name);
        if (result == PresetStore::LoadResult::loaded)
            break;

        // Only the first failure is kept. If the first preset is unreadable, the second not found
        // and the third loads, the third becomes current while "PRESET UNREADABLE" flashes, and
        // its name appears when the flash ends.
        if (passedOver.isEmpty())
            passedOver = failureText (result);
    }

    if (passedOver.isNotEmpty())
        flash (passedOver);
    else
        tick();
}

void PresetBar::checkFolderOnce()
{
    // The message needs the editor to show over; until the bar is in one, it waits.
    if (folderChecked || getParentComponent() == nullptr)
        return;

    // Set before the test, so each bar asks the store once, whatever the answer. tick() calls this
    // method every time and must stay cheap.
    folderChecked = true;
    if (store.canWriteFolder())
        return;

    // Every window of the process shares the folder: one message for all of them.
    static juce::StringArray foldersReported;
    const auto path = store.folder.getFullPathName();
    if (foldersReported.contains (path))
        return;
    // Noted before the dialog opens, so the next bar on the same folder stays quiet even while
    // this message is still up.
    foldersReported.add (path);

    // With no accept callback the dialog hides its CANCEL button, and OK merely closes it.
    open (std::make_unique<PresetDialog> (
        PresetDialog::Question{"Presets",
                               "Presets cannot be written to " + path +
                                   ", so saving fails and the factory presets may be missing.",
                               "OK",
                               {},
                               false},
        nullptr, nullptr));
}

// Every way of saving ends here: save() directly, the name and replace questions through their
// accept callbacks. It asks nothing itself, so a clash with another preset's name must be settled
// by the caller.
void PresetBar::storePreset (const juce::String& name)
{
    if (store.writePreset (name))
    {
        flash ("SAVED");
        return;
    }

    open (std::make_unique<PresetDialog> (
        PresetDialog::Question{"Save preset",
                               "The preset could not be saved in " + store.folder.getFullPathName() + ".",
                               "OK",
                               {},
                               false},
        nullptr, nullptr));
}

void PresetBar::save()
{
    const auto name = presetState.getPresetName();

    // A current name with no file behind it goes to askName(), which offers that same name as the
    // initial text.
    if (name.isNotEmpty() && store.exists (name))
        storePreset (name);
    else
        askName();
}

void PresetBar::askName()
{
    const auto current = presetState.getPresetName();
    PresetDialog::Question question{"Save preset", "Name of the new preset:", "Save",
                                    current.isNotEmpty() ? current : juce::String ("My preset"), true};

    // The dialog closes itself before it calls this, so opening the replace question from here
    // does not destroy a dialog whose handler is still running.
    auto accept = [bar = SafePointer<PresetBar> (this)] (const juce::String& text)
    {
        if (bar == nullptr)
            return;

        // The dialog hands over the text as typed, only trimmed; validate merely tests it. The
        // legal form is therefore worked out again here, and both the test for an existing preset
        // and the saving use it.
        const auto name = PresetStore::legalName (text);
        // Only another preset's name needs the question. With "Warm" current, typing "Warm" saves
        // straight away, while typing the name of an existing "Pad" asks first.
        if (bar->store.exists (name) && name != bar->presetState.getPresetName())
            bar->confirmReplace (name);
        else
            bar->storePreset (name);
    };

    // An empty result lets the dialog accept; a text is shown as the error and keeps it open. It
    // captures nothing, so it does not depend on the bar.
    auto validate = [] (const juce::String& text)
    {
        return PresetStore::legalName (text).isEmpty() ? juce::String ("Type a name for the preset.")
                                                       : juce::String();
    };

    open (std::make_unique<PresetDialog> (std::move (question), std::move (accept), std::move (validate)));
}

void PresetBar::confirmReplace (const juce::String& name)
{
    PresetDialog::Question question{"Replace preset",
                                    "A preset named " + name.quoted() +
                                        " already exists. Replace it with the current settings?",
                                    "Replace",
                                    {},
                                    false};

    // The name is captured by value, because the answer comes long after the caller's string may
    // be gone.
    auto accept = [bar = SafePointer<PresetBar> (this), name] (const juce::String&)
    {
        if (bar != nullptr)
            bar->storePreset (name);
    };

    open (std::make_unique<PresetDialog> (std::move (question), std::move (accept), nullptr));
}

void PresetBar::confirmDelete()
{
    // Taken once, when the question is asked, so the preset deleted is the one the dialog names
    // even if the current one changes in the meantime.
    const auto name = presetState.getPresetName();
    PresetDialog::Question question{"Delete preset",
                                    "Delete the preset " + name.quoted() +
                                        "? The current settings stay as they are.",
                                    "Delete",
                                    {},
                                    false};

    auto accept = [bar = SafePointer<PresetBar> (this), name] (const juce::String&)
    {
        if (bar != nullptr)
            bar->flash (bar->store.deletePreset (name) ? "DELETED" : "COULD NOT DELETE");
    };

    open (std::make_unique<PresetDialog> (std::move (question), std::move (accept), nullptr));
}

//==============================================================================
juce::PopupMenu PresetBar::createMenu (const juce::StringArray& names) const
{
    const auto current = presetState.getPresetName();
    const auto hasName = current.isNotEmpty();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    menu.addSectionHeader ("PRESETS");
    menu.addItem (defaultSettingsItem, "Default settings", true, !hasName);
    // The ids run on from firstPresetItem, so names[2] gets 102 and menuItemChosen() turns 102
    // back into index 2. The fixed items must stay below 100.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstPresetItem + i, names[i], true, names[i] == current);

    menu.addSeparator();
    menu.addItem (saveItem, hasName ? "Save " + current.quoted() : juce::String ("Save..."));
    menu.addItem (saveAsItem, "Save as...");
    // Disabled when no preset is current or its file does not exist, so confirmDelete() is not
    // offered with an empty name.
    menu.addItem (deleteItem, hasName ? "Delete " + current.quoted() + "..." : juce::String ("Delete..."),
                  hasName && store.exists (current));
    menu.addSeparator();
    menu.addItem (openFolderItem, "Open the presets folder");
    return menu;
}

void PresetBar::showMenu()
{
    // The callback keeps its own copy of this list. The id chosen is an index into it, so listing
    // the folder afresh afterwards could pick a different preset if files had come or gone while
    // the menu was open.
    const auto names = store.listNames();
    menuOpen = true;
    repaint();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withStandardItemHeight (24);

    createMenu (names).showMenuAsync (options,
                                      [bar = SafePointer<PresetBar> (this), names] (int result)
                                      {
                                          if (bar == nullptr)
                                              return;

                                          // Reset before the choice is acted on, and for a
                                          // dismissed menu too, or the name box would stay lit.
                                          bar->menuOpen = false;
                                          bar->repaint();
                                          bar->menuItemChosen (result, names);
                                      });
}

void PresetBar::menuItemChosen (int itemId, const juce::StringArray& names)
{
    if (itemId >= firstPresetItem)
    {
        // An id past the end of the list is ignored.
        if (itemId - firstPresetItem < names.size())
            choosePreset (names[itemId - firstPresetItem]);
        return;
    }

    switch (itemId)
    {
        case defaultSettingsItem:
            choosePreset ({});
            break;
        case saveItem:
            save();
            break;
        case saveAsItem:
            askName();
            break;
        case deleteItem:
            confirmDelete();
            break;
        case openFolderItem:
            store.openFolder();
            break;
        default:
            break;
    }
}

//==============================================================================
void PresetBar::open (std::unique_ptr<PresetDialog> newDialog)
{
    // Without a parent there is nothing to cover, so the new dialog is simply destroyed and
    // nothing is asked.
    auto* parent = getParentComponent();
    if (parent == nullptr || newDialog == nullptr)
        return;

    // Replacing deletes a dialog that is still open, without its onClose. So this must not be
    // reached from inside that dialog's own handlers; PresetDialog::accept() sees to that by
    // closing before it calls back.
    dialog = std::move (newDialog);
    auto* shown = dialog.get();

    // Whatever had the keyboard focus (a part of the bar, from the keyboard) gets it back.
    SafePointer<juce::Component> focusBefore (getCurrentlyFocusedComponent());
    // A focus held outside the parent is not remembered, so closing the dialog does not pull the
    // focus into another window.
    if (focusBefore != nullptr && !parent->isParentOf (focusBefore))
        focusBefore = nullptr;

    // Closing is triggered from inside the dialog's own handlers, so it is only hidden here and
    // deleted once those have returned. The bar keeps owning it meanwhile: a bar destroyed before
    // then takes it along instead of leaving it to a message that may outlive the class library.
    shown->onClose = [bar = SafePointer<PresetBar> (this), shown, focusBefore]
    {
        // The pointer is only compared here, not followed. A second call for the same dialog, or
        // one for a dialog since replaced, finds a different owner entry and does nothing.
        if (bar == nullptr || bar->dialog.get() != shown)
            return;

        // Leaves bar->dialog empty straight away, which lets the accept callback that follows open
        // the next dialog while this one waits for deletion.
        auto closing = std::move (bar->dialog);
        closing->setVisible (false);
        if (auto* owner = closing->getParentComponent())
            owner->removeChildComponent (closing.get());
        bar->closingDialogs.push_back (std::move (closing));

        if (focusBefore != nullptr && focusBefore->isShowing())
            focusBefore->grabKeyboardFocus();

        juce::MessageManager::callAsync (
            [bar, shown]
            {
                if (bar == nullptr)
                    return;

                auto& closed = bar->closingDialogs;
                // Searched by address, since several closed dialogs may be waiting at once. The
                // address cannot have been reused, because the dialog lives until it is erased
                // here.
                closed.erase (std::remove_if (closed.begin(), closed.end(),
                                              [shown] (const auto& d) { return d.get() == shown; }),
                              closed.end());
            });
    };

    shown->setBounds (0, 0, parent->getWidth(), parent->getHeight());
    parent->addAndMakeVisible (shown);
    // Brought forward without taking the focus, which is placed just below on the field or on the
    // dialog itself.
    shown->toFront (false);

    // Only a component on the screen can take the keyboard focus (an editor not yet in a window
    // cannot).
    auto& focusTarget = shown->question.withTextField ? static_cast<juce::Component&> (shown->field)
                                                      : static_cast<juce::Component&> (*shown);
    if (focusTarget.isShowing())
        focusTarget.grabKeyboardFocus();

    // The suggested name is selected whole, so the first key typed replaces it.
    if (shown->question.withTextField)
        shown->field.selectAll();
}

//==============================================================================
void PresetBar::resized()
{
    // Hit testing and painting build the same zones from the current size, so the parts, the
    // clicks and the drawing agree without any stored layout.
    const PresetBarZones zones (getWidth(), getHeight());
    previousPart.setBounds (zones.left);
    namePart.setBounds (zones.name);
    nextPart.setBounds (zones.right);
    savePart.setBounds (zones.save);
}

std::unique_ptr<juce::AccessibilityHandler> PresetBar::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

int PresetBar::zoneAt (juce::Point<int> position) const
{
    return PresetBarZones (getWidth(), getHeight()).zoneAt (position);
}

void PresetBar::mouseMove (const juce::MouseEvent& event)
{
    const auto zone = zoneAt (event.getPosition());
    // Repaints only when the mouse crosses into another zone; the gaps between zones count as 0.
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void PresetBar::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != 0)
    {
        hoverZone = 0;
        repaint();
    }
}

void PresetBar::mouseDown (const juce::MouseEvent& event)
{
    pressZone = zoneAt (event.getPosition());
    repaint();

    // The menu opens on the press rather than the release. Clearing pressZone first means the
    // release that follows does not count as a click.
    if (pressZone == PresetBarZones::nameBox)
    {
        pressZone = 0;
        showMenu();
    }
}

void PresetBar::mouseUp (const juce::MouseEvent& event)
{
    const auto zone = zoneAt (event.getPosition());
    // A click needs press and release in the same zone: pressing the left arrow and letting go
    // over SAVE does nothing. The test against 0 rules out a press and release that both fall in
    // gaps.
    const auto clicked = zone != 0 && zone == pressZone;
    pressZone = 0;
    repaint();

    if (!clicked)
        return;

    if (zone == PresetBarZones::leftArrow)
        step (-1);
    else if (zone == PresetBarZones::rightArrow)
        step (+1);
    else if (zone == PresetBarZones::saveButton)
        save();
}

//==============================================================================
void PresetBar::paint (juce::Graphics& g)
{
    paintRaisedButton (g, PresetBarZones::leftArrow);
    paintRaisedButton (g, PresetBarZones::rightArrow);
    paintRaisedButton (g, PresetBarZones::saveButton);
    paintNameBox (g);

    // The parts draw nothing themselves, so the bar marks the focused one, last, on top of
    // everything else.
    for (auto* part : {&previousPart, &namePart, &nextPart, &savePart})
        if (part->hasKeyboardFocus (false))
            drawFocusMark (g, part->getBounds().toFloat().reduced (0.5f), part == &namePart ? 3.0f : 4.0f);
}

void PresetBar::paintRaisedButton (juce::Graphics& g, int zone)
{
    const auto hovered = hoverZone == zone;
    const auto pressed = pressZone == zone;
    auto r = PresetBarZones (getWidth(), getHeight()).bounds (zone).toFloat().reduced (1.0f);

    // The shadow is drawn before the face is moved. It reaches 1.5 pixels below a raised face but
    // only half a pixel below a pressed one, which makes the button look pushed in.
    g.setColour (Palette::black.withAlpha ((uint8)128));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 4.0f);

    if (pressed)
        r = r.translated (0.0f, 1.0f);

    const auto faceTop = hovered ? towardWhite (Palette::raised, 0.9090909) : Palette::raised;
    g.setGradientFill (juce::ColourGradient (faceTop, 0.0f, r.getY(), juce::Colour (0xff26282d), 0.0f,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (Palette::white.withAlpha ((uint8)18));
    g.fillRect (r.getX() + 4.0f, r.getY() + 1.0f, r.getWidth() - 8.0f, 1.0f);

    g.setColour (Palette::black.withAlpha ((uint8)166));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    g.setColour (Palette::label.withAlpha (hovered ? 0.95f : 0.75f));

    if (zone == PresetBarZones::saveButton)
    {
        g.setFont (spacedDisplayFont (11.5f, 0.08f));
        g.drawText ("SAVE", r.translated (0.0f, pressed ? 1.0f : 0.0f), juce::Justification::centred, false);
        return;
    }

    // Mirrors one arrow shape about the centre: with -1 the tip lies 4 pixels to the left and the
    // base 3 to the right, with 1 the other way round.
    const auto u = zone == PresetBarZones::leftArrow ? -1.0f : 1.0f;
    const auto c = r.getCentre();
    g.fillPath (triangle ({c.x + 4.0f * u, c.y}, {c.x - 3.0f * u, c.y - 5.0f}, {c.x - 3.0f * u, c.y + 5.0f}));
}

void PresetBar::paintNameBox (juce::Graphics& g)
{
    const auto hovered = hoverZone == PresetBarZones::nameBox;
    const auto n = PresetBarZones (getWidth(), getHeight()).name.toFloat();

    g.setColour (juce::Colour (0xff0c0d0f));
    g.fillRoundedRectangle (n, 3.0f);
    g.setColour (hovered ? hoveredWell() : Palette::well);
    g.fillRoundedRectangle (n.getX() + 2.0f, n.getY() + 2.0f, n.getWidth() - 4.0f, n.getHeight() - 4.0f,
                            2.0f);

    // An open menu outranks hovering, so the stronger outline stays while the mouse is away from
    // the box.
    if (menuOpen || hovered)
    {
        g.setColour (Palette::accent.withAlpha (menuOpen ? 0.7f : 0.35f));
        g.drawRoundedRectangle (n.getX() + 1.5f, n.getY() + 1.5f, n.getWidth() - 3.0f, n.getHeight() - 3.0f,
                                2.5f, 1.0f);
    }

    const auto font = monoFont (11.5f);
    // Keeps 24 pixels free on both sides, so the text stays centred and clear of the menu arrow,
    // which spans 8 to 16 pixels from the right edge. A box 200 wide leaves 152 for the text; one
    // 30 wide leaves 0 instead of -18.
    const auto room = juce::Rectangle<float> (n.getX() + 24.0f, n.getY(),
                                              juce::jmax (0.0f, n.getWidth() - 48.0f), n.getHeight());
    const PresetNameText text (font, shownText, room, showStar);
    g.setFont (font);
    // flashText only decides the colour. The words come from shownText, into which tick() has
    // already put the flash.
    g.setColour (flashText.isNotEmpty() ? Palette::accent : Palette::text);
    g.drawText (shownText, text.nameArea, juce::Justification::centred, true);

    if (showStar)
    {
        g.setColour (Palette::accent);
        g.drawText ("*", juce::Rectangle<float> (text.starX, n.getY(), 10.0f, n.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    const auto mx = n.getX() + n.getWidth() - 12.0f;
    // The triangle runs from 4 pixels above this line down to it, so the shift of 2 centres it on
    // the height of the box.
    const auto ky = n.getY() + n.getHeight() / 2.0f + 2.0f;
    g.setColour (menuOpen ? Palette::accent : towardWhite (Palette::rim, 0.6666667));
    g.fillPath (triangle ({mx - 4.0f, ky - 4.0f}, {mx + 4.0f, ky - 4.0f}, {mx, ky}));
}
