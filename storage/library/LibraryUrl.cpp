/*
 * Classifies library URLs by the tag they start with and derives related URLs by plain string
 * work: swapping the tag, stepping up to the containing folder, splitting and joining on "/", and
 * vetting a single entry name. Nothing here touches the disk.
 */
#include "storage/library/LibraryUrl.h"

namespace filesystem
{
bool isUserPreset (const juce::String& url) { return url.startsWith (tags::userPreset); }
bool isFavourites (const juce::String& url) { return url.startsWith (tags::favourites); }
bool isRecents (const juce::String& url) { return url.startsWith (tags::recents); }
bool isFactoryPreset (const juce::String& url) { return url.startsWith (tags::factoryPreset); }
bool isCategories (const juce::String& url) { return url.startsWith (tags::categories); }
bool isBankChunkPreset (const juce::String& url) { return url.startsWith (tags::bankChunk); }
bool isUserBankPreset (const juce::String& url) { return url.startsWith (tags::userBank); }
bool isUserFxpPreset (const juce::String& url) { return url.startsWith (tags::userFxp); }
bool isUserFxbPreset (const juce::String& url) { return url.startsWith (tags::userFxb); }
bool isUserPartset (const juce::String& url) { return url.startsWith (tags::userPartset); }
bool isFactoryPartset (const juce::String& url) { return url.startsWith (tags::factoryPartset); }

// The new tag's own length decides how much is cut, so "[User]/Pads/Warm" with "[UsFp]" gives
// "[UsFp]/Pads/Warm".
juce::String replaceTag (const juce::String& url, const juce::String& tag)
{
    if (url.length() < tag.length())
        return {};

    return tag + url.substring (tag.length());
}

namespace
{
// Without a slash the URL comes back whole, so repeated cuts stop shrinking once only the tag is
// left.
juce::String cutAtLastSlash (const juce::String& url)
{
    const auto slash = url.lastIndexOfChar ('/');
    return slash < 0 ? url : url.substring (0, slash);
}
} // namespace

juce::String getParentFolderUrl (const juce::String& url)
{
    if (url.isEmpty())
        return {};

    if (isFactoryPreset (url))
        return tags::factoryPreset;

    // "[User]/Pads/Warm" gives "[User]/Pads", and a URL that is only the tag comes back unchanged.
    if (isUserPreset (url) || isUserFxpPreset (url))
        return cutAtLastSlash (url);

    // A bank program's URL ends in the bank file and the program number; the folder is above both.
    if (isUserBankPreset (url) || isUserFxbPreset (url))
        return cutAtLastSlash (cutAtLastSlash (url));

    // Favourites, recents, categories, partset, bank-chunk and host URLs have no parent folder
    // here.
    return {};
}

void splitPath (const juce::String& url, juce::StringArray& segments)
{
    if (url.isEmpty())
        return;

    segments.addTokens (url, "/", {});
}

juce::String joinPath (const juce::String& a, const juce::String& b) { return a + "/" + b; }

// Characters below 0x20 and 0x7f are the ASCII control characters.
bool isValidName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }

    return true;
}

juce::String getShowDirectoryText() { return "Show Directory"; }
} // namespace filesystem
