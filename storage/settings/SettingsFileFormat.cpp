#include "storage/settings/SettingsFileFormat.h"

#include "storage/xml/OutsideXml.h"

#include <cstring>

namespace settings
{
namespace
{
const char* const rootTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** The first word of juce::PropertiesFile's binary form. */
constexpr juce::uint32 binaryMagic = juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
/** Far more values than the store and its users keep; a count above it is not a count the
    product wrote. */
constexpr juce::uint32 maxBinaryValues = 4096;

/** One zero-ended UTF-8 text at the position, which moves past its zero; nothing when the bytes
    end first. */
std::optional<juce::String> readText (const char* bytes, std::size_t size, std::size_t& position)
{
    const auto* start = bytes + position;
    const auto* zero = static_cast<const char*> (std::memchr (start, 0, size - position));

    if (zero == nullptr)
        return std::nullopt;

    const auto length = static_cast<std::size_t> (zero - start);
    position += length + 1;
    return outsideXmlText (start, length);
}

std::optional<juce::StringPairArray> parseBinary (const char* bytes, std::size_t size)
{
    if (size < 8 || juce::ByteOrder::littleEndianInt (bytes) != binaryMagic)
        return std::nullopt;

    const auto count = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (count > maxBinaryValues)
        return std::nullopt;

    juce::StringPairArray values (false);
    std::size_t position = 8;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto key = readText (bytes, size, position);
        const auto value = key.has_value() ? readText (bytes, size, position) : std::nullopt;

        if (! value.has_value())
            return std::nullopt;

        if (key->isNotEmpty())
            values.set (*key, *value);
    }

    // JUCE writes nothing after the last pair.
    if (position != size)
        return std::nullopt;

    return values;
}

std::optional<juce::StringPairArray> parseXml (const char* bytes, std::size_t size)
{
    // JUCE's reader of a file skips a byte order mark; the checked reader takes text only.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    const auto root = parseOutsideXml (bytes, size);

    if (root == nullptr || ! root->hasTagName (rootTag))
        return std::nullopt;

    juce::StringPairArray values (false);

    // As juce::PropertiesFile reads its XML form.
    for (auto* value : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* element = value->getFirstChildElement();
        values.set (name,
                    element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                       : value->getStringAttribute (valueAttribute));
    }

    return values;
}
} // namespace

std::optional<juce::StringPairArray> parseSettingsFile (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 4 && juce::ByteOrder::littleEndianInt (data) == binaryMagic)
        return parseBinary (data, size);

    return parseXml (data, size);
}

juce::MemoryBlock formatSettingsFile (const juce::StringPairArray& values)
{
    juce::XmlElement document (rootTag);
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, keys[i]);

        // JUCE tries every value as XML; only one that starts like an element can be one, and
        // long lists of names are spared the attempt.
        auto child = texts[i].trimStart().startsWithChar ('<') ? parseOutsideXml (texts[i]) : nullptr;

        if (child != nullptr)
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, texts[i]);
    }

    const auto text = document.toString();
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace settings
