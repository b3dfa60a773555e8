#pragma once

#include "core/util/Broadcaster.h"
#include "toolkit/widgets/ListenerVector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

/** A choice box: shows the selected entry's text and opens a menu of entries (items, sub-menus,
    separators) on a click or a key. Subclasses paint. [message thread] */
class DropDown : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int noSelection = -999999;

    struct Item
    {
        enum Kind : int
        {
            item = 0,
            subMenu = 1,
            separator = 2
        };

        int kind = item;
        int id = 0;
        juce::String text;
        /** Shown in the menu's shortcut-key column. */
        juce::String secondText;
        /** When not empty, shown in the closed drop-down instead of the text. */
        juce::String shortText;
        std::vector<Item> children;
        bool enabled = true;
    };

    static Item makeItem (int id, const juce::String& text, const juce::String& secondText = {});
    static Item makeSubMenu (const juce::String& text);
    static Item makeSeparator();

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dropDownChanged (DropDown*, int id) = 0;
    };

    class Callback
    {
    public:
        virtual ~Callback() = default;
        /** Called before the menu is built, so that the entries can still be replaced. */
        virtual void aboutToShowMenu (DropDown*) = 0;
    };

    DropDown();
    ~DropDown() override;

    void setItems (const std::vector<Item>& items);
    const std::vector<Item>& getItems() const noexcept { return menuItems; }
    /** The selectable entries, depth first in menu order. */
    const std::vector<Item>& getSelectableItems() const noexcept { return selectable; }

    void setSelectedId (int id, bool notify);
    int getSelectedId() const noexcept { return selectedId; }
    juce::String getSelectedText() const;
    void ensureValidSelection (bool notify);
    void selectFromTable (int key, const std::map<int, int>& table);
    bool hasSelectableItems() const noexcept { return ! selectable.empty(); }

    void setFont (const juce::Font& font);
    const juce::Font& getFont() const noexcept { return font; }
    void setLeftIndent (int indent);
    int getLeftIndent() const noexcept { return leftIndent; }
    void setRightIndent (int indent);
    int getRightIndent() const noexcept { return rightIndent; }
    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }
    void setNoneText (const juce::String& text);
    const juce::String& getNoneText() const noexcept { return noneText; }

    /** Index 0 (the text colour) only; other indices throw std::out_of_range. */
    void setColour (int index, juce::Colour colour);
    juce::Colour getColour (int index) const;
    /** Sends a change whenever a colour changes. */
    Broadcaster& getColourBroadcaster() noexcept { return colours.broadcaster; }

    bool isShowingFocus() const;
    void drawSelectedText (juce::Graphics& g, juce::Rectangle<int> area) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void showMenu();
    /** The menu for the current entries, with the table from menu result ids to entry ids. */
    juce::PopupMenu createMenu (std::map<int, int>& resultTable) const;
    /** What choosing a menu result does. */
    void handleMenuResult (int result, const std::map<int, int>& resultTable);

    void paint (juce::Graphics& g) override = 0;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    bool isMouseOverDropDown() const noexcept { return mouseOver; }

private:
    struct ColourSet
    {
        juce::Colour text { 0xffe0e0e0 };
        Broadcaster broadcaster;
    };

    void selectAndNotify (int id);

    ColourSet colours;
    ListenerVector<Listener> listeners;
    juce::Font font;
    int leftIndent = 0;
    int rightIndent = 0;
    Callback* callback = nullptr;
    juce::String noneText { "None" };
    std::vector<Item> menuItems;
    std::vector<Item> selectable;
    int selectedId = noSelection;
    bool mouseOver = false;
    bool focusedByTab = false;
    std::unique_ptr<juce::Component> anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDown)
};
