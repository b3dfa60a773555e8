/*
 * Packs an XML element into a state block of magic, length and UTF-8 text, and unpacks such a
 * block, accepting a declared length longer than the data.
 */
#include "storage/presets/StateBlob.h"

#include "storage/xml/OutsideXml.h"

#include <cstring>

namespace presets
{
void writeStateBlob (const juce::XmlElement& xml, juce::MemoryBlock& block)
{
    const auto text = xml.toString();
    const auto utf8 = text.toUTF8();
    const auto length = std::strlen (utf8.getAddress());

    block.setSize (length + stateBlobOverhead, false);
    auto* bytes = static_cast<char*> (block.getData());
    std::memcpy (bytes, stateBlobMagic, 4);

    // Stored little-endian whatever the machine's byte order, so a block reads the same on every
    // platform.
    const auto littleEndianLength = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length));
    std::memcpy (bytes + 4, &littleEndianLength, 4);
    std::memcpy (bytes + 8, utf8.getAddress(), length);
    bytes[8 + length] = 0;
}

std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, std::size_t size)
{
    // A size of 8 or less leaves no byte of text after magic and length.
    if (data == nullptr || size <= 8 || std::memcmp (data, stateBlobMagic, 4) != 0)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    const juce::uint32 length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0 || (length & 0x80000000u) != 0)
        return nullptr;

    const auto available = static_cast<juce::uint64> (size) - 8u;
    // 64-bit arithmetic avoids overflow; with size 20 and length 100, only the 12 bytes present
    // are parsed.
    const auto taken = static_cast<std::size_t> (juce::jmin (static_cast<juce::uint64> (length), available));

    return parseOutsideXml (bytes + 8, taken);
}

std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int size)
{
    // A negative size would otherwise wrap to a huge unsigned count.
    if (size < 0)
        return nullptr;

    return readStateBlob (data, static_cast<std::size_t> (size));
}

bool loadsDefaultPreset (int wrapperType) noexcept { return wrapperType != 6; }
} // namespace presets
