#include "storage/xml/OutsideXml.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
constexpr std::string_view replacementCharacter { "\xef\xbf\xbd" };

/** JUCE reads an attribute value by appending each reference, and the text before it, to the value
    read so far, and every append measures and copies all of that value again: a value full of
    references costs the square of its length, and JUCE writes every character beyond ASCII and
    every line break of a note as a reference. The readers here never let JUCE see a reference in a
    value (see AttributeValue), so this bound applies only where JUCE reads a text itself (a start
    tag that repeats an attribute name): the bytes of value JUCE has read at each reference, summed
    over a document. At 2^30 JUCE takes 15 to 20 ms over one value of 46000
    references, and 0.8 s over 128 references after 8 MiB of text, the most costly shape; a note
    of 28000 characters beyond ASCII in 2000 lines lies just above it. */
constexpr std::size_t maxAttributeReferenceWork = std::size_t (1) << 30;

/** A value read from a start tag that held references. The text given to JUCE holds it empty, and
    the decoded value is set on JUCE's element afterwards; that is linear however long it is. */
struct AttributeValue
{
    std::size_t element;    // the start tag's position among all start tags, in document order
    int attribute;          // the attribute's position in its start tag
    std::size_t begin, end; // the value's bytes between its quotes in the text
    std::size_t juceWork;   // what JUCE's reader would spend on it (see maxAttributeReferenceWork)
    std::string decoded;
};

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char buffer[8] = {};
    const auto bytes = juce::CharPointer_UTF8 (buffer).getBytesRequiredFor (c);
    juce::CharPointer_UTF8 (buffer).write (c);
    out.append (buffer, bytes);
}

/** The length of the well-formed UTF-8 character at p, which has `available` bytes; 0 when the
    bytes there are no such character (a stray or overlong byte, a surrogate, a character cut off
    by the end, a code point beyond U+10FFFF). */
std::size_t characterLength (const unsigned char* p, std::size_t available) noexcept
{
    const auto first = p[0];

    if (first < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range allowed for the second byte

    if (first >= 0xc2 && first <= 0xdf)
        length = 2;
    else if (first == 0xe0)
        length = 3, low = 0xa0;
    else if (first == 0xed)
        length = 3, high = 0x9f;
    else if (first >= 0xe1 && first <= 0xef)
        length = 3;
    else if (first == 0xf0)
        length = 4, low = 0x90;
    else if (first == 0xf4)
        length = 4, high = 0x8f;
    else if (first >= 0xf1 && first <= 0xf3)
        length = 4;
    else
        return 0;

    if (available < length || p[1] < low || p[1] > high)
        return 0;

    for (std::size_t k = 2; k < length; ++k)
        if ((p[k] & 0xc0) != 0x80)
            return 0;

    return length;
}

/** The number of leading bytes that are well-formed UTF-8. */
std::size_t validUtf8Prefix (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;

    while (i < length)
    {
        const auto n = characterLength (bytes + i, length - i);

        if (n == 0)
            break;

        i += n;
    }

    return i;
}

/**
    Follows the path JUCE's XmlDocument takes through a text, building nothing but the decoded
    attribute values it is asked for, and says whether that path is safe: it counts the nesting
    JUCE would recurse into, notices where JUCE would come back to the same place for ever, and
    refuses the constructs JUCE mishandles. Where
    JUCE would stop with an error, the scan refuses too (JUCE would give nothing), so it never needs
    to follow JUCE past an error. The text must be valid UTF-8 ending in a zero byte; every mark-up
    character is ASCII, so the scan works on bytes.
*/
class DocumentScan
{
public:
    /** With `values`, each attribute value that holds a reference is decoded into it, in document
        order; without, the scan bounds JUCE's work on such values instead, as it reads them itself. */
    DocumentScan (const char* text, std::size_t length, std::vector<AttributeValue>* values = nullptr)
        : s (text), n (length), decodedValues (values)
    {}

    bool isSafe (XmlReach reach)
    {
        // The XML declaration is skipped as an instruction.
        if (skipSpace() != Skip::atMarkup)
            return false;

        // Entities of a document type run JUCE into endless recursion and file reads; the
        // product never writes one.
        if (startsWith ("<!DOCTYPE", i) || at (i) != '<')
            return false;

        const auto tag = readStartTag();

        switch (tag)
        {
            case Tag::open:
                return reach == XmlReach::rootElementOnly || readContent();
            case Tag::empty:
            case Tag::endedEarly:
            case Tag::endOfText:
                return true;
            case Tag::refused:
                break;
        }

        return false;
    }

private:
    enum class Skip
    {
        atMarkup,
        endOfText,
        unterminated
    };

    enum class Tag
    {
        empty,      // "/>"
        open,       // ">": content follows
        endedEarly, // JUCE ends the element without content after "name=" with no quote
        endOfText,  // the text ends inside the tag: JUCE keeps what it read
        refused
    };

    const char* s;
    std::size_t n;
    std::size_t i = 0;
    std::vector<AttributeValue>* decodedValues;
    std::size_t attributeReferenceWork = 0;
    std::size_t startTags = 0;
    std::vector<std::string_view> attributeNames; // of the start tag being read

    unsigned char at (std::size_t k) const noexcept { return k < n ? static_cast<unsigned char> (s[k]) : 0; }

    bool startsWith (std::string_view prefix, std::size_t k) const noexcept
    {
        return k <= n && std::string_view (s + k, n - k).substr (0, prefix.size()) == prefix;
    }

    /** For a lower-case ASCII prefix. */
    bool startsWithIgnoringCase (std::string_view prefix, std::size_t k) const noexcept
    {
        for (std::size_t p = 0; p < prefix.size(); ++p)
        {
            auto c = at (k + p);

            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char> (c - 'A' + 'a');

            if (c != static_cast<unsigned char> (prefix[p]))
                return false;
        }

        return true;
    }

    std::size_t find (std::string_view needle, std::size_t from) const noexcept
    {
        return from > n ? std::string_view::npos : std::string_view (s, n).find (needle, from);
    }

    /** JUCE's own test, which for ASCII is exactly these six. */
    static bool isSpace (unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    /** JUCE's identifier characters below 128. Above that its answer depends on the locale, so
        names holding such characters are refused. */
    static bool isNameCharacter (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == ':' || c == '.';
    }

    /** The end of the name at k, or npos when a character that JUCE might take as part of it follows. */
    std::size_t nameEnd (std::size_t k) const noexcept
    {
        while (isNameCharacter (at (k)))
            ++k;

        return at (k) >= 0x80 ? std::string_view::npos : k;
    }

    /** JUCE's skipNextWhiteSpace: white space, comments and processing instructions. JUCE goes on
        reading from inside an unterminated comment or instruction, so those are refused. */
    Skip skipSpace() noexcept
    {
        for (;;)
        {
            while (isSpace (at (i)))
                ++i;

            if (at (i) == 0)
                return Skip::endOfText;

            if (at (i) == '<' && startsWith ("!--", i + 1))
            {
                const auto close = find ("-->", i + 4);

                if (close == std::string_view::npos)
                    return Skip::unterminated;

                i = close + 3;
                continue;
            }

            if (at (i) == '<' && at (i + 1) == '?')
            {
                const auto close = find ("?>", i + 2);

                if (close == std::string_view::npos)
                    return Skip::unterminated;

                i = close + 2;
                continue;
            }

            return Skip::atMarkup;
        }
    }

    /** One of the five predefined entities (JUCE ignores their case) or a character reference to a
        Unicode scalar value, whose character it gives. JUCE turns any other name into text, or into
        elements, and reads past the end of its text on a cut "&#x". */
    bool readReference (juce::juce_wchar& character) noexcept
    {
        auto k = i + 1;

        for (const auto& [name, predefined] :
             { std::pair { std::string_view ("amp;"), '&' }, std::pair { std::string_view ("quot;"), '"' },
               std::pair { std::string_view ("apos;"), '\'' }, std::pair { std::string_view ("lt;"), '<' },
               std::pair { std::string_view ("gt;"), '>' } })
        {
            if (startsWithIgnoringCase (name, k))
            {
                i = k + name.size();
                character = static_cast<juce::juce_wchar> (predefined);
                return true;
            }
        }

        if (at (k) != '#')
            return false;

        ++k;
        const bool hex = at (k) == 'x' || at (k) == 'X';

        if (hex)
            ++k;

        const int maxDigits = hex ? 8 : 12; // JUCE's limits
        juce::int64 value = 0;
        int digits = 0;

        for (; at (k) != ';'; ++k)
        {
            const auto c = at (k);
            const int digit =
                hex ? juce::CharacterFunctions::getHexDigitValue (c) : (c >= '0' && c <= '9' ? c - '0' : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            value = value * (hex ? 16 : 10) + digit;
        }

        if (digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i = k + 1;
        character = static_cast<juce::juce_wchar> (value);
        return true;
    }

    /** A quoted attribute value; false when it is not closed (JUCE reports it, or in one case reads
        an empty value from the opening quote), holds a reference refused above, or, read by JUCE
        itself, would take it too long. */
    bool readQuoted (int attribute)
    {
        const auto quote = at (i++);
        const auto begin = i;
        std::size_t valueBytes = 0; // what JUCE has appended to the value so far
        std::size_t juceWork = 0;
        std::string decoded;
        bool hasReference = false;
        auto segmentStart = i;

        for (;;)
        {
            const auto c = at (i);

            if (c == quote || c == 0)
                break;

            if (c != '&')
            {
                ++i;
                continue;
            }

            juce::juce_wchar character = 0;
            const auto segmentBytes = i - segmentStart;

            if (! readReference (character))
                return false;

            hasReference = true;

            // JUCE measures and copies the value read so far for the text before the reference
            // and again for its character.
            valueBytes += segmentBytes;
            const auto referenceWork = valueBytes;
            juceWork += referenceWork;
            valueBytes += juce::CharPointer_UTF8::getBytesRequiredFor (character);

            if (decodedValues != nullptr)
            {
                decoded.append (s + segmentStart, segmentBytes);
                appendUtf8 (decoded, character);
            }
            else if ((attributeReferenceWork += referenceWork) > maxAttributeReferenceWork)
            {
                return false;
            }

            segmentStart = i;
        }

        if (at (i) == 0)
            return false;

        if (hasReference && decodedValues != nullptr)
        {
            decoded.append (s + segmentStart, i - segmentStart);
            decodedValues->push_back ({ startTags - 1, attribute, begin, i, juceWork, std::move (decoded) });
        }

        ++i;
        return true;
    }

    /** JUCE's readNextElement up to the end of the start tag, from the '<'. */
    Tag readStartTag()
    {
        const auto firstValue = decodedValues != nullptr ? decodedValues->size() : 0;
        attributeNames.clear();
        const auto tag = readStartTagParts();

        if (tag == Tag::refused || decodedValues == nullptr || decodedValues->size() == firstValue)
            return tag;

        std::sort (attributeNames.begin(), attributeNames.end());

        if (std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end())
            return tag;

        // A value set by name afterwards could land on another attribute of the same name, so JUCE
        // reads the values of this tag itself.
        for (auto k = firstValue; k < decodedValues->size(); ++k)
            attributeReferenceWork += (*decodedValues)[k].juceWork;

        decodedValues->resize (firstValue);
        return attributeReferenceWork > maxAttributeReferenceWork ? Tag::refused : tag;
    }

    Tag readStartTagParts()
    {
        ++i;
        ++startTags;
        int attribute = 0;
        auto end = nameEnd (i);

        if (end == i)
        {
            // JUCE allows space between '<' and the name.
            if (skipSpace() == Skip::unterminated)
                return Tag::refused;

            end = nameEnd (i);
        }

        if (end == std::string_view::npos || end == i)
            return Tag::refused;

        i = end;

        for (;;)
        {
            if (skipSpace() == Skip::unterminated)
                return Tag::refused;

            const auto c = at (i);

            if (c == '/' && at (i + 1) == '>')
            {
                i += 2;
                return Tag::empty;
            }

            if (c == '>')
            {
                ++i;
                return Tag::open;
            }

            if (c == 0)
                return Tag::endOfText;

            if (! isNameCharacter (c))
                return Tag::refused; // an illegal character, or one JUCE may take as a name

            const auto nameStart = i;
            i = nameEnd (i);

            if (i == std::string_view::npos)
                return Tag::refused;

            const std::string_view name (s + nameStart, i - nameStart);

            if (skipSpace() == Skip::unterminated || at (i) != '=')
                return Tag::refused;

            ++i;

            if (skipSpace() == Skip::unterminated)
                return Tag::refused;

            if (at (i) != '"' && at (i) != '\'')
                return Tag::endedEarly;

            if (! readQuoted (attribute++))
                return Tag::refused;

            attributeNames.push_back (name);
        }
    }

    /** JUCE's readChildElements, with the nesting kept in a count instead of on the stack, until the
        root element ends. */
    bool readContent()
    {
        int depth = 1;

        for (;;)
        {
            const auto before = i;

            if (skipSpace() != Skip::atMarkup)
                return false;

            if (at (i) == '<' && at (i + 1) == '/')
            {
                const auto close = find (">", i);

                // Without a '>' every open element ends here and JUCE reads no further.
                if (close == std::string_view::npos)
                    return true;

                i = close + 1;

                if (--depth == 0)
                    return true;

                continue;
            }

            if (at (i) == '<' && startsWith ("![CDATA[", i + 1))
            {
                const auto close = find ("]]>", i + 9);

                if (close == std::string_view::npos)
                    return false;

                i = close + 3;
                continue;
            }

            if (at (i) == '<')
            {
                switch (readStartTag())
                {
                    case Tag::open:
                        if (++depth > maxOutsideXmlDepth)
                            return false;
                        continue;
                    case Tag::empty:
                    case Tag::endedEarly:
                        continue;
                    case Tag::endOfText:
                    case Tag::refused:
                        return false;
                }
            }

            // Text. JUCE reads it again from before the skipped space, taking comments but no
            // instructions in its stride; when it cannot get past the first thing there (an
            // instruction followed by text) it would come back to the same place for ever.
            i = before;

            for (;;)
            {
                const auto c = at (i);

                if (c == '<')
                {
                    if (! startsWith ("!--", i + 1))
                        break;

                    const auto close = find ("-->", i + 4);

                    if (close == std::string_view::npos)
                        return false;

                    i = close + 3;
                    continue;
                }

                if (c == 0)
                    return false;

                if (c == '&')
                {
                    juce::juce_wchar character = 0;

                    if (! readReference (character))
                        return false;

                    continue;
                }

                ++i;
            }

            if (i == before)
                return false;
        }
    }
};

using ValueIterator = std::vector<AttributeValue>::const_iterator;

/** Puts the decoded values on the element and those below it, which JUCE read from the text with
    the values empty: JUCE's elements, text elements aside, are the start tags in document order,
    and none of those tags has two attributes of one name (the scan leaves such a tag's values to
    JUCE), so setting a value by name sets that attribute. False when an element does not have an
    empty value where the scan saw one. */
bool restoreValues (juce::XmlElement& e, std::size_t& startTag, ValueIterator& next, ValueIterator end)
{
    if (next == end)
        return true;

    const auto tag = startTag++;

    for (; next != end && next->element == tag; ++next)
    {
        if (next->attribute >= e.getNumAttributes() || e.getAttributeValue (next->attribute).isNotEmpty())
            return false;

        const auto name = e.getAttributeName (next->attribute);
        e.setAttribute (name, juce::String::fromUTF8 (next->decoded.data(), static_cast<int> (next->decoded.size())));
    }

    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement() && ! restoreValues (*child, startTag, next, end))
            return false;

    return true;
}

bool isSafeUtf8Text (const char* bytes, std::size_t length, XmlReach reach)
{
    return length <= maxOutsideXmlBytes && DocumentScan (bytes, length).isSafe (reach);
}

std::unique_ptr<juce::XmlElement> parseValidText (const juce::String& text, XmlReach reach)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    std::vector<AttributeValue> values;

    if (length > maxOutsideXmlBytes || ! DocumentScan (bytes, length, &values).isSafe (reach))
        return nullptr;

    if (values.empty())
        return juce::XmlDocument (text).getDocumentElement (reach == XmlReach::rootElementOnly);

    // JUCE is given the text with those values empty.
    std::string withoutValues;
    withoutValues.reserve (length);
    std::size_t copied = 0;

    for (const auto& value : values)
    {
        withoutValues.append (bytes + copied, value.begin - copied);
        copied = value.end;
    }

    withoutValues.append (bytes + copied, length - copied);
    juce::XmlDocument document (juce::String::fromUTF8 (withoutValues.data(), static_cast<int> (withoutValues.size())));
    auto root = document.getDocumentElement (reach == XmlReach::rootElementOnly);

    std::size_t startTag = 0;
    auto next = values.cbegin();

    if (root == nullptr || ! restoreValues (*root, startTag, next, values.cend()) || next != values.cend())
        return nullptr;

    return root;
}
} // namespace

juce::String outsideXmlText (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto length = zero != nullptr ? static_cast<std::size_t> (zero - bytes) : size;

    if (length > maxOutsideXmlBytes)
        return {};

    auto valid = validUtf8Prefix (bytes, length);

    if (valid == length)
        return juce::String::fromUTF8 (bytes, static_cast<int> (length));

    std::string repaired (bytes, valid);
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*> (bytes);

    while (valid < length)
    {
        const auto n = characterLength (unsignedBytes + valid, length - valid);

        if (n == 0)
        {
            repaired += replacementCharacter;
            ++valid;
        }
        else
        {
            repaired.append (bytes + valid, n);
            valid += n;
        }
    }

    if (repaired.size() > maxOutsideXmlBytes)
        return {};

    return juce::String::fromUTF8 (repaired.data(), static_cast<int> (repaired.size()));
}

bool isSafeToParse (const juce::String& text, XmlReach reach)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    return validUtf8Prefix (bytes, length) == length && isSafeUtf8Text (bytes, length, reach);
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const void* data, std::size_t size, XmlReach reach)
{
    return parseValidText (outsideXmlText (data, size), reach);
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text, XmlReach reach)
{
    // A string that JUCE built from outside bytes may hold broken UTF-8 of its own.
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    if (length > maxOutsideXmlBytes)
        return nullptr;

    if (validUtf8Prefix (bytes, length) == length)
        return parseValidText (text, reach);

    return parseValidText (outsideXmlText (bytes, length), reach);
}
