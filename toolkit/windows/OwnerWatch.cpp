#include "toolkit/windows/OwnerWatch.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
// The values of WM_STATE's first field (ICCCM 4.1.3.1).
constexpr uint32_t withdrawnState = 0;

/** Events come in at the rate a user hides and shows windows; a twentieth of a second is well
    within what the eye takes for "with the owner". */
constexpr int pollMs = 50;

struct FreeWithC
{
    void operator() (void* p) const noexcept { std::free (p); }
};

template <typename T>
using Reply = std::unique_ptr<T, FreeWithC>;

class Watch final : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    Watch() = default;

    ~Watch() override
    {
        stopTimer();
        disconnect();
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Watch)

    void follow (juce::Component& window, xcb_window_t own, xcb_window_t owner, const char* displayName)
    {
        if (! connect (displayName))
            return;

        auto found = std::find_if (entries.begin(), entries.end(), [own] (const Entry& e) { return e.own == own; });

        if (found == entries.end())
            entries.push_back ({ &window, own, owner, false });
        else
            *found = { &window, own, owner, found->heldBack };

        select (owner);
        select (own);

        // An owner already seen on the screen may be hidden now: the window is then held back from
        // the start.
        update (owner);
        startTimer (pollMs);
    }

    bool isHeldBack (xcb_window_t window) const
    {
        return std::any_of (entries.begin(), entries.end(),
                            [window] (const Entry& e) { return e.own == window && e.heldBack; });
    }

    xcb_window_t ownerOf (xcb_window_t window) const
    {
        const auto found =
            std::find_if (entries.begin(), entries.end(), [window] (const Entry& e) { return e.own == window; });
        return found != entries.end() ? found->owner : 0;
    }

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> window;
        xcb_window_t own;
        xcb_window_t owner;
        /** Kept off the screen while the owner is hidden, to be mapped again when it shows. */
        bool heldBack;
    };

    enum class OwnerState
    {
        shown,
        hidden,
        gone
    };

    bool connect (const char* displayName)
    {
        if (connection != nullptr)
            return true;

        int screenNumber = 0;
        connection = xcb_connect (displayName, &screenNumber);

        if (xcb_connection_has_error (connection) != 0)
        {
            disconnect();
            return false;
        }

        auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next (&screens);
        root = screens.rem > 0 ? screens.data->root : 0;

        const char* name = "WM_STATE";
        const auto cookie = xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name);
        Reply<xcb_intern_atom_reply_t> atom (xcb_intern_atom_reply (connection, cookie, nullptr));
        wmState = atom != nullptr ? atom->atom : 0;

        if (root == 0 || wmState == 0)
        {
            disconnect();
            return false;
        }

        return true;
    }

    void disconnect()
    {
        if (connection != nullptr)
            xcb_disconnect (connection);

        connection = nullptr;
        entries.clear();
        ownersSeenShown.clear();
    }

    void timerCallback() override
    {
        if (xcb_connection_has_error (connection) != 0)
        {
            stopTimer();
            disconnect();
            return;
        }

        std::set<xcb_window_t> changedOwners;

        while (auto* raw = xcb_poll_for_event (connection))
        {
            Reply<xcb_generic_event_t> event (raw);

            // Errors (response type 0) tell of windows that went before a request reached them;
            // their DestroyNotify says the same in order.
            switch (event->response_type & 0x7f)
            {
                case XCB_MAP_NOTIFY:
                    noteChange (reinterpret_cast<xcb_map_notify_event_t*> (raw)->window, changedOwners);
                    break;
                case XCB_UNMAP_NOTIFY:
                    noteChange (reinterpret_cast<xcb_unmap_notify_event_t*> (raw)->window, changedOwners);
                    break;
                case XCB_DESTROY_NOTIFY:
                {
                    const auto window = reinterpret_cast<xcb_destroy_notify_event_t*> (raw)->window;
                    forgetOwn (window);
                    noteChange (window, changedOwners);
                    break;
                }
                case XCB_PROPERTY_NOTIFY:
                {
                    const auto* e = reinterpret_cast<xcb_property_notify_event_t*> (raw);
                    if (e->atom == wmState)
                        noteChange (e->window, changedOwners);
                    break;
                }
                default:
                    break;
            }
        }

        // A window JUCE deleted, or made anew for another peer, is followed no longer.
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [] (const Entry& e) {
                                           auto* c = e.window.getComponent();
                                           auto* peer = c != nullptr ? c->getPeer() : nullptr;
                                           return peer == nullptr ||
                                               reinterpret_cast<uintptr_t> (peer->getNativeHandle()) != e.own;
                                       }),
                       entries.end());

        for (const auto owner : changedOwners)
            update (owner);

        if (entries.empty())
        {
            stopTimer();
            disconnect();
        }
    }

    /** Notes the owner whose state a change to window may have changed: window itself, or the
        owner of a followed window that JUCE mapped again. */
    void noteChange (xcb_window_t window, std::set<xcb_window_t>& changedOwners) const
    {
        for (const auto& e : entries)
        {
            if (e.owner == window)
                changedOwners.insert (window);
            else if (e.own == window)
                changedOwners.insert (e.owner);
        }
    }

    /** Asks for the events of window that its places in the entries need: a dialog's window may
        be the owner of its alert. The mask is this connection's own; the host's and JUCE's
        selections stay as they are. */
    void select (xcb_window_t window)
    {
        uint32_t mask = 0;

        for (const auto& e : entries)
        {
            if (e.owner == window)
                mask |= XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
            if (e.own == window)
                mask |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        }

        xcb_change_window_attributes (connection, window, XCB_CW_EVENT_MASK, &mask);
    }

    void forgetOwnersNotFollowed()
    {
        for (auto i = ownersSeenShown.begin(); i != ownersSeenShown.end();)
        {
            const auto owner = *i;
            if (std::none_of (entries.begin(), entries.end(), [owner] (const Entry& e) { return e.owner == owner; }))
                i = ownersSeenShown.erase (i);
            else
                ++i;
        }
    }

    void forgetOwn (xcb_window_t window)
    {
        entries.erase (
            std::remove_if (entries.begin(), entries.end(), [window] (const Entry& e) { return e.own == window; }),
            entries.end());
    }

    /** Brings the windows that follow owner in line with its state. Only an owner seen on the
        screen is ever taken as hidden: one that the window manager has taken in but not yet mapped
        (its frame stands in for it until then) is about to show, not hidden. */
    void update (xcb_window_t owner)
    {
        const auto state = stateOf (owner);

        if (state == OwnerState::shown)
            ownersSeenShown.insert (owner);
        else if (state == OwnerState::hidden && ownersSeenShown.count (owner) == 0)
            return;

        for (auto& e : entries)
        {
            if (e.owner != owner)
                continue;

            if (state == OwnerState::hidden)
            {
                e.heldBack = true;
                if (isMapped (e.own))
                    withdraw (e.own);
            }
            else if (e.heldBack)
            {
                // Shown again, or gone with the windows still open: a window left withdrawn would
                // block its editor with nothing on the screen to answer.
                e.heldBack = false;
                if (auto* c = e.window.getComponent(); c != nullptr && c->isVisible())
                    xcb_map_window (connection, e.own);
            }
        }

        if (state == OwnerState::gone)
            entries.erase (
                std::remove_if (entries.begin(), entries.end(), [owner] (const Entry& e) { return e.owner == owner; }),
                entries.end());

        forgetOwnersNotFollowed();
        xcb_flush (connection);
    }

    /** Hidden is unmapped without being minimised: a window manager marks a minimised window
        IconicState and a withdrawn one WithdrawnState, or takes the mark away; without a window
        manager there is no mark at all. */
    OwnerState stateOf (xcb_window_t owner)
    {
        const auto attributesCookie = xcb_get_window_attributes (connection, owner);
        const auto stateCookie = xcb_get_property (connection, 0, owner, wmState, wmState, 0, 2);
        xcb_generic_error_t* attributesError = nullptr;
        xcb_generic_error_t* stateError = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attributes (
            xcb_get_window_attributes_reply (connection, attributesCookie, &attributesError));
        Reply<xcb_get_property_reply_t> property (xcb_get_property_reply (connection, stateCookie, &stateError));
        std::free (attributesError);
        std::free (stateError);

        if (attributes == nullptr)
            return OwnerState::gone;

        if (attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            return OwnerState::shown;

        if (property == nullptr || property->type != wmState || xcb_get_property_value_length (property.get()) < 4)
            return OwnerState::hidden;

        uint32_t value = 0;
        std::memcpy (&value, xcb_get_property_value (property.get()), sizeof (value));
        return value == withdrawnState ? OwnerState::hidden : OwnerState::shown;
    }

    bool isMapped (xcb_window_t window)
    {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attributes (
            xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window), &error));
        std::free (error);
        return attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    }

    /** Withdraws window as ICCCM 4.1.4 has a client do it: unmapped, and a synthetic UnmapNotify to
        the root, so that a window manager that has not reparented it also lets it go. */
    void withdraw (xcb_window_t window)
    {
        xcb_unmap_window (connection, window);

        xcb_unmap_notify_event_t notify {};
        notify.response_type = XCB_UNMAP_NOTIFY;
        notify.event = root;
        notify.window = window;
        notify.from_configure = 0;

        // Events go to the server as 32 bytes whatever their type's size.
        char wire[32] = {};
        std::memcpy (wire, &notify, sizeof (notify));
        xcb_send_event (connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        wire);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t wmState = 0;
    std::vector<Entry> entries;
    std::set<xcb_window_t> ownersSeenShown;
};

JUCE_IMPLEMENT_SINGLETON (Watch)
} // namespace

void OwnerWatch::follow (juce::Component& window, unsigned long own, unsigned long owner, const char* displayName)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (own == 0 || owner == 0 || own == owner)
        return;

    Watch::getInstance()->follow (window, static_cast<xcb_window_t> (own), static_cast<xcb_window_t> (owner),
                                  displayName);
}

bool OwnerWatch::isHeldBack (unsigned long window)
{
    auto* watch = Watch::getInstanceWithoutCreating();
    return watch != nullptr && watch->isHeldBack (static_cast<xcb_window_t> (window));
}

unsigned long OwnerWatch::ownerOf (unsigned long window)
{
    auto* watch = Watch::getInstanceWithoutCreating();
    return watch != nullptr ? watch->ownerOf (static_cast<xcb_window_t> (window)) : 0;
}
