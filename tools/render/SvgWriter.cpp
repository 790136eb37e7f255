/*
 * Builds an indented SVG document in memory. The constructor opens the root element, and a stack
 * of open tags drives both the indentation and the closing tags, until finish() closes what is
 * left and returns the text.
 */
#include "SvgWriter.h"

SvgWriter::SvgWriter (double width, double height)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    open ("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                  {"width", number (width)},
                  {"height", number (height)},
                  {"viewBox", "0 0 " + number (width) + " " + number (height)}});
}

// Leaves the tag unfinished so that each caller can end it with ">" or "/>". Only values are
// escaped; tag and attribute names go out as given.
void SvgWriter::startTag (const char* tag, Attributes attributes)
{
    out << juce::String::repeatedString (" ", (int)openTags.size()) << "<" << tag;
    for (const auto& a : attributes)
        out << " " << a.name << "=\"" << escape (a.value) << "\"";
}

void SvgWriter::open (const char* tag, Attributes attributes)
{
    startTag (tag, attributes);
    out << ">\n";
    // Keeps the pointer, not a copy, so the tag name must outlive the element, as a string literal
    // does.
    openTags.push_back (tag);
}

void SvgWriter::close()
{
    if (openTags.empty())
        return;
    const auto* tag = openTags.back();
    // Popped before indenting, so the closing tag lines up with its opening one.
    openTags.pop_back();
    out << juce::String::repeatedString (" ", (int)openTags.size()) << "</" << tag << ">\n";
}

void SvgWriter::element (const char* tag, Attributes attributes)
{
    startTag (tag, attributes);
    out << "/>\n";
}

void SvgWriter::text (const char* tag, Attributes attributes, const juce::String& content)
{
    startTag (tag, attributes);
    out << ">" << escape (content) << "</" << tag << ">\n";
}

juce::String SvgWriter::finish()
{
    while (!openTags.empty())
        close();
    return out.toUTF8();
}

juce::String SvgWriter::number (double value)
{
    // SVG has no notation for NaN or infinity.
    if (!std::isfinite (value))
        return "0";

    // Rounded to hundredths first, so that -0.001 does not come out as "-0".
    const double rounded = std::round (value * 100.0) / 100.0;
    auto text = juce::String (std::abs (rounded) < 0.005 ? 0.0 : rounded, 2);
    // "12.50" becomes "12.5" and "3.00" becomes "3"; the check for a dot protects the zeros of a
    // whole number such as "100".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String SvgWriter::escape (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '&':
                result << "&amp;";
                break;
            case '<':
                result << "&lt;";
                break;
            case '>':
                result << "&gt;";
                break;
            case '"':
                result << "&quot;";
                break;
            case '\'':
                result << "&apos;";
                break;
            default:
            {
                // The ranges are those of XML 1.0; surrogates, U+FFFE and U+FFFF would make the
                // document ill-formed.
                const bool allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0xd800) ||
                                     (c >= 0xe000 && c < 0xfffe) || (c >= 0x10000 && c <= 0x10ffff);
                result << juce::String::charToString (allowed ? c : (juce::juce_wchar)0xfffd);
            }
        }
    }
    return result;
}
