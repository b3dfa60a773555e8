/*
 * Keeps one link record for each of the 128 MIDI programs in a fixed array and shows them as a
 * list that is its own ListBoxModel. The public accessors go through record(), which checks the
 * range. Painting and clearing check the row themselves and index the array directly. During a
 * drag the list only tracks and highlights the row under the pointer. On a drop it selects that
 * row and asks the owning page to link the page's own selection. The right-click "Remove" and the
 * Delete key both unlink every selected row.
 */
#include "browser/programs/MidiProgramsListBox.h"

#include "browser/manager/PresetManagerPage.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

#include <boost/ptr_container/exception.hpp>

namespace
{
const juce::Colour focusedSelection (0xff1565c0);
const juce::Colour dropFill (0x4080e080);
const juce::Colour numberColour (0xffb0b0b0);
// Near an edge the list scrolls during a drag: within 20 pixels of it, by up to 10 pixels per
// step, repeated every 30 ms while the pointer stays there.
constexpr int autoScrollEdge = 20;
constexpr int autoScrollStep = 10;
constexpr int dragRepeatMs = 30;
} // namespace

MidiProgramsListBox::MidiProgramsListBox (PresetManagerPage* w, keyboard::Shortcuts& s)
    : wex::ListBox ("MIDI Program Change List", this),
      window (w),
      shortcuts (s),
      nameFont (FontHolder::getInstance()->getListTypeface()),
      numberFont (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (-2)))
{
    // Multiple selection lets one Remove or Delete unlink several programs at once.
    setMultipleSelectionEnabled (true);
    setColour (juce::ListBox::backgroundColourId, theme::colour (1));
}

MidiProgramsListBox::~MidiProgramsListBox() = default;

//==============================================================================
MidiProgramsListBox::ProgramLink& MidiProgramsListBox::record (int program)
{
    // Programs here count from 0, while the painted label adds one, so program 0 shows as 1 and
    // program 127 as 128.
    if (program < 0 || program >= numPrograms)
        throw boost::bad_index ("MIDI program out of range");

    return links[static_cast<std::size_t> (program)];
}

const MidiProgramsListBox::ProgramLink& MidiProgramsListBox::record (int program) const
{
    if (program < 0 || program >= numPrograms)
        throw boost::bad_index ("MIDI program out of range");

    return links[static_cast<std::size_t> (program)];
}

void MidiProgramsListBox::setLink (int program, const juce::String& name, const juce::String& url)
{
    // Linking a program that is already linked overwrites its name and URL, and only that row is
    // repainted.
    auto& link = record (program);
    link.linked = true;
    link.name = name;
    link.url = url;
    repaintRow (program);
}

bool MidiProgramsListBox::hasLink (int program) const { return record (program).linked; }

juce::String MidiProgramsListBox::getName (int program) const { return record (program).name; }

juce::String MidiProgramsListBox::getUrl (int program) const { return record (program).url; }

void MidiProgramsListBox::clearAll()
{
    // Assigning a default ProgramLink resets the linked flag, the name and the URL together. One
    // full repaint then covers all 128 rows.
    for (auto& link : links)
        link = ProgramLink();

    repaint();
}

void MidiProgramsListBox::clearSelected()
{
    const auto rows = getSelectedRows();

    for (int i = 0; i < rows.size(); ++i)
    {
        const int row = rows[i];

        // Rows are checked here instead of going through record(), so a selected row out of range
        // is skipped rather than throwing halfway through the loop.
        if (row >= 0 && row < numPrograms)
        {
            links[static_cast<std::size_t> (row)] = ProgramLink();
            repaintRow (row);
        }
    }
}

int MidiProgramsListBox::getFirstSelectedRow() const { return getSelectedRow (0); }

void MidiProgramsListBox::selectOnlyRow (int row) { selectRow (row); }

//==============================================================================
int MidiProgramsListBox::getNumRows() { return numPrograms; }

void MidiProgramsListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    // Rows outside 0 to 127 draw nothing, which keeps the direct array index below in range.
    if (row < 0 || row >= numPrograms)
        return;

    const auto area = juce::Rectangle<int> (0, 0, width, height);

    if (isSelected)
        fillSelectionRect (g, area.toFloat(), focused || hasKeyboardFocus (true));

    // The drop highlight is painted over the selection fill, so the target row stays visible even
    // when it is selected.
    if (row == dropRow)
    {
        g.setColour (dropFill);
        g.fillRect (area);
        g.setColour (dropFill.darker (0.5f).withAlpha (1.0f));
        g.drawRect (area, 1);
    }

    g.setColour (numberColour);
    g.setFont (numberFont);
    // The number takes a 20-pixel column starting at x=4. The name starts at x=26 and takes the
    // rest of the width.
    g.drawText (juce::String (row + 1), 4, 0, 20, height, juce::Justification::centredLeft, true);

    const auto& link = links[static_cast<std::size_t> (row)];

    // An unlinked row shows only its number.
    if (link.linked)
    {
        g.setColour (theme::colour (5));
        g.setFont (nameFont);
        g.drawText (link.name, 26, 0, width - 26, height, juce::Justification::centredLeft, true);
    }
}

juce::PopupMenu MidiProgramsListBox::createMenu() const
{
    juce::PopupMenu menu;
    keyboard::addItemWithShortcut (menu, removeItem, "Remove", shortcuts.getKeyText ("edit--delete"), true, false);
    return menu;
}

void MidiProgramsListBox::menuItemChosen (int result)
{
    if (result == removeItem)
        clearSelected();
}

void MidiProgramsListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Only a right-button click on a real row opens the menu. Other clicks just change the
    // selection as the list normally does.
    if (! e.mods.isRightButtonDown() || row < 0 || row >= numPrograms)
        return;

    // The list has already selected the row on the press; "Remove" acts on every selected row.
    OpenedWindows::record (this, OpenedWindows::Kind::menu, [&] {
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                    juce::ModalCallbackFunction::forComponent (
                                        +[] (int result, MidiProgramsListBox* list) {
                                            if (list != nullptr)
                                                list->menuItemChosen (result);
                                        },
                                        this));
    });
}

void MidiProgramsListBox::deleteKeyPressed (int lastRow)
{
    // lastRow is -1 when nothing is selected, and then nothing is cleared.
    if (lastRow >= 0)
        clearSelected();
}

//==============================================================================
bool MidiProgramsListBox::isInterestedInDragSource (const SourceDetails&) { return true; }

void MidiProgramsListBox::setDropRow (int row)
{
    // The list is repainted only when the row changes, so moving within one row costs nothing.
    if (row != dropRow)
    {
        dropRow = row;
        repaint();
    }
}

void MidiProgramsListBox::trackDrag (juce::Point<int> position)
{
    // getRowContainingPosition gives -1 outside the rows, which clears the highlight.
    setDropRow (getRowContainingPosition (position.x, position.y));

    if (auto* scroller = getViewport())
    {
        const auto inViewport = scroller->getLocalPoint (this, position);

        if (scroller->autoScroll (inViewport.x, inViewport.y, autoScrollEdge, autoScrollStep))
        {
            // Keeps the list scrolling while the pointer rests near the edge.
            juce::Desktop::getInstance().beginDragAutoRepeat (dragRepeatMs);
            // After a scroll the same pointer position lies over a different row, so the drop row
            // is looked up again.
            setDropRow (getRowContainingPosition (position.x, position.y));
        }
    }

    repaint();
}

void MidiProgramsListBox::itemDragEnter (const SourceDetails& details) { trackDrag (details.localPosition); }

void MidiProgramsListBox::itemDragMove (const SourceDetails& details) { trackDrag (details.localPosition); }

void MidiProgramsListBox::itemDragExit (const SourceDetails&) { setDropRow (-1); }

void MidiProgramsListBox::itemDropped (const SourceDetails& details)
{
    // The row is read before the highlight is cleared. A drop outside the rows only clears the
    // highlight.
    const int row = getRowContainingPosition (details.localPosition.x, details.localPosition.y);
    setDropRow (-1);

    if (row < 0 || row >= numPrograms)
        return;

    // selectRow replaces any earlier selection with just the drop row before the page links its
    // presets.
    selectRow (row);

    // What is dragged from the preset pane is its selection, so the pane's selection is linked
    // rather than the drag's description.
    if (window != nullptr)
        window->assignSelectedPresets();
}
