#pragma once

// Builders of the byte forms presets travel in: state blocks and VST 2 program and bank files,
// written here byte by byte so that the readers are checked against the layout, not themselves.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace preset_testing
{
using Bytes = std::vector<std::uint8_t>;

inline void putLittle32 (Bytes& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
}

inline void putBig32 (Bytes& bytes, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        bytes.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
}

/** "VC2!", the length (by default the text's), the text and a zero byte. */
inline Bytes makeStateBlock (const std::string& text, std::int64_t lengthField = -1)
{
    Bytes bytes { 'V', 'C', '2', '!' };
    putLittle32 (bytes,
                 static_cast<std::uint32_t> (lengthField < 0 ? static_cast<std::int64_t> (text.size()) : lengthField));
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

/** A VST 2 file around a chunk: the header words up to the chunk size at 56 (program) or 156
    (bank), big-endian unless asked otherwise. */
inline Bytes makeVstFile (bool bank, const Bytes& chunk, bool littleEndianHeader = false,
                          std::int64_t chunkSizeField = -1)
{
    Bytes bytes;
    auto put = [&] (std::uint32_t v) { littleEndianHeader ? putLittle32 (bytes, v) : putBig32 (bytes, v); };
    put (0x43636e4b);                       // "CcnK"
    put (0);                                // byte size, ignored
    put (bank ? 0x46426368u : 0x46504368u); // "FBCh" / "FPCh"
    put (1);                                // format version
    put (0x506c6e32);                       // unique id
    put (1);                                // plug-in version
    put (1);                                // parameters / programs
    bytes.resize (bank ? 156u : 56u, 0);    // name, or current program and reserved
    put (static_cast<std::uint32_t> (chunkSizeField < 0 ? static_cast<std::int64_t> (chunk.size()) : chunkSizeField));
    bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

inline bool writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.data(), bytes.size());
}

/** A "Program" with the given name and parameters, by default of this product's current version. */
inline std::unique_ptr<juce::XmlElement> makeProgram (const juce::String& name,
                                                      std::initializer_list<std::pair<const char*, double>> values,
                                                      const juce::String& application = "Pellin2", int version = 2)
{
    auto program = std::make_unique<juce::XmlElement> ("Program");
    if (version >= 0)
        program->setAttribute ("Version", version);
    program->setAttribute ("Application", application);
    program->setAttribute ("Name", name);
    auto* parameters = program->createNewChildElement ("Parameters");
    for (const auto& [id, value] : values)
        parameters->setAttribute (id, value);
    return program;
}

/** A "Bank" of programs named "P1" to "Pn", program i setting "Gain" to i / 1000. */
inline std::unique_ptr<juce::XmlElement> makeBank (int count)
{
    auto bank = std::make_unique<juce::XmlElement> ("Bank");
    bank->setAttribute ("Version", 1);
    bank->setAttribute ("Application", "Pellin2");
    for (int i = 1; i <= count; ++i)
        bank->addChildElement (makeProgram ("P" + juce::String (i), { { "Gain", i / 1000.0 } }).release());
    return bank;
}

inline std::string toText (const juce::XmlElement& xml) { return xml.toString().toStdString(); }
} // namespace preset_testing
