#pragma once

#include "storage/packages/ResourceHolder.h"

/** Packaged texts (the factory bank, the partset lists) decoded as UTF-8, up to the first zero byte. */
class StringResourceHolder : public ResourceHolder<juce::String>, public juce::DeletedAtShutdown
{
public:
    StringResourceHolder() = default;
    ~StringResourceHolder() override;

    JUCE_DECLARE_SINGLETON (StringResourceHolder, false)

protected:
    std::unique_ptr<juce::String> create (const void* data, size_t size) override;
};
