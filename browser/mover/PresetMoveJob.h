#pragma once

#include "storage/library/FileTransfer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManagerPage;

/**
    The state of one drop of presets on a folder of the tree, from the drop until its last preset
    has been handled. While a question or notice is open, only the alert's answer owns it. It
    reaches the preset manager page only through a safe pointer: a page deleted while an alert was
    open ends the job untouched. [message thread]
*/
class PresetMoveJob
{
public:
    /** lines are the drag text's lines; alerts attach to the alert owner (the editor). */
    PresetMoveJob (juce::Component* alertOwner, const juce::StringArray& lines, const juce::String& destinationUrl,
                   bool forceCopy, PresetManagerPage& page);
    ~PresetMoveJob();

    /** Makes the next dragged preset the current one, skipping empty URL lines; false when the
        lines are exhausted. */
    bool takeNext();

    /** The page, or null once it has been deleted. */
    PresetManagerPage* getPage() const noexcept { return pageComponent != nullptr ? &page : nullptr; }
    /** The component the job's alerts attach to, or null once it has been deleted. */
    juce::Component* getAlertOwner() const noexcept { return alertOwner.getComponent(); }
    /** Both the page and the owner of the alerts are still there. */
    bool isLive() const noexcept { return getPage() != nullptr && getAlertOwner() != nullptr; }

    const juce::String& getDestinationUrl() const noexcept { return destinationUrl; }
    const juce::String& getCurrentUrl() const noexcept { return currentUrl; }
    bool isMove() const noexcept { return move; }
    int getPosition() const noexcept { return position; }

    /** Writes the preset element as an XML document to a file of that name in the job's own
        temporary folder, replacing one left there by an earlier preset of the job; returns the
        file, or a non-existent file when it could not be written. fileName is one path segment. */
    juce::File writeTemporaryPreset (const juce::XmlElement& preset, const juce::String& fileName);

    /** The file name a preset written out from its XML gets: its "Name" as one legal path segment
        (no separators or control characters, never "." or ".."; "untitled" when nothing is left),
        with ".xml" appended. */
    static juce::String fileNameFor (const juce::XmlElement& preset);

private:
    juce::Component::SafePointer<juce::Component> alertOwner;
    juce::StringArray lines;
    juce::String destinationUrl;
    bool forceCopy;
    juce::Component::SafePointer<juce::Component> pageComponent;
    PresetManagerPage& page;
    int position = 1;
    juce::String currentUrl;
    bool move = false;
    PrivateTemporaryFolder temporaryFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMoveJob)
};
