/*
 * Keeps the table that maps parameter indices to MIDI controllers, owned by the message thread,
 * and publishes each change as a snapshot copy in a linked chain of nodes that the audio thread
 * reads without locking. Listeners hear of learning, target and mapping changes; removals made
 * during a notification are deferred until the outermost one ends. Load and save move the table to
 * and from a property set as XML, and load falls back to an older one-key-per-parameter form when
 * no XML is stored.
 */
#include "core/midi/MidiMappings.h"

#include <algorithm>

namespace
{
const char* const mappingsKey = "Mappings";
const char* const oldKeySuffix = "_CC";
} // namespace

MidiMappings::MidiMappings (Callback& callbackToUse) : callback (callbackToUse)
{
    // divider and last both start at this node, so the audio thread takes a table only once
    // publish has appended a newer node.
    first = new Node();
    divider.store (first);
    last.store (first);
}

MidiMappings::~MidiMappings()
{
    for (auto* node = first; node != nullptr;)
    {
        auto* next = node->next.load();
        delete node;
        node = next;
    }
}

template <typename Call>
void MidiMappings::notify (Call&& call)
{
    // The depth counter tells removeListener that a loop is running, nested ones included, so it
    // nulls entries instead of erasing them.
    ++notificationDepth;
    // Listeners added during the loop sit beyond count and are first called by the next
    // notification.
    const auto count = listeners.size();
    // Indexed, not iterated: listeners added meanwhile may reallocate the vector.
    for (size_t i = 0; i < count; ++i)
        if (auto* l = listeners[i])
            call (*l);
    --notificationDepth;

    // Compaction waits for the outermost notification, so no running loop sees indices shift under
    // it.
    if (notificationDepth == 0 && listenerRemoved)
    {
        listenerRemoved = false;
        listeners.erase (std::remove (listeners.begin(), listeners.end(), nullptr), listeners.end());
    }
}

void MidiMappings::addListener (Listener* listener) { listeners.push_back (listener); }

void MidiMappings::removeListener (Listener* listener)
{
    if (notificationDepth > 0)
    {
        std::replace (listeners.begin(), listeners.end(), listener, static_cast<Listener*> (nullptr));
        listenerRemoved = true;
    }
    else
    {
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }
}

void MidiMappings::setLearning (bool on)
{
    // exchange returns the old value, so setting the state it already has notifies nobody.
    if (learning.exchange (on) == on)
        return;
    if (on)
        notify ([] (Listener& l) { l.learningStarted(); });
    else
        notify ([] (Listener& l) { l.learningStopped(); });
}

void MidiMappings::setLearnTarget (int index)
{
    if (learnTarget.exchange (index) == index)
        return;
    notify ([index] (Listener& l) { l.learnTargetChanged (index); });
}

void MidiMappings::setPerChannel (bool perChannelMode) { perChannel.store (perChannelMode); }

std::optional<MidiMappings::Mapping> MidiMappings::getMapping (int index) const
{
    const auto it = table.find (index);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

bool MidiMappings::isMapped (int index) const { return table.count (index) != 0; }

std::pair<int, MidiMappings::Mapping> MidiMappings::getEntry (int position) const
{
    auto it = table.begin();
    // Entries are counted from the table's begin; position must be less than the number of
    // entries.
    std::advance (it, position);
    return *it;
}

void MidiMappings::setMapping (int index, Mapping mapping)
{
    table[index] = mapping;
    notify ([&mapping, index] (Listener& l) { l.mappingSet (mapping, index); });
    publish();
}

void MidiMappings::removeMapping (int index)
{
    // Removing an index that has no mapping still notifies listeners and publishes a new snapshot.
    table.erase (index);
    notify ([index] (Listener& l) { l.mappingRemoved (index); });
    publish();
}

void MidiMappings::clearAll()
{
    // Indices are collected first so that every listener runs with the table already empty.
    std::vector<int> removed;
    removed.reserve (table.size());
    for (const auto& entry : table)
        removed.push_back (entry.first);
    table.clear();
    for (auto index : removed)
        notify ([index] (Listener& l) { l.mappingRemoved (index); });
    publish();
}

void MidiMappings::setMappings (const Table& entries)
{
    for (const auto& [index, mapping] : entries)
    {
        // Entries are merged over the existing table; indices absent from entries keep their
        // mappings.
        table[index] = mapping;
        const auto m = mapping;
        const auto i = index;
        notify ([&m, i] (Listener& l) { l.mappingSet (m, i); });
    }
    publish();
}

void MidiMappings::publish()
{
    // Each publish copies the whole table into a new node appended after last, so the audio thread
    // never sees the table while it changes.
    auto* node = new Node();
    node->table = std::make_unique<const Snapshot> (table.begin(), table.end());
    auto* oldLast = last.load();
    oldLast->next.store (node);
    last.store (node);

    // While the audio thread rests it needs only the table it used last, at divider, and on its next
    // lookup it goes straight to the newest one: every node in between is garbage. Without MIDI input
    // it never moves divider, so this is where replaced tables are freed. The audio thread raises
    // its flag before it reads last, and last was stored before the flag is read here: a lookup that
    // starts after the flag was seen down can only find the new node.
    if (! readingTables.load())
    {
        auto* keep = divider.load();
        // Example: with first at F, chain F, A, B, node and divider at A, F and B are deleted and
        // A is linked straight to node, leaving A, node.
        for (auto* n = first; n != node;)
        {
            auto* next = n->next.load();
            if (n != keep)
                delete n;
            n = next;
        }
        first = keep;
        if (keep != node)
            keep->next.store (node);
        return;
    }

    // Mid-lookup, only the nodes before divider are certainly out of the audio thread's reach.
    const auto* reached = divider.load();
    // Frees only the nodes from first up to divider; divider and everything after it wait for a
    // later publish.
    while (first != reached)
    {
        auto* next = first->next.load();
        delete first;
        first = next;
    }
}

int MidiMappings::getNumPublishedTables() const noexcept
{
    int n = 0;
    for (const auto* node = first; node != nullptr; node = node->next.load())
        if (node->table != nullptr)
            ++n;
    return n;
}

void MidiMappings::handleController (int samplePosition, int controller, int channel, float value) noexcept
{
    // Raised before last is read, the order publish depends on when it finds the flag down.
    readingTables.store (true);
    // Straight to the newest table: the tables published in between are never needed here, and the
    // message thread may free them.
    auto* newest = last.load();
    // current is replaced only when a newer node exists; otherwise the table cached from the
    // previous lookup is reused.
    if (divider.load() != newest)
    {
        divider.store (newest);
        current = newest->table.get();
    }

    // A mapping on channel 0 matches every channel, which is what learning stores when per-channel
    // mode is off.
    if (current != nullptr)
        for (const auto& [index, mapping] : *current)
            if (mapping.controller == controller && (mapping.channel == channel || mapping.channel == 0))
                callback.mappedControllerChanged (samplePosition, index, value);

    readingTables.store (false);
}

bool MidiMappings::load (juce::PropertySet* settings, const std::vector<juce::String>& names)
{
    // Resets to omni mode and empties the table first, so a null settings pointer or a missing
    // entry leaves no mappings.
    perChannel.store (false);
    clearAll();

    Table loaded;
    std::unique_ptr<juce::XmlElement> xml;
    if (settings != nullptr)
        xml = settings->getXmlValue (mappingsKey);

    if (xml != nullptr)
    {
        const auto mode = xml->getStringAttribute ("Mode");
        if (mode == "Per-channel")
            perChannel.store (true);

        for (auto* child : xml->getChildWithTagNameIterator ("MAPPING"))
        {
            const auto name = child->getStringAttribute ("Param");
            const auto found = std::find (names.begin(), names.end(), name);
            const auto controller = child->getIntAttribute ("Controller", -1);
            const auto channel = child->getIntAttribute ("Channel", -1);
            // Entries with an unknown parameter name or without a Controller or Channel attribute
            // are skipped.
            if (found == names.end() || controller == -1 || channel == -1)
                continue;
            // Out-of-range values are truncated to 8 bits rather than rejected, as stored files expect.
            loaded[static_cast<int> (found - names.begin())] = { static_cast<std::uint8_t> (controller & 0xff),
                                                                 static_cast<std::uint8_t> (channel & 0xff) };
        }
    }
    else if (settings != nullptr)
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            // Older form: one key per parameter name plus the suffix, holding only a controller
            // number; the channel is stored as 0.
            const auto value = settings->getIntValue (names[i] + oldKeySuffix, -1);
            if (value != -1)
                loaded[static_cast<int> (i)] = { static_cast<std::uint8_t> (value & 0xff), 0 };
        }
    }

    setMappings (loaded);
    // Returns true in every case, whatever was or was not found.
    return true;
}

void MidiMappings::save (juce::PropertySet* settings, const std::vector<juce::String>& names) const
{
    if (settings == nullptr)
        return;

    juce::XmlElement xml ("MIDI-MAPPINGS");
    xml.setAttribute ("Mode", isPerChannel() ? "Per-channel" : "Omni");
    // Written in parameter order; mappings whose index has no entry in names are not saved.
    for (size_t i = 0; i < names.size(); ++i)
    {
        const auto it = table.find (static_cast<int> (i));
        if (it == table.end())
            continue;
        auto* child = xml.createNewChildElement ("MAPPING");
        child->setAttribute ("Param", names[i]);
        child->setAttribute ("Controller", static_cast<int> (it->second.controller));
        child->setAttribute ("Channel", static_cast<int> (it->second.channel));
    }

    // The old per-name keys are removed, so only the XML form stays stored.
    for (const auto& name : names)
        settings->removeValue (name + oldKeySuffix);
    settings->setValue (mappingsKey, &xml);
}
