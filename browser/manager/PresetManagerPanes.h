#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The MIDI program change list of the program-list mode: one link (preset name and URL) per
    program 0 to 127 and a row selection. [message thread]
*/
class MidiProgramLinks
{
public:
    virtual ~MidiProgramLinks() = default;

    virtual void setLink (int program, const juce::String& name, const juce::String& url) = 0;
    virtual bool hasLink (int program) const = 0;
    virtual juce::String getName (int program) const = 0;
    virtual juce::String getUrl (int program) const = 0;
    virtual void clearAll() = 0;
    /** The first selected row, -1 when none. */
    virtual int getFirstSelectedRow() const = 0;
    /** Makes the row the only selected one. */
    virtual void selectOnlyRow (int row) = 0;
};

/**
    The area of the preset manager above its bottom bar: the folder tree, the preset pane and the
    side pane with the properties or the MIDI program list. The page owns its preset pane and the
    texts of the properties; the panes show both inside their own layout. [message thread]
*/
class PresetManagerPanes
{
public:
    virtual ~PresetManagerPanes() = default;

    virtual juce::Component& getComponent() = 0;

    /** The library URL of the folder-tree node that is selected, empty when none. */
    virtual juce::String getSelectedFolderUrl() const = 0;

    /** Opens the folder tree along the start folder (selecting a node starts its search). */
    virtual void openStartFolder (const juce::String& startUrl) = 0;

    /** Scrolls the tree's first selected node into view. */
    virtual void scrollSelectedFolderIntoView() = 0;

    /** The page's property texts or the side pane's title changed. */
    virtual void propertiesChanged() = 0;

    /** The program list; null outside the program-list mode. */
    virtual MidiProgramLinks* getProgramList() = 0;
};
