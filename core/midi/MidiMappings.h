#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/**
    MIDI controllers mapped to parameters, and MIDI learn.

    The table is edited on the message thread only. Each change publishes an immutable copy through
    a single-producer, single-consumer queue, so the audio thread looks controllers up without a
    lock and never allocates or frees. Listener lists tolerate removal during a notification: the
    slot is cleared and the list compacted when the outermost notification ends.
*/
class MidiMappings
{
public:
    /** A control-change number on a channel 1 to 16, or 0 for any channel. */
    struct Mapping
    {
        std::uint8_t controller = 0;
        std::uint8_t channel = 0;

        bool operator== (const Mapping& other) const noexcept
        {
            return controller == other.controller && channel == other.channel;
        }
        bool operator!= (const Mapping& other) const noexcept { return ! operator== (other); }
    };

    /** Parameter index to its mapping; a parameter has at most one, a controller may serve many. */
    using Table = std::map<int, Mapping>;

    /** Observer of learning and of the table; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void learningStarted() = 0;
        virtual void learningStopped() = 0;
        virtual void learnTargetChanged (int index) = 0;
        virtual void mappingSet (const Mapping& mapping, int index) = 0;
        virtual void mappingRemoved (int index) = 0;
    };

    /** Receives the values of mapped controllers; the processor core sets the parameter. */
    class Callback
    {
    public:
        virtual ~Callback() = default;
        /** [audio thread] value is 0 to 1. */
        virtual void mappedControllerChanged (int samplePosition, int index, float value) = 0;
    };

    /** The callback is not owned and must outlive the mappings. */
    explicit MidiMappings (Callback& callback);
    ~MidiMappings();

    MidiMappings (const MidiMappings&) = delete;
    MidiMappings& operator= (const MidiMappings&) = delete;

    /** [message thread] */
    void addListener (Listener* listener);
    /** [message thread] Safe inside a notification: the listener is not called again in it. */
    void removeListener (Listener* listener);

    /** [message thread] Notifies learningStarted or learningStopped when the state changes. */
    void setLearning (bool on);
    /** Any thread. */
    bool isLearning() const noexcept { return learning.load(); }
    /** [message thread] The parameter learning assigns to, or -1; notifies when it changes. */
    void setLearnTarget (int index);
    int getLearnTarget() const noexcept { return learnTarget.load(); }
    /** [message thread] Per-channel mode: learned mappings keep the channel ("Omni" when off). */
    void setPerChannel (bool perChannelMode);
    bool isPerChannel() const noexcept { return perChannel.load(); }

    /** [message thread] */
    std::optional<Mapping> getMapping (int index) const;
    bool isMapped (int index) const;
    int getNumMappings() const noexcept { return static_cast<int> (table.size()); }
    /** The (index, mapping) entry at position in index order. */
    std::pair<int, Mapping> getEntry (int position) const;

    /** [message thread] Inserts or replaces; notifies mappingSet and publishes. */
    void setMapping (int index, Mapping mapping);
    /** [message thread] Notifies mappingRemoved even when there was no mapping; publishes. */
    void removeMapping (int index);
    /** [message thread] Notifies mappingRemoved for each mapped parameter; publishes once. */
    void clearAll();
    /** [message thread] Sets each entry, notifying mappingSet for each; publishes once. */
    void setMappings (const Table& entries);

    /** [message thread] Number of table copies kept for the audio thread; for tests and diagnostics. */
    int getNumPublishedTables() const noexcept;

    /** [audio thread] Passes a control-change value to every parameter mapped to the controller
        on this channel or on any channel. No lock, no allocation. */
    void handleController (int samplePosition, int controller, int channel, float value) noexcept;

    /** [message thread] Replaces the table by the one stored under "Mappings" (or the older
        per-parameter "_CC" keys); names are the parameter names in index order. Always true. */
    bool load (juce::PropertySet* settings, const std::vector<juce::String>& names);
    /** [message thread] Stores the table under "Mappings" and removes the older keys. */
    void save (juce::PropertySet* settings, const std::vector<juce::String>& names) const;

private:
    using Snapshot = std::vector<std::pair<int, Mapping>>;

    struct Node
    {
        std::unique_ptr<const Snapshot> table;
        std::atomic<Node*> next { nullptr };
    };

    template <typename Call>
    void notify (Call&& call);
    void publish();

    Callback& callback;
    std::vector<Listener*> listeners;
    int notificationDepth = 0;
    bool listenerRemoved = false;
    std::atomic<int> learnTarget { -1 };
    std::atomic<bool> learning { false };
    std::atomic<bool> perChannel { false };
    Table table;

    // Snapshot queue: the message thread appends at last and frees from first up to divider, and
    // also the nodes after divider while the audio thread is not looking tables up; the audio thread
    // moves divider to last. The node at divider always stays alive.
    Node* first = nullptr;
    std::atomic<Node*> divider { nullptr };
    std::atomic<Node*> last { nullptr };
    std::atomic<bool> readingTables { false }; // the audio thread is inside handleController
    const Snapshot* current = nullptr;         // audio thread only
};
