#include "core/sections/SectionRegistry.h"
#include "core/sections/Section.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct LoggingSection : Section
{
    LoggingSection (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

    bool doSave (juce::XmlElement& e) override
    {
        e.setAttribute ("value", value);
        return saves;
    }
    bool doLoad (const juce::XmlElement& e) override
    {
        if (throws)
            throw std::runtime_error ("damaged");
        log.push_back ("load " + name);
        value = e.getIntAttribute ("value");
        return loads;
    }
    void doLoadDefault() override
    {
        log.push_back ("default " + name);
        value = 0;
    }
    void doUnload() override { log.push_back ("unload " + name); }

    std::string name;
    std::vector<std::string>& log;
    int value = 0;
    bool saves = true, loads = true, throws = false;
};

class SectionRegistryTest : public ::testing::Test
{
protected:
    std::vector<std::string> log;
    LoggingSection a { "a", log }, b { "b", log };
    SectionRegistry registry;
};
} // namespace

TEST_F (SectionRegistryTest, EmptyRegistryDoesNothing)
{
    juce::XmlElement preset ("Program");
    registry.writeTo (preset);
    EXPECT_EQ (preset.getNumChildElements(), 0);
    EXPECT_TRUE (registry.readFrom (preset));
    registry.resetAll();
    EXPECT_TRUE (log.empty());
}

TEST_F (SectionRegistryTest, WritesOnlySectionsWithSomethingToKeep)
{
    registry.add ("A", &a);
    registry.add ("B", &b);
    a.value = 7;
    b.saves = false;
    juce::XmlElement preset ("Program");
    registry.writeTo (preset);
    ASSERT_EQ (preset.getNumChildElements(), 1);
    EXPECT_TRUE (preset.getChildElement (0)->hasTagName ("A"));
    EXPECT_EQ (preset.getChildElement (0)->getIntAttribute ("value"), 7);
}

TEST_F (SectionRegistryTest, MissingChildLoadsDefaultsAndLaterLoadsUnloadFirst)
{
    registry.add ("A", &a);
    registry.add ("B", &b);
    juce::XmlElement preset ("Program");
    preset.createNewChildElement ("A")->setAttribute ("value", 3);

    EXPECT_TRUE (registry.readFrom (preset));
    EXPECT_EQ (log, (std::vector<std::string> { "load a", "default b" }));
    EXPECT_EQ (a.value, 3);

    log.clear();
    registry.resetAll();
    EXPECT_EQ (log, (std::vector<std::string> { "unload b", "unload a", "default a", "default b" }));
}

TEST_F (SectionRegistryTest, FailureStopsTheLoad)
{
    registry.add ("A", &a);
    registry.add ("B", &b);
    juce::XmlElement preset ("Program");
    preset.createNewChildElement ("A");
    a.loads = false;
    EXPECT_FALSE (registry.readFrom (preset));
    EXPECT_EQ (log, (std::vector<std::string> { "load a" })); // b is not loaded

    log.clear();
    a.loads = true;
    a.throws = true;
    EXPECT_FALSE (registry.readFrom (preset));
    EXPECT_EQ (log, (std::vector<std::string> { "unload a" })); // only a was ever loaded
}

TEST_F (SectionRegistryTest, FindsTheFirstSectionByName)
{
    registry.add ("A", &a);
    registry.add ("A", &b);
    EXPECT_EQ (registry.find ("A"), &a);
    EXPECT_EQ (registry.find ("C"), nullptr);
    EXPECT_EQ (registry.size(), 2);
    EXPECT_EQ (registry.getName (1), "A");
    EXPECT_EQ (registry.getSection (1), &b);
}
