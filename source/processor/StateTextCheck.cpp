#include "StateTextCheck.h"

namespace
{
using Text = juce::String::CharPointerType;

/** The parser's whitespace, as far as it is certainly whitespace to the parser as well (the
    parser asks the C library, which may add characters beyond these depending on the locale). */
bool isSpace (juce::juce_wchar c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

/** Exactly the characters the parser takes into tag and attribute names. */
bool isNameChar (juce::juce_wchar c)
{
    if (c < 128)
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    return c >= 160 &&
           (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.');
}

bool startsWith (Text p, const char* ascii)
{
    return p.compareUpTo (juce::CharPointer_ASCII (ascii), (int)std::strlen (ascii)) == 0;
}

/** Moves past the first `end` found after the first `skip` characters; false if there is none. */
bool skipPast (Text& p, int skip, const char* end)
{
    p += skip;
    const auto found = p.indexOf (juce::CharPointer_ASCII (end));
    if (found < 0)
        return false;
    p += found + (int)std::strlen (end);
    return true;
}

void skipSpace (Text& p)
{
    while (isSpace (*p))
        ++p;
}

/** Moves past a character or entity reference ("&amp;", "&#38;", "&#x26;", "&name;"). The parser
    reads a reference up to the next ';', wherever that is, and steps over one more character
    after a malformed number: both can carry it past a closing quote or a '<' that this walk
    would take for markup. Only references it reads as this walk does are let through. */
bool skipReference (Text& p)
{
    ++p; // '&'
    int digits = 0;
    if (*p == '#')
    {
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'); ++p)
            ++digits;
        if (digits == 0 || digits > (hex ? 8 : 12))
            return false;
    }
    else
    {
        for (; isNameChar (*p); ++p)
            ++digits;
        if (digits == 0)
            return false;
    }

    if (*p != ';')
        return false;
    ++p;
    return true;
}

/** Moves past a start tag, "<name attribute="value" ...>" or ".../>", as the parser reads it.
    Sets `opens` when the element has content to follow. */
juce::String skipStartTag (Text& p, bool& opens)
{
    ++p; // '<'
    if (!isNameChar (*p))
        return "holds a malformed tag";
    while (isNameChar (*p))
        ++p;

    for (int attributes = 0;; ++attributes)
    {
        skipSpace (p);
        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            opens = false;
            return {};
        }
        if (*p == '>')
        {
            ++p;
            opens = true;
            return {};
        }
        if (!isNameChar (*p))
            return "holds a malformed tag";
        if (attributes == StateTextCheck::maxAttributes)
            return "holds an element with more than " + juce::String (StateTextCheck::maxAttributes) +
                   " attributes";

        while (isNameChar (*p))
            ++p;
        skipSpace (p);
        if (*p != '=')
            return "holds a malformed attribute";
        ++p;
        skipSpace (p);

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return "holds an attribute value without quotes";
        for (++p; *p != quote;)
        {
            if (p.isEmpty())
                return "ends inside an attribute value";
            if (*p == '&')
            {
                if (!skipReference (p))
                    return "holds a malformed reference";
            }
            else
            {
                ++p;
            }
        }
        ++p;
    }
}

/** Moves past what may stand before the root element: the XML declaration, other processing
    instructions, comments and white space. A DOCTYPE or any other declaration is refused. */
juce::String skipProlog (Text& p)
{
    for (;;)
    {
        skipSpace (p);
        if (startsWith (p, "<!--"))
        {
            if (!skipPast (p, 4, "-->"))
                return "ends inside a comment";
        }
        else if (startsWith (p, "<?"))
        {
            if (!skipPast (p, 2, "?>"))
                return "ends inside a processing instruction";
        }
        else if (startsWith (p, "<!"))
        {
            return startsWith (p, "<!DOCTYPE") ? "declares a DOCTYPE" : "holds a declaration";
        }
        else if (*p == '<')
        {
            return {};
        }
        else
        {
            return p.isEmpty() ? "holds no element" : "holds text before its element";
        }
    }
}
} // namespace

juce::String StateTextCheck::problemWith (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (auto problem = skipProlog (p); problem.isNotEmpty())
        return problem;

    // From the root's start tag to its end tag; whatever follows it the parser never reads.
    int depth = 0;
    for (;;)
    {
        if (p.isEmpty())
            return "ends inside an element";

        if (*p == '&')
        {
            if (!skipReference (p))
                return "holds a malformed reference";
        }
        else if (*p != '<')
        {
            ++p;
        }
        else if (p[1] == '/')
        {
            if (!skipPast (p, 2, ">"))
                return "ends inside an end tag";
            if (--depth == 0)
                return {};
        }
        else if (startsWith (p, "<!--"))
        {
            if (!skipPast (p, 4, "-->"))
                return "ends inside a comment";
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (!skipPast (p, 9, "]]>"))
                return "ends inside a CDATA section";
        }
        else if (p[1] == '!')
        {
            return startsWith (p, "<!DOCTYPE") ? "declares a DOCTYPE" : "holds a declaration";
        }
        else if (p[1] == '?')
        {
            return "holds a processing instruction inside an element";
        }
        else
        {
            if (depth + 1 > maxDepth)
                return "is nested deeper than " + juce::String (maxDepth) + " levels";

            bool opens = false;
            if (auto problem = skipStartTag (p, opens); problem.isNotEmpty())
                return problem;
            if (opens)
                ++depth;
            else if (depth == 0)
                return {};
        }
    }
}
