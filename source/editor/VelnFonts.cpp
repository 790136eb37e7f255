#include "VelnFonts.h"

#if VELN_HAS_EMBEDDED_FONTS
#include "BinaryData.h"
#endif

#include <vector>

namespace
{
/** The faces chosen for this session of the class library. The stand-ins are registered with
    it from the program's own data the first time a font is asked for; a registered face is
    found by its family name, before any installed face of that name. Deleted (and the
    stand-ins unregistered) when the class library shuts down, so a plug-in whose library is
    started again registers them again. */
class ChosenTypefaces : private juce::DeletedAtShutdown
{
public:
    ChosenTypefaces()
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        faces = WindowTypefaces::choose (installed, registerStandIns (installed));
    }

    ~ChosenTypefaces() override { clearSingletonInstance(); }

    WindowTypefaces faces;

    JUCE_DECLARE_SINGLETON_INLINE (ChosenTypefaces, false)

private:
    /** Registers the stand-in for each designed face that is missing; returns their family
        names, or the designed name where no stand-in was needed or could be had. */
    WindowTypefaces registerStandIns (const juce::StringArray& installed)
    {
        auto standIns = WindowTypefaces::designed();
#if VELN_HAS_EMBEDDED_FONTS
        auto embed = [this, &installed] (juce::String& family, const char* data, int size)
        {
            if (installed.contains (family))
                return;

            if (auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t)size))
            {
                family = face->getName();
                registered.push_back (face);
            }
        };
        embed (standIns.display, BinaryData::OSPDIN_ttf, BinaryData::OSPDIN_ttfSize);
        embed (standIns.mono, BinaryData::Inconsolata_otf, BinaryData::Inconsolata_otfSize);
        embed (standIns.title, BinaryData::OpenSansSemibold_ttf, BinaryData::OpenSansSemibold_ttfSize);
#else
        juce::ignoreUnused (installed);
#endif
        return standIns;
    }

    std::vector<juce::Typeface::Ptr> registered;
};

const WindowTypefaces& faces()
{
    return ChosenTypefaces::getInstance()->faces;
}

/** The stand-in display face lacks a few signs the window uses ("#", the middle dot, the
    ellipsis): they come from the stand-in title face rather than from whatever the system has. */
juce::FontOptions withStandInFallback (juce::FontOptions options)
{
    if (!displayFontIsStandIn())
        return options;

    return options.withFallbacks ({faces().title});
}
} // namespace

WindowTypefaces WindowTypefaces::designed()
{
    return {"Bahnschrift", "Consolas", "Segoe UI"};
}

WindowTypefaces WindowTypefaces::choose (const juce::StringArray& installedFamilies,
                                         const WindowTypefaces& standIns)
{
    const auto wanted = designed();
    auto pick = [&installedFamilies] (const juce::String& designedFace, const juce::String& standIn)
    { return installedFamilies.contains (designedFace) ? designedFace : standIn; };

    return {pick (wanted.display, standIns.display), pick (wanted.mono, standIns.mono),
            pick (wanted.title, standIns.title)};
}

WindowTypefaces WindowTypefaces::inUse()
{
    return faces();
}

juce::Font displayFont (float height)
{
    return juce::Font (withStandInFallback (juce::FontOptions (faces().display, height, juce::Font::plain))
                           .withHorizontalScale (0.9f));
}

juce::Font monoFont (float height)
{
    // The mono stand-in has one weight; the class library thickens it for the bold style.
    return juce::Font (juce::FontOptions (faces().mono, height, juce::Font::bold));
}

juce::Font titleFont()
{
    return juce::Font (juce::FontOptions (faces().title, "Semibold", 19.0f).withKerningFactor (0.3f));
}

bool displayFontIsStandIn()
{
    return faces().display != WindowTypefaces::designed().display;
}

juce::Font spacedDisplayFont (float height, float extraKerning)
{
    return displayFont (height).withExtraKerningFactor (extraKerning);
}
