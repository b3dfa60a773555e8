/*
 * Checks how SectionRegistry writes, reads, resets and finds named sections. LoggingSection
 * appends each load, default load and unload to a log shared with the fixture, so a test can
 * compare the exact order of calls. BalancedSection instead counts unloads of a section that holds
 * nothing and loads over one that still holds something. Parameterized sequences of reads that
 * succeed, refuse or throw, mixed with resets, must leave both counts at zero. The fixture adds
 * sections by pointer and keeps them alive for the whole test.
 */
#include "core/sections/SectionRegistry.h"
#include "core/sections/Section.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Its value goes into and comes back from the "value" attribute of its element, and saves, loads
// and throws decide what each hook reports.
struct LoggingSection : Section
{
    LoggingSection (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

    bool doSave (juce::XmlElement& e) override
    {
        e.setAttribute ("value", value);
        // Returning false tells the registry there is nothing to keep, and the test expects no
        // child element for that section.
        return saves;
    }
    bool doLoad (const juce::XmlElement& e) override
    {
        // The throw comes before the log entry, so a throwing load leaves no "load" line, only the
        // unload the registry makes.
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
    // Refers to the fixture's log, so the section must not outlive that vector.
    std::vector<std::string>& log;
    int value = 0;
    bool saves = true, loads = true, throws = false;
};

class SectionRegistryTest : public ::testing::Test
{
protected:
    // Declared before a and b because their constructors bind a reference to it, and members are
    // built in declaration order.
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
    // With no sections, reading any preset succeeds.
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
    // A section without a child element of its name gets doLoadDefault instead of doLoad.
    EXPECT_EQ (log, (std::vector<std::string> { "load a", "default b" }));
    EXPECT_EQ (a.value, 3);

    log.clear();
    registry.resetAll();
    // Resetting unloads sections in the reverse of their adding order, then loads defaults in
    // adding order.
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
    // A refusal from a stops the read, so b gets neither a load nor a default.
    EXPECT_EQ (log, (std::vector<std::string> { "load a" })); // b is not loaded

    log.clear();
    a.loads = true;
    a.throws = true;
    EXPECT_FALSE (registry.readFrom (preset));
    // The failed read before left a loaded, so it is unloaded before the next load is tried. That
    // load then throws; readFrom returns false instead of passing the exception on, and b, never
    // loaded, gets no unload.
    EXPECT_EQ (log, (std::vector<std::string> { "unload a" })); // only a was ever loaded
}

TEST_F (SectionRegistryTest, FindsTheFirstSectionByName)
{
    registry.add ("A", &a);
    registry.add ("A", &b);
    // Two sections may share a name; find returns the one added first and getName and getSection
    // still reach both by position.
    EXPECT_EQ (registry.find ("A"), &a);
    EXPECT_EQ (registry.find ("C"), nullptr);
    EXPECT_EQ (registry.size(), 2);
    EXPECT_EQ (registry.getName (1), "A");
    EXPECT_EQ (registry.getSection (1), &b);
}

namespace
{
/** Counts unloads of a section that holds nothing and loads over a section that still holds something. */
struct BalancedSection : Section
{
    bool doSave (juce::XmlElement&) override { return true; }
    // It installs before refusing or throwing, so a failed load still leaves something the
    // registry must unload later.
    bool doLoad (const juce::XmlElement&) override
    {
        install();
        if (throws)
            throw std::runtime_error ("damaged");
        return loads;
    }
    void doLoadDefault() override { install(); }
    void doUnload() override
    {
        // An unload with nothing installed would mean the registry unloaded twice or without a
        // load.
        if (! installed)
            ++unloadsOfNothing;
        installed = false;
    }
    void install()
    {
        // Installing over an installed state would mean the registry loaded without unloading
        // first.
        if (installed)
            ++loadsOverLoaded;
        installed = true;
    }

    bool installed = false, loads = true, throws = false;
    int unloadsOfNothing = 0, loadsOverLoaded = 0;
};

enum class Step
{
    read,        // both sections load
    readFailsA,  // the first section refuses its element
    readFailsB,  // the second section refuses its element
    readThrowsA, // the first section throws
    reset
};

struct BalanceCase
{
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest calls this to print a parameter in failure messages, so a failure names its sequence.
void PrintTo (const BalanceCase& c, std::ostream* os) { *os << c.name; }

class SectionRegistryBalanceTest : public ::testing::TestWithParam<BalanceCase>
{};
} // namespace

TEST_P (SectionRegistryBalanceTest, EverySectionIsUnloadedOncePerLoad)
{
    BalancedSection first, second;
    SectionRegistry registry;
    registry.add ("A", &first);
    registry.add ("B", &second);
    juce::XmlElement preset ("Program");
    preset.createNewChildElement ("A");
    preset.createNewChildElement ("B");

    for (const auto step : GetParam().steps)
    {
        // The flags are set again for every step, so a failure applies only to that step.
        first.loads = step != Step::readFailsA;
        first.throws = step == Step::readThrowsA;
        second.loads = step != Step::readFailsB;
        if (step == Step::reset)
            registry.resetAll();
        else
            EXPECT_EQ (registry.readFrom (preset), step == Step::read);
    }
    for (const auto* s : { &first, &second })
    {
        EXPECT_EQ (s->unloadsOfNothing, 0);
        EXPECT_EQ (s->loadsOverLoaded, 0);
    }
}

// The last argument names each instantiated test after its case, as in
// Sequences/SectionRegistryBalanceTest.EverySectionIsUnloadedOncePerLoad/FailedFirstThenRead.
INSTANTIATE_TEST_SUITE_P (
    Sequences, SectionRegistryBalanceTest,
    ::testing::Values (BalanceCase { "FailedFirstThenRead", { Step::read, Step::readFailsA, Step::read } },
                       BalanceCase { "FailedFirstThenReset", { Step::read, Step::readFailsA, Step::reset } },
                       BalanceCase { "ThrownFirstThenRead", { Step::reset, Step::readThrowsA, Step::read } },
                       BalanceCase { "FailedSecondThenRead", { Step::read, Step::readFailsB, Step::read } },
                       BalanceCase { "FailuresInARow", { Step::read, Step::readFailsA, Step::readFailsA, Step::read } },
                       BalanceCase { "ReadsAndResets", { Step::read, Step::reset, Step::read, Step::reset } }),
    [] (const ::testing::TestParamInfo<BalanceCase>& param) { return std::string (param.param.name); });
