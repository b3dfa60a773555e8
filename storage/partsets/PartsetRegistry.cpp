#include "storage/partsets/PartsetRegistry.h"

#include "storage/settings/Settings.h"

#include <stdexcept>

PartsetRegistry::PartsetRegistry (juce::PropertySet* settingsToUse, const filesystem::FileSystem& fs)
    : settings (settingsToUse), fileSystem (fs)
{}

PartsetRegistry::~PartsetRegistry()
{
    if (settings == nullptr)
        return;

    for (const auto& [id, descriptor] : descriptors)
    {
        const auto found = deletedFactory.find (id);
        if (found != deletedFactory.end())
            settings::setDeletedFactoryPartsets (settings, descriptor.kindName, found->second);
    }
}

void PartsetRegistry::add (PartsetDescriptor descriptor)
{
    const int id = descriptor.id;

    if (settings != nullptr)
        deletedFactory[id] = settings::getDeletedFactoryPartsets (settings, descriptor.kindName);

    descriptors[id] = std::move (descriptor);
}

const PartsetDescriptor& PartsetRegistry::getDescriptor (int partsetId) const
{
    const auto found = descriptors.find (partsetId);
    if (found == descriptors.end())
        throw std::runtime_error ("Invalid partsetId");

    return found->second;
}

juce::StringArray PartsetRegistry::getDeletedFactoryPartsets (int partsetId) const
{
    const auto found = deletedFactory.find (partsetId);
    return found != deletedFactory.end() ? found->second : juce::StringArray();
}

void PartsetRegistry::setDeletedFactoryPartsets (int partsetId, const juce::StringArray& urls)
{
    getDescriptor (partsetId);
    deletedFactory[partsetId] = urls;
}
