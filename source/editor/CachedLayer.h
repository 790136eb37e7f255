#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** A static drawing rendered once at the screen's physical pixel resolution and then only
    blitted. It remembers the logical size and the pixel scale it was drawn for, so that a
    change of either triggers a redraw. */
struct CachedLayer
{
    juce::Image image;
    int32_t width = 0, height = 0;           // logical size it was drawn for
    int32_t pixelWidth = 1, pixelHeight = 1; // size of the image, at least 1 × 1
    float scale = 0.0f;                      // physical pixels per logical pixel

    bool isValidFor (int w, int h, float s) const noexcept
    {
        return image.isValid() && width == w && height == h && juce::exactlyEqual (scale, s);
    }

    /** Starts a new, cleared image for the given logical size and scale; the caller draws
        into it through a context from makeContext. */
    void reset (int w, int h, float s)
    {
        width = w;
        height = h;
        scale = s;
        pixelWidth = juce::jmax (1, juce::roundToInt ((float)w * s));
        pixelHeight = juce::jmax (1, juce::roundToInt ((float)h * s));
        image = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::NativeImageType());
    }

    void drop() { image = {}; }

    /** Draws the layer at full opacity over the logical rectangle (x, y, width, height). */
    void drawAt (juce::Graphics& g, float x, float y) const
    {
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float)width / (float)pixelWidth,
                                                                     (float)height / (float)pixelHeight)
                                           .translated (x, y));
    }
};

/** The number of device pixels per logical pixel of the context being drawn into. */
inline float physicalScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}
