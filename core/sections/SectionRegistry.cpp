/*
 * Keeps sections in insertion order and runs saving, loading and resetting over them. A set
 * records which sections currently hold loaded state, so that only those are unloaded before the
 * next load or reset.
 */
#include "core/sections/SectionRegistry.h"

#include "core/sections/Section.h"

void SectionRegistry::add (const juce::String& name, Section* section) { sections.emplace_back (name, section); }

void SectionRegistry::writeTo (juce::XmlElement& preset) const
{
    for (const auto& [name, section] : sections)
    {
        auto child = std::make_unique<juce::XmlElement> (name);
        // A section that saves nothing has its element deleted when the unique_ptr goes out of
        // scope.
        if (section->save (*child))
            preset.addChildElement (child.release());
    }
}

void SectionRegistry::unloadLoaded()
{
    // Unloads in the reverse of insertion order.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (loaded.count (it->second) != 0)
            it->second->unload();
    // What they held is gone now; a load that fails part-way must not leave the sections it never
    // reached marked as holding something, or the next load would unload them a second time.
    loaded.clear();
}

bool SectionRegistry::readFrom (const juce::XmlElement& preset)
{
    unloadLoaded();
    try
    {
        for (const auto& [name, section] : sections)
        {
            // Marked before loading, so a section that fails or throws part-way is still unloaded
            // on the next call.
            loaded.insert (section);
            // getChildByName matches the name exactly.
            if (const auto* child = preset.getChildByName (name))
            {
                if (! section->load (*child))
                    return false;
            }
            else
            {
                section->loadDefault();
            }
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Preset section could not be loaded: ") + e.what());
        return false;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Preset section could not be loaded: unknown error");
        return false;
    }
    return true;
}

void SectionRegistry::resetAll()
{
    unloadLoaded();
    for (const auto& entry : sections)
    {
        entry.second->loadDefault();
        loaded.insert (entry.second);
    }
}

Section* SectionRegistry::find (const juce::String& name) const
{
    for (const auto& [sectionName, section] : sections)
        if (sectionName == name)
            return section;
    return nullptr;
}
