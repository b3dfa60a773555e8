#pragma once

#include <juce_core/juce_core.h>

/** How the editor and the preset browser load and save documents. Message thread. */
class PresetLoader
{
public:
    virtual ~PresetLoader() = default;

    /** Loads the preset a library URL names; false when it failed (the user has been told). */
    virtual bool loadPreset (const juce::String& url) = 0;
    /** Takes the MIDI program change list stored in a preset; the document is not touched. */
    virtual void loadMidiProgramList (const juce::String& url) = 0;
    /** Applies a partset as one undoable edit; always true (failures are shown to the user). */
    virtual bool loadPartset (int partsetId, const juce::String& url) = 0;
    /** Saves the document over the user preset it came from; a failure is logged and shown to the
        user. */
    virtual void saveCurrentPreset() = 0;
    /** Saves the document to the file its path names, as saveCurrentPreset does, but leaves telling
        the user to the caller: a failure is logged and thrown as std::runtime_error with the text
        for the user, and the document stays as it was. */
    virtual void writeCurrentPreset() = 0;
    /** Puts the URL at the front of the recent presets and stores the list. */
    virtual bool addRecentPreset (const juce::String& url) = 0;
};
