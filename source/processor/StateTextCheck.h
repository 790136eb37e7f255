#pragma once

#include <juce_core/juce_core.h>

/** Decides whether the text of a state document may go to the class library's XML parser.

    That parser recurses once per level of nesting (a document tens of thousands of levels deep
    overflows the stack), expands entities a DOCTYPE declares without any limit (one entity used
    many times takes minutes and hundreds of megabytes), and loops forever on a processing
    instruction followed by text inside an element. Our documents are two levels deep and need
    none of that, so the text is walked once, without recursion, and anything of that kind is
    refused before the parser sees it.

    To count the levels the parser will reach, the walk must see the same elements the parser
    sees. So it follows the parser's own reading of tags, quoted values and references, and
    refuses whatever the parser would read differently from well-formed XML (where the parser
    would mostly fail anyway, after having recursed). */
namespace StateTextCheck
{
/** Elements nest at most this deep; the root is level 1 and our parameters are level 2. */
constexpr int maxDepth = 16;

/** An element holds at most this many attributes; ours hold two. Loading a document looks each
    attribute up among those before it, so a root with tens of thousands of them (a megabyte of
    text) takes seconds. */
constexpr int maxAttributes = 64;

/** An empty string when the text is safe to parse, else a short reason ("nested deeper than 16
    levels", "declares a DOCTYPE", ...). Linear in the text's length, whatever it holds. */
juce::String problemWith (const juce::String& text);
} // namespace StateTextCheck
