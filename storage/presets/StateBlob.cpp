#include "storage/presets/StateBlob.h"

#include <cstring>

namespace presets
{
void writeStateBlob (const juce::XmlElement& xml, juce::MemoryBlock& block)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    const auto utf8 = text.toUTF8();
    const auto length = static_cast<juce::uint32> (std::strlen (utf8.getAddress()));

    block.reset();
    juce::MemoryOutputStream out (block, false);
    out.write (stateBlobMagic, 4);
    out.writeInt (static_cast<int> (length));
    out.write (utf8.getAddress(), length);
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int size)
{
    if (data == nullptr || size < 9 || std::memcmp (data, stateBlobMagic, 4) != 0)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length < 0 || length > size - 8)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, length));
}

bool loadsDefaultPreset (int wrapperType) noexcept { return wrapperType != 6; }
} // namespace presets
