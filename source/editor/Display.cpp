/*
 * Paints the pass picture in layers: a cached backdrop with frame, rings and head, then the
 * trails, the status strip and the value pop-up, which are drawn anew on each paint. Rings, head
 * and trails share one distance scale through distanceToRadius, so a pass at 30 cm lies on the 30
 * cm ring. updateTrails only advances the trails and reports a change; it does not repaint.
 * showValue records a start time and repaints once, and the fade is worked out from the clock
 * during painting, so it shows only as further repaints arrive.
 */
#include "Display.h"

#include "ColourShades.h"
#include "Drawing.h"
#include "Palette.h"
#include "VelnFonts.h"

namespace
{
// Half of the 12 pixels that screenWidth and screenHeight take off for the frame; the two must
// change together.
constexpr float frameInset = 6.0f;
// Taken off the bottom of the screen before the head and rings are centred and scaled, so the
// picture keeps clear of the status text.
constexpr float stripHeight = 17.0f;
constexpr float outerDistance = 1.1f; // metres shown at the edge of the scale
// Radius of the drawn head in metres, put through the same scale as the rings.
constexpr float headDistance = 0.0875f;
} // namespace

Display::Display()
{
    // Clicks pass through to whatever lies behind the display.
    setInterceptsMouseClicks (false, false);
    setTitle ("Pass display");
}

Display::~Display() = default;

// Builds the sentence from the fields as they stand when asked, for example "2 passes in flight;
// own tempo, 120.0 BPM." The number is the second word of tempoText; if the text has no space, bpm
// is empty and the tempo clause ends without a figure.
juce::String Display::describe() const
{
    int inFlight = 0;
    for (const auto& pass : passes)
        inFlight += pass.isVisible() ? 1 : 0;

    const auto passText = inFlight == 0   ? juce::String ("No passes in flight")
                          : inFlight == 1 ? juce::String ("1 pass in flight")
                                          : juce::String (inFlight) + " passes in flight";
    const auto tempoSource = hostSync ? "tempo from the host" : "own tempo";
    // The readout's number, without its prefix and unit.
    const auto bpm =
        tempoText.fromFirstOccurrenceOf (" ", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
    return passText + "; " + tempoSource + (bpm.isNotEmpty() ? ", " + bpm + " BPM." : juce::String ("."));
}

std::unique_ptr<juce::AccessibilityHandler> Display::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (Display& d)
            : juce::AccessibilityHandler (d, juce::AccessibilityRole::image)
            , display (d)
        {
        }

        juce::String getDescription() const override { return display.describe(); }

        Display& display;
    };
    return std::make_unique<Handler> (*this);
}

void Display::resized()
{
    // Frees the old pixels at once; the next paint finds no valid image and renders a new one.
    backdrop.drop();
}

juce::Point<float> Display::headCentre() const
{
    // Centred in the area above the status strip, then 4 pixels lower than the frame alone would
    // put it. A display of 412 × 329 has a screen of 400 × 317 and its head at (206, 160).
    return {screenWidth() / 2.0f + frameInset, (screenHeight() - stripHeight) / 2.0f + 10.0f};
}

float Display::distanceToRadius (float metres) const
{
    // The tighter direction decides, so the outermost distance fits both ways. On a 400 × 317
    // screen the candidates are 176 and 140, and 140 is used.
    const auto fullScale =
        juce::jmin (screenWidth() / 2.0f - 24.0f, (screenHeight() - stripHeight) / 2.0f - 10.0f);
    // The square root gives near distances more room: 0.275 m is a quarter of 1.1 m but lands at
    // half the full radius, 70 of 140 pixels. Clamping first keeps the root's argument within 0 to
    // 1.
    return std::sqrt (juce::jlimit (0.0f, outerDistance, metres) / outerDistance) * fullScale;
}

juce::Point<float> Display::toScreen (juce::Point<float> metres) const
{
    const auto centre = headCentre();
    const auto distance = std::sqrt (metres.x * metres.x + metres.y * metres.y);
    // A point at the centre has no direction, and the division below would be by almost zero.
    if (distance < 0.0001f)
        return centre;

    // Front (positive y) is up on the screen.
    const auto k = distanceToRadius (distance) / distance;
    // Scaling x and y by the same k keeps the direction while the length follows the curved scale.
    // With the head at (206, 160) and a full radius of 140, the point (0, 0.275) appears at (206,
    // 90).
    return {centre.x + metres.x * k, centre.y - metres.y * k};
}

void Display::showValue (const juce::String& title, const juce::String& valueText, float normalised)
{
    // A call while the pop-up is open replaces its contents and restarts the hold, so it stays up
    // as long as the knob keeps turning.
    popupTitle = title;
    popupValue = valueText;
    popupLevel = normalised;
    popupTime = juce::Time::getMillisecondCounter();
    repaint();
}

bool Display::updateTrails()
{
    bool changed = false;
    // update must stand to the left of ||. The other way round, the first changed trail would
    // short-circuit the test and the later trails would not advance.
    for (size_t i = 0; i < trails.size(); ++i)
        changed = trails[i].update (passes[i]) || changed;
    return changed;
}

//==============================================================================
void Display::paint (juce::Graphics& g)
{
    // Asked of the context on each paint, because the pixel scale can change without a resize, as
    // when the window moves to another monitor.
    const auto scale = physicalScaleOf (g);
    if (!backdrop.isValidFor (getWidth(), getHeight(), scale))
        renderBackdrop (scale);
    backdrop.drawAt (g, 0.0f, 0.0f);

    juce::Graphics::ScopedSaveState saved (g);
    // Keeps trails and pop-up off the frame, which is already part of the backdrop.
    g.reduceClipRegion (juce::Rectangle<int> ((int)frameInset, (int)frameInset,
                                              juce::roundToInt (screenWidth()),
                                              juce::roundToInt (screenHeight())));
    paintPasses (g);
    paintStatusStrip (g);
    paintPopup (g, juce::Time::getMillisecondCounter());
}

void Display::renderBackdrop (float scale)
{
    backdrop.reset (getWidth(), getHeight(), scale);
    juce::Graphics g (backdrop.image);
    // Everything below can draw in logical coordinates while the image holds physical pixels.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto width = (float)getWidth();
    const auto height = (float)getHeight();
    const juce::Rectangle<float> screen (frameInset, frameInset, screenWidth(), screenHeight());

    g.setColour (juce::Colour (0xff0c0d0f));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 6.0f);
    g.setColour (Palette::black.withAlpha (0.7f));
    g.drawRoundedRectangle (0.5f, 0.5f, width - 1.0f, height - 1.0f, 6.0f, 1.0f);
    g.setColour (Palette::white.withAlpha (0.05f));
    g.drawLine (6.0f, height - 0.5f, width - 6.0f, height - 0.5f, 1.0f);

    g.setColour (Palette::well);
    g.fillRect (screen);

    paintBackdrop (g);

    // The sheen goes on after the rings and head so that it lies over them like a reflection on
    // glass.
    g.setGradientFill (juce::ColourGradient (
        Palette::white.withAlpha (0.05f), frameInset, frameInset, Palette::white.withAlpha (0.0f),
        frameInset + 0.45f * screen.getWidth(), frameInset + 0.6f * screen.getHeight(), false));
    g.fillRect (screen);
}

void Display::paintBackdrop (juce::Graphics& g)
{
    const auto w = screenWidth();
    const auto c = headCentre();

    g.setFont (monoFont (9.0f));

    // The 30 cm ring, the default distance, stands out.
    struct Ring
    {
        float metres;
        const char* label;
        bool emphasised;
    };
    for (const auto& ring : {Ring{0.15f, "15", false}, Ring{0.3f, "30", true}, Ring{0.5f, "50", false},
                             Ring{1.0f, "100 CM", false}})
    {
        const auto r = distanceToRadius (ring.metres);
        g.setColour (Palette::rim.withAlpha (ring.emphasised ? 0.9f : 0.55f));

        // A dotted circle: small squares at equal angles.
        const auto dots = juce::jmax (24, (int)(0.9f * r));
        // The count grows with the radius, so larger rings keep the same spacing of about 7
        // pixels: a radius of 73 gets 65 dots. Small rings have at least 24.
        for (int k = 0; k < dots; ++k)
        {
            const auto a = (float)k * juce::MathConstants<float>::twoPi / (float)dots;
            // Angle 0 is straight up and the angles run clockwise; 0.6 is half a dot, which
            // centres it on the circle.
            g.fillRect (c.x + std::sin (a) * r - 0.6f, c.y - std::cos (a) * r - 0.6f, 1.2f, 1.2f);
        }

        // 0.71 is about the sine and cosine of 45 degrees, so each label sits just outside its
        // ring at the upper right.
        g.drawText (ring.label,
                    juce::Rectangle<float> (c.x + 0.71f * r + 3.0f, c.y - 0.71f * r - 11.0f, 50.0f, 10.0f),
                    juce::Justification::centredLeft, false);
    }

    // The listener's head from above, nose to the front.
    const auto v = distanceToRadius (headDistance);
    g.setColour (Palette::text.withAlpha (0.9f));
    g.drawEllipse (c.x - v, c.y - v, 2.0f * v, 2.0f * v, 1.5f);
    juce::Path nose;
    // The base lies slightly inside the head's outline, at 0.98 of its radius, so no gap shows
    // between nose and head.
    nose.addTriangle (c.x - 0.22f * v, c.y - 0.98f * v, c.x + 0.22f * v, c.y - 0.98f * v, c.x,
                      c.y - 1.3f * v);
    g.fillPath (nose);
    for (auto side : {-1.0f, 1.0f})
        g.drawEllipse (
            juce::Rectangle<float> (0.3f * v, 0.52f * v).withCentre ({c.x + side * 1.08f * v, c.y}), 1.2f);

    g.setColour (towardWhite (Palette::rim, 0.7142857));
    g.setFont (spacedDisplayFont (10.0f, 0.16f));
    g.drawText ("FRONT", juce::Rectangle<float> (6.0f, 9.0f, w, 16.0f), juce::Justification::centred, false);
    g.drawText ("L", juce::Rectangle<float> (12.0f, c.y - 7.0f, 12.0f, 14.0f), juce::Justification::centred,
                false);
    // Ends 6 pixels inside the screen's right edge, mirroring the L, which starts 6 pixels inside
    // the left one.
    g.drawText ("R", juce::Rectangle<float> (w - 12.0f, c.y - 7.0f, 12.0f, 14.0f),
                juce::Justification::centred, false);
}

void Display::paintPasses (juce::Graphics& g)
{
    for (const auto& trail : trails)
    {
        const auto n = trail.count;
        if (n <= 0)
            continue;

        // From the oldest point to the newest; older segments are fainter and thinner.
        juce::Point<float> previous;
        // Index 0 is the newest point, so the loop counts down and the newest segment is painted
        // last, on top.
        for (int i = n - 1; i >= 0; --i)
        {
            const auto point = toScreen (trail.pointFromHead (i));
            if (i < n - 1)
            {
                // f rises to 1 at the newest point. In a trail of 10, the oldest segment (i = 8)
                // has f = 0.2, alpha 0.3 and width 1.4; the newest has alpha 0.9 and width 3.
                const auto f = 1.0f - (float)i / (float)n;
                g.setColour (Palette::text.withAlpha (0.15f + 0.75f * f));
                drawLine (g, previous, point, 1.0f + 2.0f * f);
            }
            previous = point;
        }

        // After the loop previous holds the newest point, so the dot marks where the pass is now.
        // A trail of one point draws the dot alone.
        const auto diameter = 4.0f + 4.0f * juce::jlimit (0.0f, 1.0f, trail.level);
        g.setColour (Palette::text);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (previous));
    }
}

void Display::paintStatusStrip (juce::Graphics& g)
{
    const auto w = screenWidth();
    const auto ys = screenHeight() + frameInset - stripHeight;

    g.setColour (Palette::rim.withAlpha (0.5f));
    g.fillRect (frameInset, ys, w, 1.0f);

    g.setFont (monoFont (10.5f));
    g.setColour (Palette::text.withAlpha (0.85f));
    g.drawText (tempoText, juce::Rectangle<float> (12.0f, ys, juce::jmax (0.0f, w - 12.0f), stripHeight),
                juce::Justification::centredLeft, false);

    // Leaves room for the active mark at the right end.
    g.setColour (towardWhite (Palette::rim, 0.625));
    g.drawText (patternText,
                juce::Rectangle<float> (12.0f, ys, juce::jmax (0.0f, w - 12.0f - (active ? 62.0f : 0.0f)),
                                        stripHeight),
                juce::Justification::centredRight, false);

    if (active)
    {
        g.setColour (Palette::accent);
        // The literal holds UTF-8 bytes outside ASCII, so it has to be wrapped in
        // CharPointer_UTF8.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f ACTIVE")),
                    juce::Rectangle<float> (12.0f, ys, juce::jmax (0.0f, w - 12.0f), stripHeight),
                    juce::Justification::centredRight, false);
    }
}

void Display::paintPopup (juce::Graphics& g, juce::uint32 now)
{
    // Unsigned subtraction still gives the true elapsed time when the millisecond counter wraps
    // past zero.
    const auto elapsed = now - popupTime;
    if (popupTitle.isEmpty() || elapsed >= popupGoneMs)
        return;

    // Opaque during the hold, then linear down to 0: after 1350 ms, halfway from 1200 to 1500,
    // fade is 0.5. Every colour below is multiplied by it so the whole box fades together.
    const auto fade = elapsed < popupHoldMs
                          ? 1.0f
                          : 1.0f - (float)(elapsed - popupHoldMs) / (float)(popupGoneMs - popupHoldMs);
    const auto w = screenWidth();
    const auto h = screenHeight();
    // A tiny screen gets an empty box, never one of negative size.
    const auto boxWidth = juce::jmax (0.0f, w - 60.0f);
    const auto x0 = w / 2.0f + frameInset - boxWidth / 2.0f;
    const auto y0 = h / 2.0f - 35.0f;
    const juce::Rectangle<float> box (x0, y0, boxWidth, 70.0f);

    g.setColour (Palette::well.withAlpha (0.92f * fade));
    g.fillRect (box);
    g.setColour (Palette::rim.withAlpha (fade));
    g.drawRect (box, 1.0f);

    g.setColour (towardWhite (Palette::rim, 0.5882353).withMultipliedAlpha (fade));
    g.setFont (spacedDisplayFont (12.0f, 0.16f));
    g.drawText (popupTitle, juce::Rectangle<float> (x0, y0 + 6.0f, boxWidth, 22.0f),
                juce::Justification::centred, false);

    g.setColour (Palette::text.withAlpha (fade));
    g.setFont (monoFont (21.0f));
    g.drawText (popupValue, juce::Rectangle<float> (x0, y0 + 24.0f, boxWidth, 26.0f),
                juce::Justification::centred, false);

    const auto barLength = juce::jmax (0.0f, boxWidth - 40.0f);
    const auto barX = x0 + boxWidth / 2.0f - barLength / 2.0f;
    const auto barY = y0 + 58.5f;
    g.setColour (Palette::rim.withAlpha (0.6f * fade));
    g.fillRect (barX, barY, barLength, 3.0f);
    g.setColour (Palette::text.withAlpha (fade));
    // showValue stores the level unchecked, so it is clamped here to keep the bar inside its
    // track.
    g.fillRect (barX, barY, juce::jmax (0.0f, juce::jlimit (0.0f, 1.0f, popupLevel) * barLength), 3.0f);
}
