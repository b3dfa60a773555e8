#include "storage/presets/RecentPresets.h"

namespace
{
constexpr const char* settingKey = "RecentPresets";
}

RecentPresets::RecentPresets (int maximumCount) : maximum (juce::jmax (1, maximumCount)) {}

void RecentPresets::load (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return;

    urls.clear();
    const auto text = settings->getValue (settingKey);

    for (const auto& entry : juce::StringArray::fromTokens (text, ",", ""))
        if (entry.trim().isNotEmpty() && urls.size() < maximum)
            urls.add (entry.trim());
}

void RecentPresets::save (juce::PropertySet* settings) const
{
    if (settings != nullptr)
        settings->setValue (settingKey, urls.joinIntoString (","));
}

void RecentPresets::add (const juce::String& url)
{
    urls.removeString (url);

    while (urls.size() > maximum - 1)
        urls.remove (urls.size() - 1);

    urls.insert (0, url);
}
