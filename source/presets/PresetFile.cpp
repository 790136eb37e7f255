#include "PresetFile.h"
#include "PresetState.h"

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || file.getSize() > maxBytes || !readBytes (file, data) ||
        (juce::int64)data.getSize() > maxBytes)
        return {};

    return parse (data);
}

bool PresetFile::readBytes (const juce::File& file, juce::MemoryBlock& data)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;

    // The size can change between a check and the read, and a device has none: the read has its
    // own limit.
    data.reset();
    in.readIntoMemoryBlock (data, (juce::pointer_sized_int)maxBytes + 1);
    return true;
}

std::unique_ptr<juce::XmlElement> PresetFile::parse (const juce::MemoryBlock& data, juce::String* whyNot)
{
    // A file with a UTF-16 byte-order mark is converted code unit by code unit; anything else is
    // taken as UTF-8 and must be valid.
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const bool utf16 = data.getSize() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
                                               juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    if (!utf16 && !PresetState::isReadableText (data.getData(), (int)data.getSize()))
    {
        if (whyNot != nullptr)
            *whyNot = "holds text that is not UTF-8";
        return {};
    }

    const auto text = juce::String::createStringFromData (data.getData(), (int)data.getSize());
    return PresetState::parseDocument (text, whyNot);
}

bool PresetFile::write (const juce::XmlElement& document, const juce::File& target)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat());

    // Not the preset extension, so a save in progress (or one cut short) never shows up as a preset.
    const auto temporary = target.getParentDirectory().getNonexistentChildFile (
        target.getFileNameWithoutExtension() + "_saving", ".tmp", false);
    juce::TemporaryFile swap (target, temporary);

    {
        // Unbuffered, so a short write (a full disk) is reported by write() instead of being
        // dropped by a flush that cannot fail.
        juce::FileOutputStream out (swap.getFile(), 0);
        if (!out.openedOk() || !out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (swap.getFile().getSize() != (juce::int64)text.getDataSize())
        return false;

    return swap.overwriteTargetFileWithTemporary();
}
