/*
 * Declares the properties display and its nested parts. The display owns a PropertyList of
 * ungrouped editors and a list of Groups, each with its own PropertyList and header row. Groups
 * listen to their editors and broadcast to the display, which refreshes on each broadcast. Content
 * is the scrolled component holding every editor's components and painting rows through the Style.
 * TheViewport fills the background, installs the scrolling focus traverser and reports scrolling
 * to Listeners.
 */
#pragma once

#include "core/util/Broadcaster.h"
#include "toolkit/properties/PropertyList.h"
#include "toolkit/widgets/ListenerVector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

/** A scrolling form: labelled rows of property editors, optionally in collapsible groups, with a
    case-insensitive name filter. Rows are painted by a pluggable style. Changing the lists does not
    lay out; refresh, a setter, a resize or a group change does. [message thread] */
class PropertiesDisplay : public juce::Component, public Broadcaster::Listener
{
public:
    class Group;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /* Called after a group opens or closes with notification on, including through header
           clicks and keys. */
        virtual void groupOpennessChanged (Group*, bool /*open*/) {}
        virtual void displayScrolled (PropertiesDisplay*, double /*position*/) {}
    };

    class Style
    {
    public:
        virtual ~Style() = default;
        /* rowIndex runs over ungrouped rows, group headers and grouped rows in display order.
           inGroup tells grouped rows apart. */
        virtual void paintRow (juce::Graphics& g, PropertiesDisplay& display, PropertyEditor& editor, int rowIndex,
                               bool inGroup) = 0;
        /** Fills a separator below a group. */
        virtual void paintBackground (juce::Graphics&, juce::Rectangle<int> /*separator*/) {}
    };

    class Content;
    class TheViewport;

    /** The style is not owned and must outlive the display. */
    explicit PropertiesDisplay (Style* style);
    ~PropertiesDisplay() override;

    /* The list takes ownership. No listener is attached, so a broadcast from an ungrouped editor
       doesn't refresh the display. */
    void add (PropertyEditor* editor) { properties.append (editor); }
    void insert (PropertyEditor* editor, int index) { properties.insert (editor, index); }
    /* Deletes the editor when held. */
    void remove (PropertyEditor* editor) { properties.remove (editor); }
    /* Deletes the old editor and takes ownership of the new one. */
    void replace (PropertyEditor* oldEditor, PropertyEditor* newEditor) { properties.replace (oldEditor, newEditor); }
    int getNumProperties() const noexcept { return properties.size(); }
    PropertyEditor* getProperty (int index) const { return properties.get (index); }
    int indexOf (const PropertyEditor* editor) const { return properties.indexOf (editor); }

    Group* addGroup (const juce::String& name, bool open);
    void removeGroup (Group* group);
    int getNumGroups() const noexcept { return static_cast<int> (groups.size()); }
    Group* getGroup (int index) const;
    /* Deletes every group and editor, then lays out the empty display. */
    void clear();
    void setAllGroupsOpen (bool open);

    int getRowHeight() const noexcept { return rowHeight; }
    int getLabelWidth() const noexcept { return labelWidth; }
    int getTopMargin() const noexcept { return topMargin; }
    void setTopMargin (int margin);
    void setLabelWidth (int width);
    void setRowHeight (int height);
    void setFilterEnabled (bool enabled);
    void setFilterText (const juce::String& text);
    bool isFilterEnabled() const noexcept { return filterEnabled; }
    const juce::String& getFilterText() const noexcept { return filterText; }
    juce::Colour getBackgroundColour() const noexcept { return background; }

    void setScrollPosition (int y);
    /* Rebuilds the visible lists and lays them out. Needed after changing editors through add,
       insert, remove or replace. */
    void refresh();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The rows shown by the last refresh, ungrouped ones first. */
    const std::vector<PropertyEditor*>& getVisibleRows() const noexcept { return visibleRows; }
    /** The groups shown by the last refresh, each with the rows it shows. */
    const std::vector<std::pair<Group*, std::vector<PropertyEditor*>>>& getVisibleGroups() const noexcept
    {
        return visibleGroups;
    }
    Content& getContent() noexcept { return *content; }
    juce::Viewport& getViewport() noexcept;
    const std::vector<juce::Rectangle<int>>& getSeparators() const noexcept;

    void changed (Broadcaster* sender) override;
    void resized() override;

private:
    friend class Group;
    friend class Content;
    friend class TheViewport;

    bool filterApplies() const;
    bool matches (const juce::String& name) const;
    void rebuild();
    void layout();
    int place (PropertyEditor& editor, int y, int width, bool last);
    void showComponents (PropertyEditor& editor);
    void hideComponents (PropertyEditor& editor);
    void setOpenness (Group& group, bool open);

    ListenerVector<Listener> listeners;
    /* Not owned. A null style paints no rows or separators. */
    Style* style;
    std::unique_ptr<TheViewport> viewport;
    std::unique_ptr<Content> content;
    int labelWidth = 100;
    int rowHeight = 24;
    int topMargin = 0;
    std::vector<std::unique_ptr<Group>> groups;
    PropertyList properties;
    juce::Colour background;
    bool filterEnabled = false;
    juce::String filterText;
    std::vector<PropertyEditor*> visibleRows;
    /* Raw pointers into groups, valid until the next rebuild. removeGroup purges them. */
    std::vector<std::pair<Group*, std::vector<PropertyEditor*>>> visibleGroups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesDisplay)
};

class PropertiesDisplay::Group : public Broadcaster, public PropertyObject, public Broadcaster::Listener
{
public:
    using Positioner = void (*) (juce::Component&, juce::Rectangle<int>);

    Group (PropertiesDisplay& display, const juce::String& name);
    ~Group() override;

    void add (PropertyEditor* editor);
    void insert (PropertyEditor* editor, int index);
    /* Deletes the editor when held. */
    void remove (PropertyEditor* editor) { properties.remove (editor); }
    void replace (PropertyEditor* oldEditor, PropertyEditor* newEditor);
    int getNumProperties() const noexcept { return properties.size(); }
    PropertyEditor* getProperty (int index) const { return properties.get (index); }
    int indexOf (const PropertyEditor* editor) const { return properties.indexOf (editor); }

    bool isOpen() const noexcept { return open; }
    /* Changes broadcast to the display, which refreshes. notify additionally tells the display's
       Listeners. */
    void setOpen (bool open, bool notify);

    /** The group owns the component; the positioner places it in the header row. */
    void addHeaderComponent (juce::Component* component, Positioner positioner);
    int getNumHeaderComponents() const noexcept { return static_cast<int> (headerComponents.size()); }
    juce::Component* getHeaderComponent (int index) const;
    void layoutHeaderComponent (int index, juce::Rectangle<int> area);
    juce::Component* getHeader() const noexcept { return header.get(); }
    PropertiesDisplay& getDisplay() const noexcept { return display; }

    void changed (Broadcaster* sender) override;

private:
    friend class PropertiesDisplay;

    PropertiesDisplay& display;
    /* addGroup overwrites this with its open argument. */
    bool open = true;
    PropertyList properties;
    std::vector<std::pair<std::unique_ptr<juce::Component>, Positioner>> headerComponents;
    /* The header row component, created with the group. It toggles openness on click or key. */
    std::unique_ptr<juce::Component> header;
};

class PropertiesDisplay::Content : public juce::Component
{
public:
    explicit Content (PropertiesDisplay& owner) : display (owner) {}

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /* Filled by layout, one per visible group, and painted over the children. */
    std::vector<juce::Rectangle<int>> separators;

private:
    PropertiesDisplay& display;
};

class PropertiesDisplay::TheViewport : public juce::Viewport
{
public:
    explicit TheViewport (PropertiesDisplay& owner);

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

private:
    PropertiesDisplay& display;
};
