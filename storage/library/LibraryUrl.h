#pragma once

#include <juce_core/juce_core.h>

/** Library URLs: a six-character tag such as "[User]", then "/" and a path or a 1-based index.
    Every helper here is a pure function of its arguments and may be called from any thread. */
namespace filesystem
{
namespace tags
{
inline constexpr const char* userPreset = "[User]";
inline constexpr const char* userBank = "[UsBk]";
inline constexpr const char* userFxp = "[UsFp]";
inline constexpr const char* userFxb = "[UsFb]";
inline constexpr const char* bankChunk = "[BkCk]";
inline constexpr const char* factoryPreset = "[Fact]";
inline constexpr const char* userPartset = "[Part]";
inline constexpr const char* factoryPartset = "[FPrt]";
inline constexpr const char* favourites = "[Fvrt]";
inline constexpr const char* recents = "[Rcnt]";
inline constexpr const char* categories = "[Ctgr]";
inline constexpr const char* host = "[Host]";
inline constexpr int length = 6;
} // namespace tags

bool isUserPreset (const juce::String& url);
bool isFavourites (const juce::String& url);
bool isRecents (const juce::String& url);
bool isFactoryPreset (const juce::String& url);
bool isCategories (const juce::String& url);
bool isBankChunkPreset (const juce::String& url);
bool isUserBankPreset (const juce::String& url);
bool isUserFxpPreset (const juce::String& url);
bool isUserFxbPreset (const juce::String& url);
bool isUserPartset (const juce::String& url);
bool isFactoryPartset (const juce::String& url);

/** The tag followed by the URL without its first (tag length) characters; empty when the URL is
    shorter than the tag. */
juce::String replaceTag (const juce::String& url, const juce::String& tag);

/** The URL of the library folder that holds a preset; empty for URLs that are not in a folder. */
juce::String getParentFolderUrl (const juce::String& url);

/** Appends the URL's "/"-separated segments in order; an empty URL appends nothing. */
void splitPath (const juce::String& url, juce::StringArray& segments);

juce::String joinPath (const juce::String& a, const juce::String& b);

/** True for a usable name of a folder, preset or partset: not empty, not "." or "..", and free of
    "/", "\" and control characters, so that it always names one entry inside its folder. */
bool isValidName (const juce::String& name);

juce::String getShowDirectoryText();
} // namespace filesystem
