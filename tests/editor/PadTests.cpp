#include "Pad.h"

#include <gtest/gtest.h>

TEST (Pad, OnlyTheRoundFaceTakesClicks)
{
    Pad pad;
    pad.setSize (220, 250); // face centre (110, 110), clickable radius 100

    EXPECT_TRUE (pad.hitTest (110, 110));
    EXPECT_TRUE (pad.hitTest (110, 10)); // exactly on the edge
    EXPECT_TRUE (pad.hitTest (210, 110));
    EXPECT_FALSE (pad.hitTest (110, 9));
    EXPECT_FALSE (pad.hitTest (15, 15));   // corner of the square
    EXPECT_FALSE (pad.hitTest (205, 205)); // 134 from the centre
    EXPECT_FALSE (pad.hitTest (110, 230)); // the captions under the face
}

TEST (Pad, HopIsAParabolaPeakingAtEightInMidBeat)
{
    struct Case
    {
        double phase;
        int hop;
    };
    // 32 × p × (1 - p), rounded.
    for (auto c : {Case{0.0, 0}, Case{0.5, 8}, Case{0.25, 6}, Case{0.75, 6}, Case{0.1, 3}, Case{0.02, 1},
                   Case{0.01, 0}, Case{0.999, 0}})
        EXPECT_EQ (Pad::hopForPhase (c.phase), c.hop) << c.phase;
}

TEST (Pad, BeatPhaseFollowsTheClampedTempo)
{
    struct Case
    {
        double tempo, elapsedMs, expectedPhase;
    };
    // One beat at 120 BPM is 500 ms, at 400 BPM 150 ms, at 1000 BPM 60 ms, at 20 BPM 3 s and at
    // 1 BPM a minute; faster tempi count as 1000, slower ones as 1.
    const Case cases[] = {{120.0, 125.0, 0.25},  {400.0, 37.5, 0.25}, {1000.0, 15.0, 0.25},
                          {5000.0, 15.0, 0.25},  {20.0, 750.0, 0.25}, {1.0, 15000.0, 0.25},
                          {0.25, 15000.0, 0.25}, {120.0, 750.0, 0.5}};

    for (const auto& c : cases)
    {
        Pad pad;
        pad.lastTick = 1000.0;
        EXPECT_TRUE (pad.updateBeat (true, false, c.tempo, 1000.0 + c.elapsedMs));
        EXPECT_NEAR (pad.beatPhase, c.expectedPhase, 1e-9) << c.tempo;
        EXPECT_TRUE (pad.lit);
        EXPECT_EQ (pad.hop, Pad::hopForPhase (c.expectedPhase));
        EXPECT_DOUBLE_EQ (pad.lastTick, 1000.0 + c.elapsedMs);
    }
}

TEST (Pad, HeldPadGlowsWithoutHoppingAndIdleTicksChangeNothing)
{
    Pad pad;
    pad.beatPhase = 0.4;
    pad.hop = 8;

    EXPECT_TRUE (pad.updateBeat (false, true, 120.0, 5000.0));
    EXPECT_TRUE (pad.lit);
    EXPECT_EQ (pad.hop, 0);
    EXPECT_EQ (pad.beatPhase, 0.0);
    EXPECT_FALSE (pad.updateBeat (false, true, 120.0, 5016.0)); // unchanged: no repaint

    EXPECT_TRUE (pad.updateBeat (false, false, 120.0, 5032.0));
    EXPECT_FALSE (pad.lit);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (pad.updateBeat (false, false, 120.0, 5048.0 + 16.0 * i));
}

TEST (Pad, PressAndReleaseReachTheCallback)
{
    Pad pad;
    pad.setSize (220, 250);
    std::vector<bool> calls;
    pad.onPress = [&] (bool down) { calls.push_back (down); };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&] (juce::Point<float> at)
    {
        return juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pad, &pad,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    };

    pad.mouseDown (event ({110.0f, 110.0f}));
    EXPECT_TRUE (pad.pressed);
    pad.mouseUp (event ({400.0f, 400.0f})); // released outside the pad: still a release
    EXPECT_FALSE (pad.pressed);
    EXPECT_EQ (calls, (std::vector<bool>{true, false}));
}

TEST (Pad, EachVisualStateHasItsOwnLayers)
{
    Pad pad;
    pad.setSize (220, 250);
    juce::Image canvas (juce::Image::ARGB, 220, 250, true);
    auto paintAs = [&] (bool hovered)
    {
        juce::Graphics g (canvas);
        pad.paintWithHover (g, hovered);
        return pad.faceLayer.image.getPixelData();
    };

    const auto idle = paintAs (false);
    EXPECT_EQ (paintAs (false), idle); // cached
    EXPECT_NE (paintAs (true), idle);  // hover redraws
    EXPECT_EQ (pad.layerKey, 4);
    pad.pressed = true;
    pad.lit = true;
    paintAs (true);
    EXPECT_EQ (pad.layerKey, 7);

    // The face's inner colour at the top of the disc: idle, hovered and lit differ; lit
    // ignores the hover.
    auto faceColourAt = [&] (bool hovered, bool lit)
    {
        pad.pressed = false;
        pad.lit = lit;
        juce::Graphics g (canvas);
        pad.paintWithHover (g, hovered);
        return pad.faceLayer.image.getPixelAt (110, 56); // 0.6 Ri above the centre, on the gradient's focus
    };
    const auto plain = faceColourAt (false, false);
    const auto hovered = faceColourAt (true, false);
    EXPECT_GT (hovered.getGreen(), plain.getGreen());
    EXPECT_EQ (faceColourAt (true, true), faceColourAt (false, true));
}

TEST (Pad, MascotIsBuiltInAndShrunkPerDeviceSize)
{
    Pad pad;
    ASSERT_TRUE (pad.mascot.isValid());
    EXPECT_EQ (pad.mascot.getWidth(), 344);
    EXPECT_EQ (pad.mascot.getHeight(), 429);
    EXPECT_FLOAT_EQ (pad.mascotAspect, 344.0f / 429.0f);

    pad.setSize (220, 250);
    juce::Image canvas (juce::Image::ARGB, 440, 500, true);
    {
        juce::Graphics g (canvas);
        pad.paintWithHover (g, false);
    }
    // Ri = 90: the box is 144 high and roundToInt (144 × 344 / 429) = 115 wide.
    EXPECT_EQ (pad.mascotScaled.getWidth(), 115);
    EXPECT_EQ (pad.mascotScaled.getHeight(), 144);
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        pad.paintWithHover (g, false);
    }
    EXPECT_EQ (pad.mascotScaled.getWidth(), 230);
    EXPECT_EQ (pad.mascotScaled.getHeight(), 288);
}
