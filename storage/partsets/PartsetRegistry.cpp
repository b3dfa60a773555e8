/*
 * Holds the partset descriptors keyed by id and, for each kind name, the parsed factory list and
 * the list of deleted factory partsets. registerPartset fills in a kind's deleted list from the
 * settings when a new id arrives, and creates the kind's data folder. The destructor writes each
 * kind's list back once. Lookups by id or by position throw on a miss. Position order is ascending
 * id, because descriptors is a std::map.
 */
#include "storage/partsets/PartsetRegistry.h"

#include "storage/library/FileSystem.h"
#include "storage/settings/Settings.h"
#include "storage/xml/OutsideXml.h"

#include <set>
#include <stdexcept>

namespace
{
constexpr const char* invalidId = "Invalid partsetId";
}

juce::String PartsetDescriptor::getAttributeName (int element) const
{
    // Any element outside the vector gives an empty string, negative ones included. The size is
    // cast to int so the comparison stays signed.
    return element >= 0 && element < static_cast<int> (attributeNames.size())
        ? attributeNames[static_cast<size_t> (element)]
        : juce::String();
}

PartsetRegistry::PartsetRegistry (juce::PropertySet* settingsToUse, const filesystem::FileSystem& fs)
    : settings (settingsToUse), fileSystem (fs)
{}

PartsetRegistry::~PartsetRegistry()
{
    // Several ids share one kind, so each kind's list is written only once.
    std::set<juce::String> written;

    for (const auto& [id, descriptor] : descriptors)
    {
        juce::ignoreUnused (id);
        // insert reports false for a kind that was already written.
        if (! written.insert (descriptor.kindName).second)
            continue;

        // Only the kinds of registered descriptors are written. A kind touched only through
        // setFactoryPartsets or setDeletedFactoryPartsets is not saved, and a registered kind with
        // no entry writes an empty list.
        const auto kind = kinds.find (descriptor.kindName);
        settings::setDeletedFactoryPartsets (settings, descriptor.kindName,
                                             kind != kinds.end() ? kind->second.deleted : juce::StringArray());
    }
}

void PartsetRegistry::registerPartset (int id, PartsetDescriptor descriptor)
{
    // The id argument wins over whatever id the descriptor carried.
    descriptor.id = id;

    // Re-registering an id keeps its kind's list in memory. A new id of a kind already seen still
    // reads the settings again, which replaces any list set since.
    if (descriptors.count (id) == 0)
        kinds[descriptor.kindName].deleted = settings::getDeletedFactoryPartsets (settings, descriptor.kindName);

    try
    {
        // Creates the kind's folder, so that the partset browser can list it at once.
        fileSystem.getDataFolder ("Partsets/" + descriptor.kindName);
    }
    catch (const std::runtime_error&)
    {
        // A kind name that is no folder name simply has no user partsets.
    }

    // Replaces any descriptor already stored under the id.
    descriptors[id] = std::move (descriptor);
}

void PartsetRegistry::add (PartsetDescriptor descriptor)
{
    // The id is read before the descriptor is moved from.
    const int id = descriptor.id;
    registerPartset (id, std::move (descriptor));
}

void PartsetRegistry::setFactoryPartsets (const juce::String& kindName, const juce::String& xmlText)
{
    // A text that does not parse stores null and drops any earlier list. Holders of the old
    // shared_ptr, such as PresetIO::readPartsetXml, keep their copy alive.
    kinds[kindName].factory = std::shared_ptr<const juce::XmlElement> (parseOutsideXml (xmlText));
}

std::shared_ptr<const juce::XmlElement> PartsetRegistry::getFactoryPartsets (const juce::String& kindName) const
{
    const auto kind = kinds.find (kindName);
    return kind != kinds.end() ? kind->second.factory : nullptr;
}

const PartsetDescriptor& PartsetRegistry::getDescriptor (int partsetId) const
{
    const auto found = descriptors.find (partsetId);
    if (found == descriptors.end())
        throw std::runtime_error (invalidId);

    return found->second;
}

const PartsetDescriptor& PartsetRegistry::getDescriptorAt (int position) const
{
    if (position < 0 || position >= getCount())
        throw std::runtime_error (invalidId);

    // std::next on a map walks position steps in ascending id order.
    return std::next (descriptors.begin(), position)->second;
}

juce::StringArray PartsetRegistry::getDeletedFactoryPartsets (const juce::String& kindName) const
{
    const auto kind = kinds.find (kindName);
    return kind != kinds.end() ? kind->second.deleted : juce::StringArray();
}

void PartsetRegistry::setDeletedFactoryPartsets (const juce::String& kindName, const juce::StringArray& urls)
{
    kinds[kindName].deleted = urls;
}
