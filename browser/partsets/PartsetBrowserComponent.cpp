/*
 * Builds the chooser: the tree inside a title container, its root item, the two icons and the OK
 * and Cancel buttons. While the browser is open, selecting a row auditions it through the loader.
 * close reports to the listener once and then closes the hover box; the destructor reports a
 * cancel when close never ran. hide and restoreFactoryPartsets edit the working hidden list, and
 * refill turns it into rows again by closing and reopening the root. Escape is caught on the
 * browser itself and, through a key listener on the hover box, on the box too.
 */
#include "browser/partsets/PartsetBrowserComponent.h"

#include "browser/partsets/PartsetTreeView.h"
#include "browser/partsets/RootPartsetTreeViewItem.h"
#include "core/interfaces/PresetLoader.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/TitleContainerComp.h"

#include <stdexcept>

PartsetBrowserComponent::PartsetBrowserComponent (const PartsetDescriptor& kind, const juce::StringArray& hidden,
                                                  std::shared_ptr<const juce::XmlElement> factory, int id,
                                                  PresetLoader& presetLoader, const filesystem::FileSystem& files,
                                                  Listener* resultListener)
    : descriptor (kind),
      deletedFactoryPartsets (hidden),
      factoryPartsets (std::move (factory)),
      partsetId (id),
      loader (presetLoader),
      fileSystem (files),
      listener (resultListener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto treeView = std::make_unique<PartsetTreeView> (*this);
    // The raw pointer is kept before ownership of the tree moves into the title container.
    tree = treeView.get();
    tree->setColour (juce::TreeView::backgroundColourId, theme::colour (1));
    // The rows paint their own selection and background.
    tree->setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colours::transparentBlack);
    tree->setColour (juce::TreeView::oddItemsColourId, juce::Colours::transparentBlack);
    tree->setColour (juce::TreeView::evenItemsColourId, juce::Colours::transparentBlack);
    // With the open and close buttons hidden, only code opens or closes the root.
    tree->setOpenCloseButtonsVisible (false);
    tree->setRootItemVisible (true);
    tree->setExplicitFocusOrder (1);
    tree->setMultiSelectEnabled (true);

    title = std::make_unique<TitleContainerComp> (std::move (treeView));
    title->getTitle().setTitle (descriptor.getTitle());
    title->getTitle().setSubtitle ("Settings");
    addAndMakeVisible (*title);

    folderIcon = gfx::loadIcon ("framework/folder.svg", theme::colour (15));
    documentIcon = gfx::loadIcon ("framework/document.svg", theme::colour (14));
    setOpaque (true);

    root = std::make_unique<RootPartsetTreeViewItem> (*this);
    root->setDrawsInLeftMargin (true);
    root->setLinesDrawnForSubItems (false);
    // The root is attached before it is opened; opening it builds the rows, which refill also
    // relies on.
    tree->setRootItem (root.get());
    root->setOpen (true);

    for (auto* button : { &okButton, &cancelButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (true);
    }

    // setSize calls resized, which uses the title, so the title must already exist at this point.
    setSize (defaultWidth, defaultHeight);
}

PartsetBrowserComponent::~PartsetBrowserComponent()
{
    // Deleted with its box from outside (another browser opening, the editor closing, dialogs
    // dismissed before an undo or a load): that is a cancel, so the audition is undone first.
    if (! closed)
    {
        // closed is set before the listener call, so a close reached from inside that call does
        // not report a second time.
        closed = true;
        if (listener != nullptr)
            listener->partsetBrowserClosed (this, false);
    }

    // The hover box may outlive the browser, and its listener points at a member of this browser,
    // so it is removed here.
    watchHoverBox (nullptr);
    okButton.removeListener (this);
    cancelButton.removeListener (this);

    // The rows must go before the tree loses its root, and the tree before the root item.
    root->clearSubItems();
    tree->setRootItem (nullptr);
    title.reset();
}

juce::File PartsetBrowserComponent::getUserFolder() const
{
    const auto& kindName = descriptor.getName();

    // An invalid kind name gives no folder instead of a path built from that name.
    if (! filesystem::isValidName (kindName))
        return {};

    try
    {
        // Only std::runtime_error is caught; any other exception passes on to the caller.
        const auto partsets = fileSystem.getDataFolder ("Partsets");

        if (partsets.isEmpty())
            return {};

        return filesystem::toFile (partsets).getChildFile (kindName);
    }
    catch (const std::runtime_error&)
    {
        // A data folder that cannot be had simply offers no user partsets.
        return {};
    }
}

juce::File PartsetBrowserComponent::resolveUserPartset (const juce::String& url) const
{
    // URLs that are not user partsets, such as factory ones, give an invalid file without asking
    // the file system.
    if (! filesystem::isUserPartset (url))
        return {};

    try
    {
        const auto path = fileSystem.resolve (url);
        return path.isEmpty() ? juce::File() : filesystem::toFile (path);
    }
    catch (const std::runtime_error&)
    {
        // A URL leading out of the partset folder names no file of ours.
        return {};
    }
}

bool PartsetBrowserComponent::isHidden (const juce::String& factoryUrl) const
{
    // The match ignores case.
    return deletedFactoryPartsets.contains (factoryUrl, true);
}

void PartsetBrowserComponent::hide (const juce::String& factoryUrl)
{
    // Hiding the same URL twice leaves a single entry.
    if (! isHidden (factoryUrl))
        deletedFactoryPartsets.add (factoryUrl);
}

void PartsetBrowserComponent::restoreFactoryPartsets()
{
    deletedFactoryPartsets.clear();
    // Only the working list is cleared; what gets stored is up to the owner, which reads the list
    // on OK.
    refill();
}

void PartsetBrowserComponent::refill()
{
    // Reopening the root rebuilds the rows against the current hidden list.
    root->setOpen (false);
    root->setOpen (true);
}

void PartsetBrowserComponent::audition (const juce::String& url)
{
    // Once the browser is closed, no further selection loads a partset after the result has been
    // reported.
    if (! closed)
        loader.loadPartset (partsetId, url);
}

void PartsetBrowserComponent::close (bool accepted)
{
    if (closed)
        return;

    closed = true;
    // The listener may delete this browser, for example by deleting its box. The SafePointer
    // detects that, so no member is touched afterwards.
    juce::Component::SafePointer<PartsetBrowserComponent> self (this);

    if (listener != nullptr)
        listener->partsetBrowserClosed (this, accepted);

    if (self == nullptr)
        return;

    // Only the nearest hover box among the parents is closed; outside any box, nothing more
    // happens.
    if (auto* box = findParentComponentOfClass<HoverBox>())
        HoverBox::close (box);
}

void PartsetBrowserComponent::showUserFolder()
{
    const auto folder = getUserFolder();

    // An invalid file or a missing folder shows nothing.
    if (folder != juce::File() && folder.isDirectory())
        revealFolder (folder);
}

void PartsetBrowserComponent::revealFolder (const juce::File& folder) { folder.revealToUser(); }

void PartsetBrowserComponent::paint (juce::Graphics& g) { g.fillAll (theme::colour (0)); }

void PartsetBrowserComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // At the default 230 by 300, the title takes 0 to 260 in height, and the 64 by 24 buttons sit
    // at y 268, OK at x 86 and Cancel at x 158. jmax keeps the title's height at 0 when the
    // browser is under 40 px tall.
    title->setBounds (0, 0, w, juce::jmax (0, h - 40));
    okButton.setBounds (w - 144, h - 32, 64, 24);
    cancelButton.setBounds (w - 72, h - 32, 64, 24);
}

// Called whenever the parents change, so the catcher follows the browser into a new box and leaves
// the old one.
void PartsetBrowserComponent::parentHierarchyChanged() { watchHoverBox (findParentComponentOfClass<HoverBox>()); }

void PartsetBrowserComponent::watchHoverBox (juce::Component* box)
{
    // For the same box nothing is done, so the listener is never added twice.
    if (box == watchedBox.getComponent())
        return;

    if (auto* previous = watchedBox.getComponent())
        previous->removeKeyListener (&escapeCatcher);

    watchedBox = box;

    if (box != nullptr)
        box->addKeyListener (&escapeCatcher);
}

bool PartsetBrowserComponent::EscapeCatcher::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape becomes a Cancel and is consumed, so the box does not close on its own; any other key
    // returns false and passes on.
    return browser.keyPressed (key);
}

bool PartsetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key; any other key is left unhandled.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close (false);
        return true;
    }

    return false;
}

void PartsetBrowserComponent::buttonClicked (juce::Button* button)
{
    // Clicks on any other button are ignored.
    if (button == &okButton)
        close (true);
    else if (button == &cancelButton)
        close (false);
}
