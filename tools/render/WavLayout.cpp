/*
 * Walks the chunks of a RIFF or RF64 file to learn its frame size, whether its encoding can be
 * decoded, and how many frames it claims against how many it holds. The format chunk must come
 * before the data chunk, where the walk ends; isWav is set only there.
 */
#include "WavLayout.h"

namespace
{
// Packs the first character into the lowest byte, matching the little-endian readInt().
constexpr int chunkName (const char* name)
{
    return (int)((juce::uint32) (juce::uint8)name[0] | ((juce::uint32) (juce::uint8)name[1] << 8) |
                 ((juce::uint32) (juce::uint8)name[2] << 16) | ((juce::uint32) (juce::uint8)name[3] << 24));
}

juce::String nameOfEncoding (int tag, int bits)
{
    switch (tag)
    {
        case 1:
            return juce::String (bits) + "-bit integer PCM";
        case 2:
        case 0x11:
            return "ADPCM";
        case 3:
            return juce::String (bits) + "-bit floating point";
        case 6:
            return "A-law";
        case 7:
            return "mu-law";
        case 0x50:
        case 0x55:
            return "MPEG audio";
        default:
            return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
    }
}

/** Empty when the reader decodes it; else the encoding's name. */
juce::String unsupportedEncoding (int tag, int bits)
{
    // Floating point is accepted only at 32 bits, so a 64-bit float file is reported by name.
    const bool decodable =
        (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (tag == 3 && bits == 32);
    return decodable ? juce::String() : nameOfEncoding (tag, bits);
}
} // namespace

WavLayout readWavLayout (const juce::File& file)
{
    WavLayout layout;
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return layout;

    const auto fileSize = in.getTotalLength();
    const int riff = in.readInt();
    in.readInt();
    if ((riff != chunkName ("RIFF") && riff != chunkName ("RF64")) || in.readInt() != chunkName ("WAVE"))
        return layout;

    juce::int64 rf64DataSize = -1;
    bool haveFormat = false;
    while (!in.isExhausted())
    {
        const int type = in.readInt();
        // Going through uint32 keeps lengths of 2 GiB and more from turning negative.
        const auto length = (juce::int64) (juce::uint32)in.readInt();
        const auto start = in.getPosition();

        if (type == chunkName ("ds64"))
        {
            in.readInt64(); // the RIFF size
            rf64DataSize = in.readInt64();
        }
        else if (type == chunkName ("fmt "))
        {
            int tag = (juce::uint16)in.readShort();
            layout.numChannels = (juce::uint16)in.readShort();
            in.readInt();   // sample rate: the class library's reader reports it
            in.readInt();   // bytes per second
            in.readShort(); // block align: the decoder reads channels * bits / 8 bytes a frame
            const int bits = (juce::uint16)in.readShort();
            layout.bytesPerFrame = layout.numChannels * bits / 8;
            // An extensible format hides the real tag in its sub-format, which needs the 40-byte
            // form of the chunk.
            if (tag == 0xfffe && length >= 40)
            {
                in.readShort();                     // extension size
                in.readShort();                     // valid bits
                in.readInt();                       // channel mask
                tag = (juce::uint16)in.readShort(); // the sub-format's first two bytes are the tag
            }
            layout.unsupported = unsupportedEncoding (tag, bits);
            haveFormat = true;
        }
        else if (type == chunkName ("data"))
        {
            if (!haveFormat)
                return layout;
            // RF64 marks an oversized length with 0xffffffff and keeps the real one in ds64.
            const auto claimedBytes = (length == 0xffffffff && rf64DataSize >= 0) ? rf64DataSize : length;
            // Cuts the claim at the end of the file: 4000 claimed bytes with 1000 present, at 4
            // bytes a frame, give 1000 claimed and 250 held frames.
            const auto heldBytes = std::min (claimedBytes, std::max<juce::int64> (0, fileSize - start));
            // Avoids dividing by zero, as for one 4-bit channel.
            const int frame = std::max (1, layout.bytesPerFrame);
            layout.claimedFrames = claimedBytes / frame;
            layout.heldFrames = heldBytes / frame;
            layout.isWav = true;
            return layout;
        }

        // Seeks from the chunk's start, however much was read. Chunks are padded to even sizes, so
        // a length of 5 skips 6 bytes.
        if (!in.setPosition (start + length + (length & 1)))
            break;
    }
    return layout;
}
