#include "core/params/UsesParameters.h"

#include "core/params/UsesParametersRegistry.h"

UsesParameters::~UsesParameters()
{
    // The registry removes one entry per index and call; a widget bound twice to one index
    // would otherwise stay listed there and be called after its death.
    if (boundRegistry != nullptr)
        for (int i = 0; i < registrations; ++i)
            boundRegistry->remove (this);
}

void UsesParameters::parameterChanged (int, float) {}

void UsesParameters::init (UsesParametersRegistry* registryToUse, ParameterChanger* changerToUse,
                           ParameterReader* readerToUse) noexcept
{
    registry = registryToUse;
    changer = changerToUse;
    reader = readerToUse;
}

void UsesParameters::setParameters (const std::vector<int>& indices)
{
    for (const auto index : indices)
    {
        if (parameterIndex == -1)
            parameterIndex = index;
        else
            furtherIndices.push_back (index);

        if (registry != nullptr)
        {
            // Bindings made with an earlier registry cannot be undone through a later one.
            if (boundRegistry != nullptr && boundRegistry != registry)
            {
                for (int i = 0; i < registrations; ++i)
                    boundRegistry->remove (this);
                registrations = 0;
            }

            registry->add (index, this);
            boundRegistry = registry;
            ++registrations;
        }
    }
}
