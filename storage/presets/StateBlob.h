#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace presets
{
/** The first four bytes of every state block the processor writes. */
inline constexpr const char* stateBlobMagic = "VC2!";

/** Replaces the block's contents by "VC2!", the UTF-8 length as 32-bit little-endian, the UTF-8
    text of the element and a zero byte. */
void writeStateBlob (const juce::XmlElement& xml, juce::MemoryBlock& block);

/** The element of a block written by writeStateBlob; null when the block is not one. */
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int size);

/** Whether an instance loads the default preset when it starts; the wrapper type uses the
    product's numbering (6: AAX). */
bool loadsDefaultPreset (int wrapperType) noexcept;
} // namespace presets
