#pragma once

#include <juce_core/juce_core.h>

/** One preset that the finder found, copied by value into the browser's lists. */
struct PresetDescriptor
{
    /** Where a found preset comes from. */
    enum Kind
    {
        bankChunkProgram = 0, // program of the bank the host state delivered, "[BkCk]/n"
        factoryPreset = 1,    // "[Fact]/n"
        userPresetFile = 2,   // "[User]/.../name.xml"
        userBankProgram = 3,  // "[UsBk]/.../bank.xml/n"
        vstBankProgram = 4,   // "[UsFb]/.../bank.fxb/n"
        vstProgramFile = 5    // "[UsFp]/.../name.fxp", or a one-program "[UsFb]/.../bank.fxb/0"
    };

    juce::String url;       // library URL that loads the preset
    juce::String folderUrl; // "[Fact]", "[BkCk]" or the URL of the scanned folder
    juce::String name;
    juce::String tags;
    juce::String author;
    juce::String notes;
    int kind = factoryPreset;
    bool inBank = false;
    bool hasTime = false;
    juce::int64 modificationTime = 0; // milliseconds since 1970, 0 when there is none
};
