#pragma once

#include "core/util/Broadcaster.h"
#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

namespace keyboard
{
class Shortcuts;
}

/** A model's items as equal tiles in rows that wrap to the width of a vertically scrolling view.
    Tiles are painted straight into one content component, so a list of any length costs one
    component. [message thread] */
class TiledList : public juce::Component, public Broadcaster::Listener, public juce::FocusChangeListener
{
public:
    /** Sends a change whenever its items change. */
    class Model : public Broadcaster
    {
    public:
        ~Model() override = default;

        virtual int getNumTiles() = 0;
        virtual void paintTile (juce::Graphics& g, int index, bool selected, juce::Rectangle<int> area) = 0;
        virtual juce::var getDragSourceDescription (const std::set<int>& selected);
        /** The image dragged with the selection; none by default (the drag then shows no image). */
        virtual juce::Image createDragImage (const std::set<int>& selected);
        /** createDragImage. */
        juce::Image getDragImage (const std::set<int>& selected) { return createDragImage (selected); }
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void tileClicked (TiledList*, int /*index*/, const juce::MouseEvent&) {}
        virtual void tileDoubleClicked (TiledList*, int /*index*/, const juce::MouseEvent&) {}
        virtual void returnKeyPressed (TiledList*, const juce::KeyPress&) {}
        virtual void deleteKeyPressed (TiledList*, const juce::KeyPress&) {}
        virtual void selectionChanged (TiledList*) {}
    };

    class Selection;
    class Content;
    class CustomViewport;

    TiledList (Model* model, keyboard::Shortcuts* shortcuts);
    ~TiledList() override;

    Model* getModel() const noexcept { return model; }

    void setTileHeight (int height) noexcept { tileHeight = height; }
    int getTileHeight() const noexcept { return tileHeight; }
    /** Values below 1 are taken as 1. */
    void setMinimumTileWidth (int width) noexcept { minimumTileWidth = juce::jmax (1, width); }
    int getTileWidth() const noexcept { return tileWidth; }
    int getNumColumns() const noexcept { return numColumns; }
    int getNumRows() const noexcept { return numRows; }

    void setMultipleSelectionEnabled (bool enabled) noexcept { multipleSelection = enabled; }
    bool isMultipleSelectionEnabled() const noexcept { return multipleSelection; }

    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return background; }

    juce::Rectangle<int> getTileBounds (int index) const noexcept;
    /** The tile under a point of the content, or the tile count beside every tile. */
    int getTileAt (int x, int y) const;
    int getRow (int index) const noexcept;
    int getColumn (int index) const noexcept;
    int getIndexAt (int row, int column) const noexcept;

    bool isSelected (int index) const;
    int getCurrentIndex() const noexcept;
    int getNumSelected() const noexcept;
    /** The n-th selected index in ascending order, -1 when n is out of range. */
    int getSelected (int n) const;

    void addToSelection (int index, bool notify);
    void removeFromSelection (int index, bool notify);
    void deselectAll (bool notify);
    void selectOnly (int index);
    /** Adds the rectangle of tiles spanned by the two tiles' rows and columns. */
    void selectRange (int anchor, int index, int newCurrent);

    void scrollToShow (int index);
    void repaintTile (int index);
    void updateContent();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    Content& getContent() noexcept { return *content; }
    juce::Viewport& getViewport() noexcept;

    void changed (Broadcaster* sender) override;
    void globalFocusChanged (juce::Component* focused) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    friend class Content;

    void layout();
    void handleClick (int index, const juce::ModifierKeys& modifiers, bool fromPress);
    void notifySelection();
    bool isFocusInside() const;
    int visibleRows() const;

    Model* model;
    keyboard::Shortcuts* shortcuts;
    bool multipleSelection = false;
    int minimumTileWidth = 100;
    int tileHeight = 30;
    int tileWidth = 0;
    int numRows = 0;
    int numColumns = 1;
    juce::Colour background = juce::Colours::transparentBlack;
    std::unique_ptr<Content> content;
    std::unique_ptr<CustomViewport> viewport;
    std::unique_ptr<Selection> selection;
    ListenerVector<Listener> listeners;
    bool focused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TiledList)
};

class TiledList::Selection : public Broadcaster
{
public:
    explicit Selection (TiledList& owner) : list (owner) {}

    TiledList& list;
    std::set<int> selected;
    int current = -1;
};

class TiledList::Content : public juce::Component
{
public:
    explicit Content (TiledList& owner);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    TiledList& list;
    PointerCapture capture;
    bool dragStarted = false;
    bool pressedOnSelected = false;
};

class TiledList::CustomViewport : public juce::Viewport
{
public:
    explicit CustomViewport (TiledList& owner);

    bool keyPressed (const juce::KeyPress& key) override;

private:
    TiledList& list;
};
