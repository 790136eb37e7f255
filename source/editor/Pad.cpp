/*
 * Turns the mouse, the keyboard and screen reader taps into paired onPress calls, and paints the
 * pad. The inputs meet in press() and release(), and share the pressed flag, the held key and the
 * tap countdown to settle which of them ends the hold. Once per display tick, updateBeat works out
 * the glow and the hop, and tickTap ends a tap that has run out. Painting stacks a cached face,
 * the mascot and a cached gloss, so a hop redraws the mascot without rendering the other two
 * again.
 */
#include "Pad.h"

#include "AccessibleText.h"
#include "ColourShades.h"
#include "Drawing.h"
#include "Palette.h"
#include "TempoRange.h"
#include "VelnFonts.h"

#if VELN_HAS_BINARY_DATA
#include "BinaryData.h"
#endif

#include <cmath>

namespace
{
// 25/28: how much of its distance to white a hovered face keeps, and how much of its
// brightness a pressed face keeps.
constexpr double hoverKeep = 0.8928571;
constexpr double pressedShade = 0.8928571;

juce::Path circle (float cx, float cy, float radius)
{
    juce::Path p;
    p.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    return p;
}
} // namespace

Pad::Pad()
{
#if VELN_HAS_BINARY_DATA
    // The image cache keys the picture by the address of the embedded data, so every open
    // window shares one decoded copy.
    mascot = juce::ImageCache::getFromMemory (BinaryData::mascot_png, BinaryData::mascot_pngSize);
#endif
    // Without a picture this is 0 / 1, not a division by zero, and paintMascot returns before
    // using it.
    mascotAspect = (float)mascot.getWidth() / (float)juce::jmax (1, mascot.getHeight());
    // updateBeat measures from here on its first call, so its nowMs must come from this same
    // clock.
    lastTick = juce::Time::getMillisecondCounterHiRes();

    // Only Tab brings the focus here: a click must not leave keys a host needs (Space) with
    // the window.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

Pad::~Pad() = default;

//==============================================================================
void Pad::mouseEnter (const juce::MouseEvent&)
{
    // The hover state is not stored; paint asks for it, so a repaint is enough.
    repaint();
}

void Pad::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void Pad::mouseDown (const juce::MouseEvent&)
{
    // A click during a key hold or a tap sends no second onPress (true), so the owner sees one
    // unbroken hold.
    if (!pressed)
    {
        press();
        return;
    }

    // Already down from a key or a tap: the mouse takes the hold over until it comes up.
    keyHolding = 0;
    tapTicksLeft = 0;
}

void Pad::mouseUp (const juce::MouseEvent&)
{
    if (pressed)
        release();
}

// Callers check pressed first, so onPress (true) is not sent twice in a row. The flag is set
// before the callback, which therefore finds the new state.
void Pad::press()
{
    pressed = true;
    if (onPress != nullptr)
        onPress (true);
    repaint();
}

// Ends a hold from whichever input began it. Clearing the key and the countdown keeps a leftover
// of either from cutting the next press short.
void Pad::release()
{
    pressed = false;
    keyHolding = 0;
    tapTicksLeft = 0;
    if (onPress != nullptr)
        onPress (false);
    repaint();
}

//==============================================================================
bool Pad::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (key.getModifiers().isAnyModifierKeyDown() ||
        (code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey))
        return false;

    // The key repeats while held: only its first press counts, and never over the mouse.
    if (!pressed)
    {
        keyHolding = code;
        press();
    }
    // Repeats are used up as well, so they do not travel on to the parents while the pad is held.
    return true;
}

bool Pad::keyStateChanged (bool isKeyDown)
{
    // JUCE does not say which key changed, so the holding key itself is looked up: letting go of
    // another key while Space is down changes nothing. A hold by mouse or tap has keyHolding at 0
    // and is left alone.
    if (keyHolding == 0 || isKeyDown || juce::KeyPress::isKeyCurrentlyDown (keyHolding))
        return false;

    release();
    return true;
}

void Pad::focusGained (FocusChangeType)
{
    repaint();
}

void Pad::focusLost (FocusChangeType)
{
    // A key that comes up elsewhere would never end the hold.
    if (keyHolding != 0)
        release();
    repaint();
}

void Pad::tap()
{
    if (pressed)
        return;

    press();
    tapTicksLeft = tapTicks;
}

void Pad::tickTap()
{
    // Of the 8 ticks a tap starts with, the eighth call brings the count to 0 and releases. At 0
    // nothing happens, which is how a mouse that took over the hold keeps it.
    if (tapTicksLeft > 0 && --tapTicksLeft == 0)
        release();
}

std::unique_ptr<juce::AccessibilityHandler> Pad::createAccessibilityHandler()
{
    // A screen reader's press has no matching release, so it plays a tap, which supplies both. The
    // text comes from the hold state the last updateBeat stored.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { tap(); }),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<AccessibleText> ([this] { return holdText(); })});
}

bool Pad::hitTest (int x, int y)
{
    const auto cx = (float)getWidth() / 2.0f;
    // The centre is (cx, cx) because the face fills the top square, and the radius is the bezel's.
    // At width 200 that is 90 pixels around (100, 100), so the corners and the captions do not
    // take clicks.
    return std::hypot ((float)x - cx, (float)y - cx) <= cx - 10.0f;
}

void Pad::resized()
{
    faceLayer.drop();
    glossLayer.drop();
}

//==============================================================================
int Pad::hopForPhase (double phase)
{
    // Phase 0.25 gives 6 and 0.5 gives 8. Whole pixels let updateBeat skip the repaint while the
    // rounded height stays the same.
    return juce::roundToInt (8.0 * 4.0 * phase * (1.0 - phase));
}

int Pad::layerKeyFor (bool isPressed, bool isLit, bool mouseOver)
{
    // Pressed and lit together give 3. Results run from 0 to 7, so the initial layerKey of -1
    // matches none and the first paint renders both layers.
    return (isPressed ? 2 : 0) | (isLit ? 1 : 0) | (mouseOver ? 4 : 0);
}

bool Pad::updateBeat (bool attackActive, bool holdOn, double tempo, double nowMs)
{
    // Stored before the early return below, so screen readers get the new state even when nothing
    // needs repainting.
    holdIsOn = holdOn;
    auto newLit = false;
    auto phase = 0.0;

    if (attackActive)
    {
        newLit = true;
        // Adding to the stored phase lets the tempo change without a jump. At 120 beats per minute
        // a 16 ms tick adds 0.032, so 0.98 becomes 1.012 and wraps to 0.012; floor also copes with
        // a gap of several beats.
        const auto beats = (nowMs - lastTick) * 0.001 * TempoRange::clamp (tempo) / 60.0 + beatPhase;
        phase = beats - std::floor (beats);
    }
    else if (holdOn)
    {
        newLit = true;
    }

    // Without an attack the phase returns to 0, so the next one starts from the ground. The time
    // moves on regardless, or the first tick of an attack would count the whole idle spell.
    beatPhase = phase;
    lastTick = nowMs;

    const auto newHop = hopForPhase (phase);
    if (newLit == lit && newHop == hop)
        return false;

    lit = newLit;
    hop = newHop;
    repaint();
    return true;
}

//==============================================================================
void Pad::paint (juce::Graphics& g)
{
    paintWithHover (g, isMouseOver());
}

void Pad::paintWithHover (juce::Graphics& g, bool mouseOver)
{
    // The layers' own check covers size and scale alone, so a change of look has to drop them
    // here. The gloss goes too, because it sinks with a pressed face.
    const auto key = layerKeyFor (pressed, lit, mouseOver);
    if (key != layerKey)
    {
        layerKey = key;
        faceLayer.drop();
        glossLayer.drop();
    }

    const auto scale = physicalScaleOf (g);
    if (!faceLayer.isValidFor (getWidth(), getHeight(), scale))
        renderFace (getWidth(), getHeight(), scale, mouseOver);
    faceLayer.drawAt (g, 0.0f, 0.0f);

    // Drawn between the two layers so that the gloss falls over the figure as well as the face.
    paintMascot (g, scale);

    const auto cx = (float)getWidth() / 2.0f;
    const auto ri = cx - 20.0f;
    // The same 1.5 pixel drop is used in renderFace, renderGloss and paintMascot; they must agree
    // or the parts of a pressed pad drift apart.
    const auto cy = cx + (pressed ? 1.5f : 0.0f);
    // Whole pixels give the layer an integer size and origin. At width 200 a raised disc fills 20
    // to 180, while a pressed one spans 21.5 to 181.5 vertically and gets a box from 21 to 182.
    const auto box =
        juce::Rectangle<float> (cx - ri, cy - ri, 2.0f * ri, 2.0f * ri).getSmallestIntegerContainer();
    if (!glossLayer.isValidFor (box.getWidth(), box.getHeight(), scale))
        renderGloss (box, scale);
    glossLayer.drawAt (g, (float)box.getX(), (float)box.getY());

    if (hasKeyboardFocus (false))
    {
        const auto ring = cx - 7.5f; // just outside the metal bezel, on whole pixels
        drawFocusMark (g, {cx - ring, cx - ring, 2.0f * ring, 2.0f * ring}, ring);
    }
}

void Pad::renderFace (int width, int height, float scale, bool mouseOver)
{
    faceLayer.reset (width, height, scale);
    juce::Graphics g (faceLayer.image);
    // From here on, coordinates are the component's own, whatever the screen's scale.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto w = (float)width;
    const auto cx = w / 2.0f;
    const auto outer = cx - 10.0f;
    const auto ri = cx - 20.0f;
    // Only the face disc uses cy; the bezel and captions stay put, which makes the face appear to
    // sink.
    const auto cy = cx + (pressed ? 1.5f : 0.0f);

    // The glow goes down first and the bezel hides its middle. At width 200 only the ring from
    // radius 90 to 102 shows, fading from an alpha of about 0.18 to nothing.
    if (lit)
    {
        const auto glowRadius = outer + 12.0f;
        juce::ColourGradient glow (Palette::accent.withAlpha (0.4f), cx, cx, Palette::accent.withAlpha (0.0f),
                                   cx + glowRadius, cx, true);
        glow.addColour (0.8, Palette::accent.withAlpha (0.3f));
        g.setGradientFill (glow);
        g.fillPath (circle (cx, cx, glowRadius));
    }

    juce::DropShadow (Palette::black.withAlpha (0.8f), 12, {0, 4}).drawForPath (g, circle (cx, cx, outer));
    drawKnobCap (g, {cx, cx}, outer);

    // Leaves a dark groove 2 pixels wide around the face, enough for the 1.5 pixel drop without
    // the face touching the metal.
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillPath (circle (cx, cx, ri + 2.0f));

    g.setGradientFill (juce::ColourGradient (Palette::white.withAlpha (0.35f), cx, cx - (ri + 2.0f),
                                             Palette::black.withAlpha (0.7f), cx, cx + (ri + 2.0f), false));
    g.strokePath (circle (cx, cx, ri + 2.5f), juce::PathStrokeType (1.2f));

    if (lit)
    {
        g.setColour (Palette::accent.withAlpha (0.55f));
        g.strokePath (circle (cx, cx, ri + 2.5f), juce::PathStrokeType (1.6f));
    }

    // A lit face ignores the mouse, while the darkening for a press applies to lit and unlit
    // colours alike.
    auto inner = lit ? juce::Colour (0xffff5446)
                     : (mouseOver ? towardWhite (Palette::accentMid, hoverKeep) : Palette::accentMid);
    auto outerColour = lit ? Palette::accentDeep : Palette::accentShade;
    if (pressed)
    {
        inner = scaledChannels (inner, pressedShade);
        outerColour = scaledChannels (outerColour, pressedShade);
    }
    // The bright spot sits above the centre and the radius is 1.3 ri, so the outer colour is
    // reached exactly at the lowest point of the disc.
    g.setGradientFill (juce::ColourGradient (inner, cx, cy - 0.3f * ri, outerColour, cx, cy + ri, true));
    g.fillPath (circle (cx, cy, ri));

    // The captions belong to this layer because their colours follow the lit state. The two lines
    // meet at w + 13 and end at w + 26, the height the pad needs.
    g.setColour (lit ? Palette::white : Palette::label);
    g.setFont (spacedDisplayFont (15.0f, 0.32f));
    g.drawText ("ATTACK", juce::Rectangle<float> (0.0f, w - 4.0f, w, 17.0f), juce::Justification::centred,
                false);

    g.setColour (lit ? Palette::white.withAlpha (0.8f) : Palette::muted);
    g.setFont (spacedDisplayFont (9.5f, 0.14f));
    // The middle dot is two UTF-8 bytes, which a plain char pointer passed to String would not
    // decode.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("TAP  \xc2\xb7  HOLD")),
                juce::Rectangle<float> (0.0f, w + 13.0f, w, 13.0f), juce::Justification::centred, false);
}

void Pad::renderGloss (juce::Rectangle<int> box, float scale)
{
    glossLayer.reset (box.getWidth(), box.getHeight(), scale);
    juce::Graphics g (glossLayer.image);
    // Moves the box's corner to the image's origin before scaling, so the drawing below can use
    // component coordinates as renderFace does.
    g.addTransform (
        juce::AffineTransform::translation ((float)-box.getX(), (float)-box.getY()).scaled (scale));

    const auto cx = (float)getWidth() / 2.0f;
    const auto ri = cx - 20.0f;
    const auto cy = cx + (pressed ? 1.5f : 0.0f);
    const auto disc = circle (cx, cy, ri);
    // The upper shoulders of the highlight's ellipse reach past the disc, so they are cut off
    // here.
    g.reduceClipRegion (disc);

    // The highlight fades out a quarter of the radius above the centre, before the ellipse ends,
    // so no lower edge shows.
    g.setGradientFill (juce::ColourGradient (Palette::white.withAlpha (0.22f), cx, cy - ri,
                                             Palette::white.withAlpha (0.0f), cx, cy - 0.25f * ri, false));
    g.fillEllipse (cx - 0.84f * ri, cy - ri + 2.0f, 1.68f * ri, 1.1f * ri);

    juce::ColourGradient vignette (Palette::black.withAlpha (0.0f), cx, cy, Palette::black.withAlpha (0.42f),
                                   cx + ri, cy, true);
    // Keeps the inner 78 per cent of the radius clear, so the darkening stays near the rim.
    vignette.addColour (0.78, Palette::black.withAlpha (0.0f));
    g.setGradientFill (vignette);
    g.fillPath (disc);
}

void Pad::paintMascot (juce::Graphics& g, float scale)
{
    if (!mascot.isValid())
        return;

    const auto cx = (float)getWidth() / 2.0f;
    const auto ri = cx - 20.0f;
    // Rounded sizes and positions put the figure on whole component pixels: at width 200 ri is 80,
    // the box is 128 high and its top lies at 39.
    const auto boxHeight = juce::roundToInt (1.6f * ri);
    const auto boxWidth = juce::roundToInt ((float)boxHeight * mascotAspect);
    const auto x = juce::roundToInt (cx - (float)boxWidth / 2.0f);
    const auto y = juce::roundToInt (cx + (pressed ? 1.5f : 0.0f) + 3.0f - (float)boxHeight / 2.0f);
    // Runs from 0 on the ground to 1 at the top, taking the shadow from 0.62 to 0.40 of the box's
    // width and its alpha from 0.3 to 0.18.
    const auto k = (float)hop / 8.0f;

    // The shadow stays on the ground, shrinking and fading as the figure rises.
    const auto shadowWidth = (0.62f - 0.22f * k) * (float)boxWidth;
    g.setColour (Palette::black.withAlpha (0.3f - 0.12f * k));
    g.fillEllipse (cx - shadowWidth / 2.0f, 0.95f * (float)boxHeight + (float)y - 3.5f, shadowWidth, 7.0f);

    const auto pixelWidth = juce::jmax (1, juce::roundToInt ((float)boxWidth * scale));
    const auto pixelHeight = juce::jmax (1, juce::roundToInt ((float)boxHeight * scale));
    // Averaging the large picture is costly, so it is repeated only for a new pixel size; a hop
    // moves the result without changing it.
    if (mascotScaled.getWidth() != pixelWidth || mascotScaled.getHeight() != pixelHeight)
        mascotScaled = downscaleImage (mascot, pixelWidth, pixelHeight);

    // Images are drawn with the current colour's alpha, so without this the figure would be as
    // faint as its shadow.
    g.setOpacity (1.0f);
    // Scales the device-pixel copy back to component units; subtracting the hop lifts the figure,
    // since y grows downwards.
    g.drawImageTransformed (mascotScaled, juce::AffineTransform::scale ((float)boxWidth / (float)pixelWidth,
                                                                        (float)boxHeight / (float)pixelHeight)
                                              .translated ((float)x, (float)(y - hop)));
}
