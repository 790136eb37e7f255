/*
 * Shrinks an image by area averaging: each target pixel is the weighted mean of the source pixels
 * beneath it. The weights are worked out once per axis by footprints, and the main loop multiplies
 * a row's share by a column's share to get the covered area.
 */
#include "Drawing.h"

#include <cmath>
#include <vector>

namespace
{
// A source position on one axis and how much of that pixel, from 0 to 1, the footprint covers.
struct Tap
{
    int index;
    double weight;
};

/** For each destination position along one axis, the source positions its footprint
    covers and the share of each that lies inside it. */
std::vector<std::vector<Tap>> footprints (int sourceSize, int destSize)
{
    // Going from 5 pixels to 2, the step is 2.5: the first target takes pixels 0 and 1 whole and
    // half of 2, the second the other half of 2 and all of 3 and 4.
    const auto step = (double)sourceSize / (double)destSize;
    std::vector<std::vector<Tap>> result ((size_t)destSize);

    for (int d = 0; d < destSize; ++d)
    {
        const auto start = (double)d * step;
        const auto end = (double)(d + 1) * step;
        const auto first = juce::jlimit (0, sourceSize - 1, (int)std::floor (start));
        // An end exactly on a pixel boundary leaves out the pixel that starts there; the limit
        // catches rounding past the last one.
        const auto last = juce::jlimit (0, sourceSize - 1, (int)std::ceil (end) - 1);

        for (int i = first; i <= last; ++i)
        {
            const auto weight = std::min ((double)i + 1.0, end) - std::max ((double)i, start);
            if (weight > 0.0)
                result[(size_t)d].push_back ({i, weight});
        }
    }

    return result;
}

juce::uint8 toChannel (double value)
{
    return (juce::uint8)juce::jlimit (0.0, 255.0, std::nearbyint (value)); // halves to even
}
} // namespace

juce::Image downscaleImage (const juce::Image& source, int width, int height)
{
    if (source.isNull())
        return {};

    // At least one pixel each way, since footprints divides by the target size.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);

    // The loop reads raw memory as PixelARGB, so other formats must be converted first.
    const auto argb = source.convertedToFormat (juce::Image::ARGB);
    const auto columns = footprints (argb.getWidth(), width);
    const auto rows = footprints (argb.getHeight(), height);

    juce::Image result (juce::Image::ARGB, width, height, true, juce::NativeImageType());
    const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            double a = 0.0, r = 0.0, g = 0.0, b = 0.0, total = 0.0;

            for (const auto& row : rows[(size_t)y])
            {
                for (const auto& column : columns[(size_t)x])
                {
                    const auto w = row.weight * column.weight;
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (
                        in.getPixelPointer (column.index, row.index));
                    // PixelARGB channels are premultiplied by alpha, so transparent pixels add no
                    // colour of their own and the averages can be stored without further
                    // conversion.
                    a += w * p->getAlpha();
                    r += w * p->getRed();
                    g += w * p->getGreen();
                    b += w * p->getBlue();
                    total += w;
                }
            }

            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            if (total > 0.0)
                q->setARGB (toChannel (a / total), toChannel (r / total), toChannel (g / total),
                            toChannel (b / total));
            else
                q->setARGB (0, 0, 0, 0);
        }
    }

    return result;
}
