/*
 * Keeps recent preset URLs newest first, capped at a fixed maximum: load reads the list from the
 * settings in either stored form, add moves a URL to the front, and save writes the XML form back.
 */
#include "storage/presets/RecentPresets.h"

#include "storage/xml/OutsideXml.h"

namespace
{
constexpr const char* settingKey = "RecentPresets";
constexpr const char* listTag = "PRESETS";
constexpr const char* entryTag = "PRESET";
constexpr const char* pathAttribute = "path";
} // namespace

RecentPresets::RecentPresets (int maximumCount) : maximum (juce::jmax (1, maximumCount)) {}

void RecentPresets::load (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return;

    juce::StringArray loaded;

    if (const auto xml = parseOutsideXml (settings->getValue (settingKey)))
    {
        for (auto* entry : xml->getChildWithTagNameIterator (entryTag))
        {
            const auto path = entry->getStringAttribute (pathAttribute);

            if (path.isNotEmpty())
                loaded.add (path);
        }
    }
    else
    {
        // The older form: URLs in double quotes, separated by commas that quotes protect.
        for (const auto& piece : juce::StringArray::fromTokens (settings->getValue (settingKey), ",", "\""))
        {
            // The quote characters stay in each token, so this strips them: "\"a,b\",\"c\"" gives
            // "a,b" and "c".
            const auto url = piece.substring (1, piece.length() - 1);

            if (url.isNotEmpty())
                loaded.add (url);
        }
    }

    // Loading leaves room for the preset about to be added, as add() does.
    if (loaded.size() >= maximum)
        loaded.removeRange (maximum - 1, loaded.size());

    urls = loaded;
}

void RecentPresets::save (juce::PropertySet* settings) const
{
    if (settings == nullptr)
        return;

    juce::XmlElement xml (listTag);

    for (const auto& url : urls)
        xml.createNewChildElement (entryTag)->setAttribute (pathAttribute, url);

    settings->setValue (settingKey, &xml);
}

void RecentPresets::add (const juce::String& url)
{
    // The match is exact and case-sensitive. With a maximum of 3, adding d to [a, b, c] drops c
    // and gives [d, a, b]; adding b gives [b, a, c].
    urls.removeString (url, false);

    if (urls.size() >= maximum)
        urls.removeRange (maximum - 1, urls.size());

    urls.insert (0, url);
}
