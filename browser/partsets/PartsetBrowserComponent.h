#pragma once

#include "storage/partsets/PartsetRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PartsetTreeView;
class PresetLoader;
class RootPartsetTreeViewItem;
class TitleContainerComp;

namespace filesystem
{
class FileSystem;
}

/**
    The small chooser of one partset kind: the kind's factory partsets, then the user's partset
    files, in one tree under the kind's title. Selecting a partset applies it at once through the
    preset loader; OK, Return or a double click keep it, Cancel or Escape report that the audition
    is to be undone. The owner snapshots the document before showing the browser and, told of the
    result, keeps or restores it and stores the hidden factory partsets.

    Removing a user partset moves its file to the desktop trash at once; removing a factory
    partset only hides it in this browser's working list, which the owner reads on OK.
    [message thread]
*/
class PartsetBrowserComponent : public juce::Component, public juce::Button::Listener
{
public:
    /** Told once, when the browser closes itself; the browser then closes the hover box it sits
        in. The browser is still alive during the call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void partsetBrowserClosed (PartsetBrowserComponent* browser, bool accepted) = 0;
    };

    static constexpr int defaultWidth = 230;
    static constexpr int defaultHeight = 300;

    /** The descriptor is copied; the factory list may be null; the loader and the file system must
        outlive the browser; the listener may be null. */
    PartsetBrowserComponent (const PartsetDescriptor& descriptor, const juce::StringArray& deletedFactoryPartsets,
                             std::shared_ptr<const juce::XmlElement> factoryPartsets, int partsetId,
                             PresetLoader& loader, const filesystem::FileSystem& fileSystem, Listener* listener);
    ~PartsetBrowserComponent() override;

    const PartsetDescriptor& getDescriptor() const noexcept { return descriptor; }
    /** A copy of the working list of hidden factory partset URLs. */
    juce::StringArray getDeletedFactoryPartsets() const { return deletedFactoryPartsets; }
    int getPartsetId() const noexcept { return partsetId; }

    PartsetTreeView& getTree() noexcept { return *tree; }
    RootPartsetTreeViewItem& getRootItem() noexcept { return *root; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    bool isClosed() const noexcept { return closed; }

    /** The kind's factory list ("Partsets" of "Partset" elements), or null. */
    const juce::XmlElement* getFactoryPartsets() const noexcept { return factoryPartsets.get(); }
    /** The folder of the kind's user partsets; it may not exist. An invalid file when the data
        folder cannot be had. */
    juce::File getUserFolder() const;
    /** The file a user partset URL names; an invalid file for any other URL. */
    juce::File resolveUserPartset (const juce::String& url) const;

    bool isHidden (const juce::String& factoryUrl) const;
    /** Adds the URL to the working hidden list unless it is there already (ignoring case). */
    void hide (const juce::String& factoryUrl);
    /** Empties the working hidden list and rebuilds the tree; nothing is stored until OK. */
    void restoreFactoryPartsets();
    /** Closes and reopens the root, which builds the rows again. */
    void refill();

    /** Applies a partset through the loader. */
    void audition (const juce::String& url);
    /** Reports the result to the listener, then closes the nearest hover box among the parents.
        Only the first call does anything. */
    void close (bool accepted);

    /** Shows the kind's user folder in the desktop's file manager when it is a folder. */
    void showUserFolder();

    const juce::Drawable& getFolderIcon() const noexcept { return *folderIcon; }
    const juce::Drawable& getDocumentIcon() const noexcept { return *documentIcon; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;

protected:
    /** Opens the folder in the desktop's file manager. */
    virtual void revealFolder (const juce::File& folder);

private:
    /** Escape typed while the focus is outside the browser reaches the hover box, which would
        close without a word; this listener on the box turns it into a Cancel. */
    struct EscapeCatcher : juce::KeyListener
    {
        explicit EscapeCatcher (PartsetBrowserComponent& b) : browser (b) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        PartsetBrowserComponent& browser;
    };

    void watchHoverBox (juce::Component* box);

    const PartsetDescriptor descriptor;
    juce::StringArray deletedFactoryPartsets;
    const std::shared_ptr<const juce::XmlElement> factoryPartsets;
    const int partsetId;
    PresetLoader& loader;
    const filesystem::FileSystem& fileSystem;
    Listener* const listener;

    std::unique_ptr<juce::Drawable> folderIcon;
    std::unique_ptr<juce::Drawable> documentIcon;
    // The tree lives inside the title container; the root item outlives both.
    std::unique_ptr<RootPartsetTreeViewItem> root;
    PartsetTreeView* tree = nullptr;
    std::unique_ptr<TitleContainerComp> title;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };
    bool closed = false;
    EscapeCatcher escapeCatcher { *this };
    juce::Component::SafePointer<juce::Component> watchedBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartsetBrowserComponent)
};
