#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    The one way this program parses XML that came from outside it: state blocks from the host,
    preset, bank, partset and VST files, folder scans and XML kept in the settings file.

    JUCE's XML reader trusts its input. Given hostile text it recurses once per nesting level until
    the stack overflows, spins for ever on a processing instruction inside an element followed by
    text, expands entities of a document type declaration without end, and reads past the end of its
    text on a cut multi-byte character or a cut "&#x" reference; and it reads an attribute value in
    time growing with the square of its references, which a long note or list of names beyond
    ASCII is full of. Everything here checks the text first, in one linear pass, and hands to JUCE
    only what it reads safely, with every attribute value that holds a reference decoded here and
    set on JUCE's element afterwards; anything else gives null, which every caller already turns
    into its own message for a file or block it cannot read.

    All functions are safe on any thread; they keep no state.
*/

/** How much of a document to read. */
enum class XmlReach
{
    wholeDocument,
    /** The root element with its attributes and no children, as the folder scan lists files. */
    rootElementOnly
};

/** The largest outside document read. A bank of every factory preset is well under 1 MiB. */
inline constexpr std::size_t maxOutsideXmlBytes = 8 * 1024 * 1024;
/** The deepest nesting of elements read; the product's own documents are five levels deep. */
inline constexpr int maxOutsideXmlDepth = 64;

/** The document element of outside bytes taken as UTF-8 text up to the first zero byte or the
    end, whichever comes first; null when the text is too long, not XML, or not safe to parse.
    Never reads outside [data, data + size). */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const void* data, std::size_t size,
                                                   XmlReach reach = XmlReach::wholeDocument);

/** The same for text already in a string, such as a value of the settings file. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text, XmlReach reach = XmlReach::wholeDocument);

/** The text of outside bytes: UTF-8 up to the first zero byte or the end, with every byte that
    does not belong to a well-formed UTF-8 character replaced by U+FFFD, so that no JUCE string
    function can read past its end. Empty when the bytes are more than maxOutsideXmlBytes. */
juce::String outsideXmlText (const void* data, std::size_t size);

/** Whether JUCE's reader can be given the text: not longer than maxOutsideXmlBytes, valid UTF-8,
    no document type declaration, nesting no deeper than maxOutsideXmlDepth, nothing that makes the
    reader loop, and only the predefined and numeric character references. May refuse a damaged
    document that JUCE would partly read; never accepts one it cannot. */
bool isSafeToParse (const juce::String& text, XmlReach reach = XmlReach::wholeDocument);
