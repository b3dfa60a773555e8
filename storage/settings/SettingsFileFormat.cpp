#include "storage/settings/SettingsFileFormat.h"

#include "storage/xml/OutsideXml.h"

#include <cstring>
#include <unordered_map>

namespace settings
{
namespace
{
const char* const rootTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** How juce::PropertiesFile gives back a value kept as an element. */
juce::XmlElement::TextFormat elementFormat() { return juce::XmlElement::TextFormat().singleLine().withoutHeader(); }

/** The first word of juce::PropertiesFile's binary form. */
constexpr juce::uint32 binaryMagic = juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
/** Far more values than the store and its users keep; a count above it is not a count the
    product wrote. */
constexpr juce::uint32 maxBinaryValues = 4096;

/** Values in the order their keys first come; a key that comes again replaces its value in place,
    as juce::StringPairArray does, but without searching the list for every key. */
class OrderedValues
{
public:
    void set (const juce::String& key, const juce::String& value)
    {
        const auto [position, added] = positions.emplace (key, values.size());

        if (added)
            values.emplace_back (key, value);
        else
            values[position->second].second = value;
    }

    SettingsValues take() { return std::move (values); }

private:
    SettingsValues values;
    std::unordered_map<juce::String, std::size_t> positions;
};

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

std::optional<SettingsValues> parseBinary (const char* bytes, std::size_t size)
{
    if (size < 8 || juce::ByteOrder::littleEndianInt (bytes) != binaryMagic)
        return std::nullopt;

    const auto count = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (count > maxBinaryValues)
        return std::nullopt;

    OrderedValues values;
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

    return values.take();
}

std::optional<SettingsValues> parseXml (const char* bytes, std::size_t size)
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

    OrderedValues values;

    // As juce::PropertiesFile reads its XML form.
    for (auto* value : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* element = value->getFirstChildElement();
        values.set (name,
                    element != nullptr ? element->toString (elementFormat())
                                       : value->getStringAttribute (valueAttribute));
    }

    return values.take();
}
} // namespace

std::optional<SettingsValues> parseSettingsFile (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 4 && juce::ByteOrder::littleEndianInt (data) == binaryMagic)
        return parseBinary (data, size);

    return parseXml (data, size);
}

juce::MemoryBlock formatSettingsFile (const SettingsValues& values)
{
    juce::XmlElement document (rootTag);

    // Each element goes in front of the ones after it: adding at the end walks the whole list.
    for (auto pair = values.rbegin(); pair != values.rend(); ++pair)
    {
        const auto& [key, text] = *pair;
        auto* element = new juce::XmlElement (valueTag);
        element->setAttribute (nameAttribute, key);

        // Only text that starts like an element can be one, which spares long lists of names the
        // attempt; and only one that JUCE's reader gives back to the letter is kept as an element.
        auto child = text.startsWithChar ('<') ? parseOutsideXml (text) : nullptr;

        if (child != nullptr && child->toString (elementFormat()) == text)
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, text);

        document.prependChildElement (element);
    }

    const auto text = document.toString();
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace settings
