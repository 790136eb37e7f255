#include "PresetState.h"
#include "StateTextCheck.h"

#include <cmath>

namespace
{
/** A copy of the tree in which each element keeps only the first of any properties that share a
    name. An XML attribute written twice would otherwise stay twice in the tree, which reads the
    first and writes the last: the settings saved afterwards would differ from those loaded. */
juce::ValueTree withFirstOfEachProperty (const juce::ValueTree& source)
{
    juce::ValueTree clean (source.getType());
    for (int i = 0; i < source.getNumProperties(); ++i)
        if (const auto name = source.getPropertyName (i); !clean.hasProperty (name))
            clean.setProperty (name, source.getProperty (name), nullptr);

    for (const auto& child : source)
        clean.appendChild (withFirstOfEachProperty (child), nullptr);
    return clean;
}

/** The document's elements without the text between them. Text has no place in a value tree, and
    the class library's conversion would have left it out anyway, after asserting. */
juce::XmlElement withoutText (const juce::XmlElement& document)
{
    juce::XmlElement copy (document);
    auto strip = [] (juce::XmlElement& element, auto& self) -> void
    {
        for (auto* child = element.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->isTextElement())
                element.removeChildElement (child, true);
            else
                self (*child, self);
            child = next;
        }
    };
    strip (copy, strip);
    return copy;
}

/** Sets the "value" of every PARAM of the tree that names the parameter (a document may name it
    more than once). */
void setStoredValue (juce::ValueTree& tree, const juce::String& parameterID, float value)
{
    for (auto child : tree)
        if (child.getProperty ("id").toString() == parameterID)
            child.setProperty ("value", value, nullptr);
}
} // namespace

PresetState::PresetState (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& s)
    : processor (p)
    , state (s)
    , stateType (s.state.getType())
{
    takeSnapshot();
}

std::unique_ptr<juce::XmlElement> PresetState::createXml()
{
    // Written fresh: whatever else a loaded document carried on its root or its elements lives on
    // in the parameter tree, and must not travel on into every later session and preset.
    // Taken while no load is half done, so the document is all of one state.
    const juce::ScopedLock oneLoadAtATime (loadLock);
    const auto copy = state.copyState();
    juce::ValueTree document (stateType);
    document.setProperty ("stateVersion", 1, nullptr);
    document.setProperty ("preset", getPresetName(), nullptr);

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto stored = copy.getChildWithProperty ("id", ranged->paramID).getProperty ("value");
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->paramID, nullptr);
        child.setProperty (
            "value", stored.isVoid() ? juce::var (ranged->convertFrom0to1 (ranged->getValue())) : stored,
            nullptr);
        document.appendChild (child, nullptr);
    }
    return document.createXml();
}

bool PresetState::applyXml (const juce::XmlElement& xml, bool keepContinuous)
{
    if (!xml.getTagName().equalsIgnoreCase (stateType.toString()))
    {
        releaseAttackHold();
        return false;
    }

    const juce::ScopedLock oneLoadAtATime (loadLock);

    // replaceState wants the tree's own type; a tag that differs only in case still loads.
    auto tree = withFirstOfEachProperty (juce::ValueTree::fromXml (withoutText (xml)));
    if (tree.getType() != stateType)
    {
        juce::ValueTree retyped (stateType);
        retyped.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = retyped;
    }
    // A "value" that is not a number would pass the class library's clamping as NaN and reach
    // the engine; it counts as missing, like a value that is not there at all.
    for (auto child : tree)
        if (const auto* value = child.getPropertyPointer ("value");
            value != nullptr && std::isnan ((double)*value))
            child.removeProperty ("value", nullptr);

    // A parameter the document leaves out returns to its default; the tree alone would keep
    // its current value.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || tree.getChildWithProperty ("id", ranged->paramID).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->paramID, nullptr);
        child.setProperty ("value", ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
        tree.appendChild (child, nullptr);
    }

    // What a load keeps goes into the document before it becomes the state: the audio thread
    // reads every value the state takes on the way, so a pad held or a Continuous switched on by
    // the file, even for an instant, would start an attack.
    setStoredValue (tree, triggerID, 0.0f);
    const auto* continuous = keepContinuous ? state.getParameter (continuousID) : nullptr;
    if (continuous != nullptr)
        setStoredValue (tree, continuousID, continuous->convertFrom0to1 (continuous->getValue()));

    // The tree becomes the live state, which the class library's timer writes on the message
    // thread; the stored values are read from a copy of their own.
    const auto stored = tree.createCopy();
    state.replaceState (tree);
    holdStoredValues (stored, continuous != nullptr ? continuousID : nullptr);

    setPresetName (xml.getStringAttribute ("preset"));
    releaseAttackHold();
    takeSnapshot();
    return true;
}

void PresetState::holdStoredValues (const juce::ValueTree& document, const char* keptID)
{
    // The tree leaves a parameter alone when the stored value already means what its current one
    // means: a bool a host set to 0.8 reads "on" and stays 0.8, a choice stays between two
    // indices. A restored session must hold exactly what it stores, snapped as the parameter
    // snaps, so every such value is set again, and the host hears of it.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || (keptID != nullptr && ranged->paramID == keptID))
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto stored = document.getChildWithProperty ("id", ranged->paramID).getProperty ("value");
        const float value =
            stored.isVoid() ? ranged->convertFrom0to1 (ranged->getDefaultValue()) : (float)(double)stored;
        const float exact =
            ranged->convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, value)));
        if (!juce::exactlyEqual (ranged->getValue(), exact))
            ranged->setValueNotifyingHost (exact);
    }
}

void PresetState::takeSnapshot()
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    const juce::ScopedLock hold (lock);
    snapshot = std::move (values);
}

bool PresetState::isReadableText (const void* data, int numBytes)
{
    // Every lead byte must be followed, inside the text, by exactly the continuation bytes it
    // announces. (juce::CharPointer_UTF8::isValidString does not check the continuation bytes.)
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || numBytes < 0)
        return false;

    for (int i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        const int extra = lead < 0x80   ? 0
                          : lead < 0xc2 ? -1
                          : lead < 0xe0 ? 1
                          : lead < 0xf0 ? 2
                          : lead < 0xf5 ? 3
                                        : -1;
        if (extra < 0 || extra >= numBytes - i)
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> PresetState::parseDocument (const juce::String& text, juce::String* whyNot)
{
    if (auto problem = StateTextCheck::problemWith (text); problem.isNotEmpty())
    {
        if (whyNot != nullptr)
            *whyNot = problem;
        return {};
    }

    auto document = juce::XmlDocument (text).getDocumentElement();
    if (document == nullptr && whyNot != nullptr)
        *whyNot = "is not well-formed XML";
    return document;
}

std::unique_ptr<juce::XmlElement> PresetState::parseSessionBlob (const void* data, int sizeInBytes,
                                                                 juce::String* whyNot)
{
    constexpr juce::uint32 magicNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicNumber)
    {
        if (whyNot != nullptr)
            *whyNot = "is not a session state";
        return {};
    }

    // The text may end before its declared length; it is then read as far as it goes.
    const auto declaredLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);
    const auto* text = static_cast<const char*> (data) + 8;
    if (length <= 0 || length > maxTextBytes || !isReadableText (text, length))
    {
        if (whyNot != nullptr)
            *whyNot = length <= 0             ? "holds no text"
                      : length > maxTextBytes ? "is too large"
                                              : "holds text that is not UTF-8";
        return {};
    }

    return parseDocument (juce::String::fromUTF8 (text, length), whyNot);
}

juce::String PresetState::getPresetName() const
{
    const juce::ScopedLock hold (lock);
    return presetName;
}

void PresetState::setPresetName (const juce::String& name)
{
    const juce::ScopedLock hold (lock);
    presetName = name;
}

void PresetState::setNotifyingHost (const char* parameterID, float normalisedValue)
{
    if (auto* parameter = state.getParameter (parameterID))
        parameter->setValueNotifyingHost (normalisedValue);
}
