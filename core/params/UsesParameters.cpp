#include "core/params/UsesParameters.h"

#include "core/params/UsesParametersRegistry.h"

UsesParameters::~UsesParameters()
{
    // The registry removes one entry per index and call; a widget bound twice to one index
    // would otherwise stay listed there and be called after its death.
    if (registeredWith != nullptr)
        for (int i = 0; i < registrationCount; ++i)
            registeredWith->remove (this);
}

void UsesParameters::parameterChanged (int, float) {}

void UsesParameters::init (UsesParametersRegistry* registryToUse, ParameterChanger* changerToUse,
                           ParameterReader* readerToUse) noexcept
{
    injectedRegistry = registryToUse;
    injectedChanger = changerToUse;
    injectedReader = readerToUse;
}

void UsesParameters::setParameters (const std::vector<int>& indices)
{
    for (const auto index : indices)
    {
        if (boundIndex == -1)
            boundIndex = index;
        else
            boundFurtherIndices.push_back (index);

        if (injectedRegistry != nullptr)
        {
            // Bindings made with an earlier registry cannot be undone through a later one.
            if (registeredWith != nullptr && registeredWith != injectedRegistry)
            {
                for (int i = 0; i < registrationCount; ++i)
                    registeredWith->remove (this);
                registrationCount = 0;
            }

            injectedRegistry->add (index, this);
            registeredWith = injectedRegistry;
            ++registrationCount;
        }
    }
}
