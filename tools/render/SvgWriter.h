#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

/** Writes an SVG document element by element. Attribute values and text are escaped, so any
    file name or label can go in. */
class SvgWriter
{
public:
    struct Attribute
    {
        const char* name;
        juce::String value;
    };
    using Attributes = std::initializer_list<Attribute>;

    SvgWriter (double width, double height);

    /** Opens an element that later elements go inside, until close(). */
    void open (const char* tag, Attributes attributes);
    void close();

    /** An element with no content. */
    void element (const char* tag, Attributes attributes);

    /** An element holding only text. */
    void text (const char* tag, Attributes attributes, const juce::String& content);

    /** Closes whatever is still open and returns the document. */
    juce::String finish();

    /** A coordinate or value: two decimals at most, a dot whatever the locale. */
    static juce::String number (double value);

    /** Text made safe for XML content and attribute values. Characters XML cannot carry at all
        (most control characters) become U+FFFD. */
    static juce::String escape (const juce::String& text);

private:
    void startTag (const char* tag, Attributes attributes);

    juce::MemoryOutputStream out;
    std::vector<const char*> openTags;
};
