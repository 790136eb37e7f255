#pragma once

#include "CachedLayer.h"
#include "PassTrail.h"
#include "VelnScreen.h"

#include <array>
#include <cstdint>

/** The pass display: the listener's head seen from above with distance rings, a fading
    trail for each pass, a status strip, and a short-lived value pop-up while a knob turns.

    The owner copies the engine's passes into `passes` on every tick, calls updateTrails,
    sets the status fields and repaints when something changed. Screen readers see it as a
    picture described in words. */
class Display : public VelnScreen
{
public:
    Display();
    ~Display() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What screen readers hear of the picture: the passes in flight and where the tempo
        comes from. */
    juce::String describe() const;
    void paintBackdrop (juce::Graphics&) override;
    void paintPasses (juce::Graphics&) override;

    /** Opens the value pop-up with a knob's caption, value text and position (0..1). */
    void showValue (const juce::String& title, const juce::String& valueText, float normalised);

    /** Advances every trail from `passes`; true when any of them changed. */
    bool updateTrails();

    /** Screen radius of a distance in metres: a square-root scale that puts 1.1 m and
        anything beyond on the outer edge. */
    float distanceToRadius (float metres) const;

    /** Screen position of a point given in metres around the head. */
    juce::Point<float> toScreen (juce::Point<float> metres) const;

    /** Milliseconds the pop-up stays fully visible, and when it has faded out. */
    static constexpr juce::uint32 popupHoldMs = 1200, popupGoneMs = 1500;

    CachedLayer backdrop;
    bool active = false;
    bool hostSync = false; // the tempo comes from the host rather than the engine's own clock
    juce::String tempoText;
    juce::String patternText;
    juce::String popupTitle;
    juce::String popupValue;
    float popupLevel = 0.0f;
    juce::uint32 popupTime = 0;
    std::array<DisplayPass, 8> passes{};
    std::array<PassTrail, 8> trails{};

private:
    // The screen inside the frame, and the head's centre on it.
    float screenWidth() const { return juce::jmax (0.0f, (float)getWidth() - 12.0f); }
    float screenHeight() const { return juce::jmax (0.0f, (float)getHeight() - 12.0f); }
    juce::Point<float> headCentre() const;

    void renderBackdrop (float scale);
    void paintStatusStrip (juce::Graphics&);
    void paintPopup (juce::Graphics&, juce::uint32 now);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};
