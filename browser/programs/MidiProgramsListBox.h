#pragma once

#include "browser/manager/PresetManagerPanes.h"
#include "toolkit/controls/ListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PresetManagerPage;

namespace keyboard
{
class Shortcuts;
}

/**
    The MIDI program change list of the preset manager's program mode: 128 rows, one per program,
    each showing the program number (1 to 128) and the name of the linked preset. It is a working
    copy: the editor frame fills it before the page opens and reads it back only after OK.

    Presets dropped on a row are linked from that row on; the row menu "Remove" and the Delete or
    Backspace key unlink the selected rows. Every record operation refuses programs outside 0 to
    127 with boost::bad_index before anything changes.

    The list box is its own model; juce::ListBox reads its model's shared state while it is being
    constructed, so the model base comes first and is complete by then. [message thread]
*/
class MidiProgramsListBox : public juce::ListBoxModel,
                            public wex::ListBox,
                            public juce::DragAndDropTarget,
                            public MidiProgramLinks
{
public:
    struct ProgramLink
    {
        bool linked = false;
        juce::String url;
        juce::String name;
    };

    static constexpr int numPrograms = 128;
    static constexpr int removeItem = 1;

    /** The window and the shortcuts must outlive the list. */
    MidiProgramsListBox (PresetManagerPage* window, keyboard::Shortcuts& shortcuts);
    ~MidiProgramsListBox() override;

    // MidiProgramLinks. The component's own name stays reachable beside the program's.
    using wex::ListBox::getName;
    void setLink (int program, const juce::String& name, const juce::String& url) override;
    bool hasLink (int program) const override;
    juce::String getName (int program) const override;
    juce::String getUrl (int program) const override;
    void clearAll() override;
    int getFirstSelectedRow() const override;
    void selectOnlyRow (int row) override;

    /** Unlinks every selected row. */
    void clearSelected();

    /** The row under a preset drag, -1 when none. */
    int getDropRow() const noexcept { return dropRow; }

    /** The row menu: "Remove" with the key text of "edit--delete". */
    juce::PopupMenu createMenu() const;
    /** The answer of the row menu; 0 when it was dismissed. */
    void menuItemChosen (int result);

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void deleteKeyPressed (int lastRowSelected) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    ProgramLink& record (int program);
    const ProgramLink& record (int program) const;
    void trackDrag (juce::Point<int> position);
    void setDropRow (int row);

    PresetManagerPage* window;
    keyboard::Shortcuts& shortcuts;
    juce::Font nameFont, numberFont;
    int dropRow = -1;
    std::array<ProgramLink, numPrograms> links;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiProgramsListBox)
};
