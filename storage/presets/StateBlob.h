#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace presets
{
/** The first four bytes of every state block (the 32-bit value 0x21324356, little-endian). */
inline constexpr const char* stateBlobMagic = "VC2!";
/** Magic, length and the closing zero byte. */
inline constexpr int stateBlobOverhead = 9;

/** Replaces the block's contents by "VC2!", the UTF-8 length of the element's XML document as
    32-bit little-endian, the UTF-8 text and a zero byte. */
void writeStateBlob (const juce::XmlElement& xml, juce::MemoryBlock& block);

/** The element of a state block; null when the block is too short, lacks the magic, has a length
    of 0 or with its top bit set, or does not hold XML. A length beyond the data reads the text
    that is there. Never reads outside [data, data + size). */
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int size);
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, std::size_t size);

/** Whether an instance loads the default preset when it starts; the wrapper type uses the
    product's numbering (6: AAX). */
bool loadsDefaultPreset (int wrapperType) noexcept;
} // namespace presets
