#include "VelnProcessor.h"

namespace
{
/** The text of a session blob in the class library's binary XML form (see copyXmlToBinary: the
    magic number "VC2!", the text's length, the text), or an empty string when the blob is not one
    or its text is not safe to parse. */
juce::String blobText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return {};

    const auto declaredLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);
    const auto* text = static_cast<const char*> (data) + 8;
    if (length <= 0 || !PresetState::isReadableText (text, length))
        return {};

    return juce::String::fromUTF8 (text, length);
}
} // namespace

void VelnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = presetState.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = PresetState::parseDocument (blobText (data, sizeInBytes)))
        presetState.applyXml (*xml, false);
    else
        presetState.releaseAttackHold();
}
