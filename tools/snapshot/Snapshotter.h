/*
 * Turns a drawing function or a component into PNG files. The component overload calls the drawing
 * one once per scale, and that one renders into an image, writes it and updates the shared count
 * and failure flag. The folder must be set, and must exist, before the first save.
 */
#pragma once

#include "Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>

/** Writes drawings into "<name>@<scale>x.png" files at display scales 1 and 2, counting what
    it wrote and remembering a failure. */
inline constexpr float snapshotScales[] = {1.0f, 2.0f};

struct Snapshotter
{
    juce::File folder;
    int written = 0;
    bool failed = false;

    /** Renders a drawing of the given logical size on the panel colour and saves it as
        "<name>@<scale>x.png". */
    void save (const juce::String& name, int width, int height, float scale,
               const std::function<void (juce::Graphics&)>& draw)
    {
        /* Sizes are in pixels: 298 by 69 at scale 2 gives 596 by 138. At least one pixel each way
           keeps the image valid for an empty component. */
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float)width * scale)),
                           juce::jmax (1, juce::roundToInt ((float)height * scale)), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (Palette::panel);
            draw (g);
        }

        const auto file = folder.getChildFile (name + "@" + juce::String ((int)scale) + "x.png");
        /* FileOutputStream appends to an existing file, so without this a second run would add its
           picture after the old one. */
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "veln-snapshot: cannot write '%s'\n", file.getFullPathName().toRawUTF8());
            /* Never cleared, so one failure marks the whole run. */
            failed = true;
            return;
        }
        ++written;
    }

    void save (const juce::String& name, juce::Component& component)
    {
        for (auto scale : snapshotScales)
            save (name, component.getWidth(), component.getHeight(), scale,
                  [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
    }
};

/* Sets a parameter from a value in its own units, which is converted to the 0 to 1 range the host
   interface uses. The id must name a parameter the state holds, as the pointer is used directly. */
inline void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
