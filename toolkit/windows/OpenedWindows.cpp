#include "toolkit/windows/OpenedWindows.h"

#include "toolkit/windows/DisplayErrors.h"
#include "toolkit/windows/WindowOwner.h"

#include <algorithm>
#include <vector>

namespace
{
using Pointer = juce::Component::SafePointer<juce::Component>;

struct Entry
{
    Pointer window;
    OpenedWindows::Kind kind = OpenedWindows::Kind::window;
    /** The component the window was opened for and everything that contained it then, followed by
        the same list of the window that component lay in. A window outlives the component it was
        opened for often enough (a page that closed), so the chain is kept from the start. */
    std::vector<Pointer> openers;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

void forgetDeletedWindows()
{
    auto& list = entries();
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Entry& e) { return e.window == nullptr; }),
                list.end());
}

Entry* find (const juce::Component* window)
{
    for (auto& entry : entries())
        if (entry.window.getComponent() == window)
            return &entry;
    return nullptr;
}

std::vector<Pointer> chainOf (juce::Component* openedFor)
{
    std::vector<Pointer> chain;
    juce::Component* top = nullptr;

    for (auto* c = openedFor; c != nullptr; c = c->getParentComponent())
    {
        chain.emplace_back (c);
        top = c;
    }

    if (auto* outer = find (top))
        chain.insert (chain.end(), outer->openers.begin(), outer->openers.end());

    return chain;
}

bool isOpenedFor (const Entry& entry, const juce::Component& root)
{
    return std::any_of (entry.openers.begin(), entry.openers.end(),
                        [&root] (const Pointer& p) { return p.getComponent() == &root; });
}

/** The first component of the chain that shows on the screen in another window than this one. */
juce::Component* showingOpener (const juce::Component& window, const std::vector<Pointer>& chain)
{
    for (const auto& opener : chain)
        if (auto* c = opener.getComponent();
            c != nullptr && c->isShowing() && c->getTopLevelComponent() != &window && c->getPeer() != nullptr)
            return c;
    return nullptr;
}

void tieToShowingOpener (juce::Component& window, const std::vector<Pointer>& chain)
{
    // Each window of the product on the desktop is one whose requests name other programs'
    // windows; the first may have opened JUCE's display.
    DisplayErrors::keepToDisplay();

    if (! window.isOnDesktop())
        return;

    if (auto* opener = showingOpener (window, chain))
        WindowOwner::tie (window, *opener);
}

std::vector<juce::Component*> desktopWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.push_back (desktop.getComponent (i));
    return windows;
}

void close (juce::Component& window, OpenedWindows::Kind kind)
{
    if (kind == OpenedWindows::Kind::menu)
        window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    else
        delete &window;
}
} // namespace

void OpenedWindows::add (juce::Component& window, juce::Component* openedFor, Kind kind)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetDeletedWindows();
    auto chain = chainOf (openedFor);

    // An alert shown by a helper that records it, from code that records it again with more to
    // say about its origin, keeps both.
    auto* entry = find (&window);

    if (entry != nullptr)
        entry->openers.insert (entry->openers.end(), chain.begin(), chain.end());
    else
        entry = &entries().emplace_back (Entry { Pointer (&window), kind, std::move (chain) });

    // A menu is no window the window manager stacks: it lies above everything while it is open.
    if (entry->kind == Kind::window)
        tieToShowingOpener (window, entry->openers);
}

void OpenedWindows::tieToOpener (juce::Component& window, juce::Component* openedFor)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tieToShowingOpener (window, chainOf (openedFor));
}

void OpenedWindows::record (juce::Component* openedFor, Kind kind, const std::function<void()>& open)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto before = desktopWindows();
    open();

    for (auto* window : desktopWindows())
        if (std::find (before.begin(), before.end(), window) == before.end())
            add (*window, openedFor, kind);
}

bool OpenedWindows::belongsTo (const juce::Component& component, const juce::Component& root)
{
    if (&component == &root || root.isParentOf (&component))
        return true;

    const auto* entry = find (component.getTopLevelComponent());
    return entry != nullptr && isOpenedFor (*entry, root);
}

void OpenedWindows::cancelModalComponentsOf (const juce::Component& root)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<Pointer> modal;

    if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* c = manager->getModalComponent (i); c != nullptr && belongsTo (*c, root))
                modal.emplace_back (c);

    for (auto& c : modal)
        if (c != nullptr)
            c->exitModalState (0);
}

void OpenedWindows::closeAllOf (const juce::Component& root, Unowned unowned)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetDeletedWindows();

    if (unowned == Unowned::close)
        juce::PopupMenu::dismissAllActiveMenus();

    // Collected first: closing one window (a dialog whose page goes) may delete another.
    std::vector<std::pair<Pointer, Kind>> closing;
    for (const auto& entry : entries())
        if (isOpenedFor (entry, root) || (unowned == Unowned::close && entry.openers.empty()))
            closing.emplace_back (entry.window, entry.kind);

    // Dialogs, alerts and call-outs that JUCE opened without telling anyone are nobody's too.
    if (unowned == Unowned::close)
        for (auto* window : desktopWindows())
            if (find (window) == nullptr &&
                (dynamic_cast<juce::DialogWindow*> (window) != nullptr ||
                 dynamic_cast<juce::AlertWindow*> (window) != nullptr ||
                 dynamic_cast<juce::CallOutBox*> (window) != nullptr))
                closing.emplace_back (window, Kind::window);

    // The last opened first: a window opened from another goes before it.
    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
        if (auto* window = it->first.getComponent())
            close (*window, it->second);

    forgetDeletedWindows();
}
