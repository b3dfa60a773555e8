/*
 * Copies the embedded framework, plugin and linux32 packages into owned memory blocks and
 * registers each under its name. Lookups by path are forwarded to the registry, converting between
 * juce::String and std::string. Loading progress and failures are written to the process log.
 */
#include "storage/packages/SharedResources.h"

#include "storage/log/LogFile.h"

#include <stdexcept>

namespace
{
void logLine (const juce::String& text)
{
    // getLog may return null, and then the line is dropped.
    if (auto* log = logging::getLog())
        log->write (text);
}

juce::StringArray toStringArray (const std::vector<std::string>& names)
{
    juce::StringArray result;

    for (const auto& name : names)
        result.add (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())));

    return result;
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (SharedResources)

SharedResources::SharedResources() : SharedResources (getEmbeddedPackages()) {}

SharedResources::SharedResources (const std::vector<EmbeddedPackage>& table) { load (table); }

SharedResources::~SharedResources() { clearSingletonInstance(); }

SharedResources* SharedResources::create() { return getInstance(); }

void SharedResources::load (const std::vector<EmbeddedPackage>& table)
{
    logLine ("Loading static shared resources");

    try
    {
        for (const char* name : { "framework", "plugin", "linux32" })
        {
            const auto fileName = juce::String (name) + ".rsq";
            logLine ("Loading file " + fileName);

            const EmbeddedPackage* entry = nullptr;

            // The loop keeps going after a match, so the last table entry with that file name is
            // the one used.
            for (const auto& candidate : table)
                if (fileName == candidate.fileName)
                    entry = &candidate;

            // A missing entry, or one whose end lies before its start, stops loading; the catch
            // below logs the message.
            if (entry == nullptr || entry->end < entry->start)
                throw std::runtime_error ("Could not find file " + fileName.toStdString());

            auto copy =
                std::make_unique<juce::MemoryBlock> (entry->start, static_cast<size_t> (entry->end - entry->start));
            // The registry keeps pointers into the copy, and packages is declared before registry,
            // so the copy outlives the registry. Ownership passes to packages only after addBundle
            // succeeds, so if the header check throws, the unique_ptr frees the copy.
            registry.addBundle (name, static_cast<std::uint32_t> (copy->getSize()),
                                static_cast<const std::uint8_t*> (copy->getData()));
            packages.add (copy.release());
        }

        logLine ("Static shared resources loaded OK");
    }
    catch (const std::runtime_error& e)
    {
        logLine (e.what());
    }
}

ResourceData SharedResources::getResource (const juce::String& path) const
{
    return registry.getFile (path.toStdString());
}

bool SharedResources::exists (const juce::String& path) const { return registry.exists (path.toStdString()); }

juce::StringArray SharedResources::getDirectoryNames (const juce::String& path) const
{
    return toStringArray (registry.getDirectoryNames (path.toStdString()));
}

juce::StringArray SharedResources::getFileNames (const juce::String& path) const
{
    return toStringArray (registry.getFileNames (path.toStdString()));
}

juce::String SharedResources::getPlatformBundleName() { return "linux32"; }
