/*
 * Steps through a flat list of URL and mode lines, two at a time, and writes presets as XML files
 * into a temporary folder under names built from their "Name" attribute. takeNext sets currentUrl
 * and move for the next non-empty URL; a mode of "copy" or forceCopy makes it a copy. The page is
 * held through a safe pointer to its component.
 */
#include "browser/mover/PresetMoveJob.h"

#include "browser/manager/PresetManagerPage.h"

PresetMoveJob::PresetMoveJob (juce::Component* owner, const juce::StringArray& l, const juce::String& destination,
                              bool copyOnly, PresetManagerPage& p)
    : alertOwner (owner),
      lines (l),
      destinationUrl (destination),
      forceCopy (copyOnly),
      pageComponent (&p.getPageComponent()),
      page (p)
{}

PresetMoveJob::~PresetMoveJob() = default;

bool PresetMoveJob::takeNext()
{
    while (position < lines.size())
    {
        const auto url = lines[position];
        // Past the end, StringArray gives an empty string, so a URL with no mode line is a move
        // unless forceCopy is set.
        const auto mode = lines[position + 1];
        position += 2;

        if (url.isEmpty())
            continue;

        currentUrl = url;
        move = ! forceCopy && mode != "copy";
        return true;
    }

    return false;
}

juce::String PresetMoveJob::fileNameFor (const juce::XmlElement& preset)
{
    auto name = preset.getStringAttribute ("Name");
    juce::String legal;

    // Drops control characters, DEL and both slashes; e.g. "  a/b " becomes "ab" after the trim,
    // then "ab.xml".
    for (auto c : name)
        if (c >= 0x20 && c != 0x7f && c != '/' && c != '\\')
            legal += c;

    legal = legal.trim();

    if (legal.isEmpty() || legal == "." || legal == "..")
        legal = "untitled";

    // Names are kept whole (commas and dots stay) but never longer than a file name may be.
    while (legal.getNumBytesAsUTF8() > 200)
        legal = legal.dropLastCharacters (1);

    return legal + ".xml";
}

juce::File PresetMoveJob::writeTemporaryPreset (const juce::XmlElement& preset, const juce::String& fileName)
{
    const auto folder = temporaryFolder.get();

    if (! folder.isDirectory() || fileName.isEmpty() || fileName.containsChar ('/'))
        return {};

    const auto file = folder.getChildFile (fileName);

    // A parent other than folder means the name resolved elsewhere, as ".." would; an old file
    // that cannot be deleted also fails.
    if (file.getParentDirectory() != folder || (file.exists() && ! file.deleteFile()))
        return {};

    bool written = false;
    {
        juce::FileOutputStream out (file, 16384);

        if (! out.failedToOpen())
        {
            preset.writeTo (out);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (! written)
    {
        file.deleteFile();
        return {};
    }

    return file;
}
