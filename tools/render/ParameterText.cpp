/*
 * Translates parameter names and values typed as text into a parameter pointer and the 0 to 1
 * value that automation uses. Choices and switches are matched by word and leave early; the
 * remaining parameters are parsed as numbers and checked against their range. Failures return a
 * message that lists what would be accepted or repeats the rejected text.
 */
#include "ParameterText.h"

juce::String findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                            juce::RangedAudioParameter*& found)
{
    // Null after a failed lookup, so use it only when the returned message is empty.
    found = state.getParameter (id);
    if (found != nullptr)
        return {};

    juce::StringArray ids;
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.add (ranged->paramID);
    return "unknown parameter '" + id + "' (known: " + ids.joinIntoString (", ") + ")";
}

juce::String normalisedFromText (juce::RangedAudioParameter& parameter, const juce::String& text,
                                 float& normalised)
{
    const auto value = text.trim();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        // Case is ignored. The position in the list is then scaled to 0 to 1: the middle of three
        // choices has index 1 and becomes 0.5.
        const int index = choice->choices.indexOf (value, true);
        if (index < 0)
            return "unknown value '" + value + "' for " + parameter.paramID +
                   " (one of: " + choice->choices.joinIntoString (", ") + ")";
        normalised = parameter.convertTo0to1 ((float)index);
        return {};
    }

    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        const auto lower = value.toLowerCase();
        if (lower == "on" || lower == "true" || lower == "1")
            normalised = 1.0f;
        else if (lower == "off" || lower == "false" || lower == "0")
            normalised = 0.0f;
        else
            return "unknown value '" + value + "' for " + parameter.paramID + " (on or off)";
        return {};
    }

    // Numbers, with the unit allowed after them ("120Hz", "50 %"); "Off" is Low Hold's zero.
    const auto& range = parameter.getNormalisableRange();
    const auto label = parameter.getLabel();
    auto number = value;
    if (label.isNotEmpty() && number.endsWithIgnoreCase (label))
        number = number.dropLastCharacters (label.length()).trim();

    double parsed = 0.0;
    // The word is accepted only where the parameter itself shows "Off" at its lowest setting;
    // elsewhere it fails as a number.
    if (number.equalsIgnoreCase ("off") && parameter.getText (0.0f, 16) == "Off")
        parsed = range.start;
    else
    {
        const auto* start = number.toRawUTF8();
        char* end = nullptr;
        parsed = std::strtod (start, &end);
        // The whole text must be consumed, so "12abc" fails, as does a unit with no number before
        // it. The finite test rejects "inf" and "nan", which strtod accepts; a NaN would also slip
        // through the range comparisons below.
        if (number.isEmpty() || end == start || *end != '\0' || !std::isfinite (parsed))
            return "'" + value + "' is not a value for " + parameter.paramID;
    }

    // The small margin lets a limit typed in decimal pass despite float rounding.
    if (parsed < range.start - 1e-6 || parsed > range.end + 1e-6)
        return "'" + value + "' is out of range for " + parameter.paramID + " (" +
               juce::String (range.start) + " to " + juce::String (range.end) +
               (label.isNotEmpty() ? " " + label : juce::String()) + ")";

    normalised = parameter.convertTo0to1 ((float)parsed);
    return {};
}
