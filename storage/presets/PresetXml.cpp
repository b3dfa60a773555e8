/*
 * Checks preset identity and version attributes, copies one program out of a bank, finds children
 * by name ignoring case, reads attributes only when they are finite, switches the calling thread
 * to the "C" locale, and writes XML through a temporary file that replaces the target only once
 * complete. The only state shared between calls is the "C" locale object that every ScopedCLocale
 * reuses.
 */
#include "storage/presets/PresetXml.h"

#include <clocale>
#include <cmath>
#include <locale.h>
#include <stdexcept>

namespace presets
{
bool isOwnApplication (const juce::String& application)
{
    return application.equalsIgnoreCase (applicationName) || application.equalsIgnoreCase (previousApplicationName);
}

int getVersion (const juce::XmlElement& element) { return element.getIntAttribute ("Version", 0); }

void setVersion (juce::XmlElement& element, int version) { element.setAttribute ("Version", version); }

std::unique_ptr<juce::XmlElement> getBankProgram (const juce::XmlElement* bank, int n)
{
    if (bank == nullptr || ! (bank->getTagName() == "Bank" || bank->getTagName() == "Partsets"))
        return nullptr;

    // n counts from 1, so for a bank with 3 children n = 3 copies child index 2, while n = 0 or 4
    // gives null.
    if (n < 1 || n > bank->getNumChildElements())
        return nullptr;

    // The copy stays valid and editable after the bank itself is gone.
    if (const auto* program = bank->getChildElement (n - 1))
        return std::make_unique<juce::XmlElement> (*program);

    return nullptr;
}

const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& element, const juce::String& name)
{
    for (const auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

juce::XmlElement* findChildIgnoringCase (juce::XmlElement& element, const juce::String& name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

bool readFiniteAttribute (const juce::XmlElement& element, const juce::String& name, double& value)
{
    if (! element.hasAttribute (name))
        return false;

    const double read = element.getDoubleAttribute (name);
    // On false the caller's value is left untouched, so it can hold a default beforehand.
    if (! std::isfinite (read))
        return false;

    value = read;
    return true;
}

// For "bank/12" this gives 12.
int getTrailingIndex (const juce::String& url) { return url.fromLastOccurrenceOf ("/", false, false).getIntValue(); }

ScopedCLocale::ScopedCLocale()
{
    // Created once and shared by every instance; if it fails, previous stays null and neither
    // constructor nor destructor changes the locale.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));

    if (cLocale != static_cast<locale_t> (nullptr))
        previous = uselocale (cLocale);
}

ScopedCLocale::~ScopedCLocale()
{
    if (previous != nullptr)
        uselocale (static_cast<locale_t> (previous));
}

void writeXmlDocument (const juce::XmlElement& xml, const juce::File& file)
{
    // A file that exists but refuses writing stays as it is, even where the folder would let a
    // rename replace it.
    if (file.isDirectory() || (file.exists() && ! file.hasWriteAccess()))
        throw std::runtime_error (messages::cannotWrite);

    const juce::File folder = file.getParentDirectory();
    if (! folder.isDirectory())
        throw std::runtime_error (messages::cannotWrite);

    // The temporary sits in the target's folder, which is why that folder must exist; if it is
    // never moved over the target, its destructor removes it.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        // The inner scope closes the stream before the replace, so the target receives all the
        // flushed text.
        juce::FileOutputStream out (temporary.getFile(), 32768);

        if (! out.failedToOpen())
        {
            xml.writeTo (out);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error (messages::cannotWrite);
}
} // namespace presets
