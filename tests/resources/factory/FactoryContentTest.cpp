/*
 * Validates the factory content files (the preset bank default.xml and the partset lists),
 * checking their structure, the encoding of every stored value, and sound-level rules for each
 * program. FactoryBank parses the bank once per suite and shares it across tests through a static
 * pointer that is null if parsing failed, so every test first asserts that it is non-null. Helpers
 * decode stored normalised values by parameter index using the shared parameter table: choiceOf
 * gives a choice index and realOf a display value. The partset tests read their lists by the file
 * names that PartsetKinds points to. The final test checks that the embedded copies match the
 * files on disk.
 */
#include "core/params/ParameterCurves.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"
#include "processor/partsets/PartsetKinds.h"
#include "storage/packages/StringResourceHolder.h"
#include "storage/settings/Settings.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
const juce::File contentDir (PELLIN_FACTORY_DIR);

// Number of programs the bank must hold.
constexpr int bankSize = 133;
// Hence the program is fetched at index defaultPosition - 1, i.e. 40.
constexpr int defaultPosition = 41; // counted from 1, as factory URLs count

std::unique_ptr<juce::XmlElement> parseFile (const juce::String& name)
{
    return juce::parseXML (contentDir.getChildFile (name));
}

// The XML attribute id is the definition's base name, followed by its number only when that number
// is zero or more.
juce::String parameterId (int index)
{
    const auto& definition = getParameterDefinition (index);
    return juce::String (definition.baseName) + (definition.number >= 0 ? juce::String (definition.number) : "");
}

// Names are returned in document order, so comparing with a StringArray also checks attribute
// order.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

/** The stored text must be a single-precision value widened to double, in the XML library's form. */
void expectStoredValue (const juce::XmlElement& parameters, int attribute, const juce::String& context)
{
    // Round-trips the value through float and back to double, then requires that the XML library
    // writes that double as exactly the stored text; a value with more precision than a float, or
    // written in another number format, fails.
    const auto text = parameters.getAttributeValue (attribute);
    const auto value = text.getDoubleValue();
    const auto single = static_cast<float> (value);
    juce::XmlElement probe ("probe");
    probe.setAttribute ("v", static_cast<double> (single));
    EXPECT_TRUE (std::isfinite (value)) << context;
    EXPECT_GE (value, 0.0) << context;
    EXPECT_LE (value, 1.0) << context;
    EXPECT_EQ (text, probe.getStringAttribute ("v")) << context;
}

float valueOf (const juce::XmlElement& program, int index)
{
    // Reads the attribute named by parameterId from the Parameters child; callers rely on the
    // structure checks in other tests for that child to exist.
    return static_cast<float> (program.getChildByName ("Parameters")->getDoubleAttribute (parameterId (index)));
}

int choiceOf (const juce::XmlElement& program, int index)
{
    // The parameter's dspMax, truncated to int, is passed as the choice range for decoding the
    // normalised value.
    return normalisedToIndex (valueOf (program, index), static_cast<int> (getParameterDefinition (index).dspMax));
}

float realOf (const juce::XmlElement& program, int index)
{
    const auto& d = getParameterDefinition (index);
    // Maps the normalised value to display units with the parameter's display curve and range.
    return normalisedToReal (d.displayCurve, valueOf (program, index), d.displayMin, d.displayMax);
}

class FactoryBank : public testing::Test
{
protected:
    // Parsed once for the whole suite; release() hands ownership to the raw pointer, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite() { bank = parseFile ("default.xml").release(); }
    static void TearDownTestSuite()
    {
        delete bank;
        bank = nullptr;
    }

    static std::vector<const juce::XmlElement*> programs()
    {
        std::vector<const juce::XmlElement*> result;
        // Collects the programs in document order, which the sorting test depends on.
        for (auto* child : bank->getChildIterator())
            result.push_back (child);
        return result;
    }

    static juce::XmlElement* bank;
};

juce::XmlElement* FactoryBank::bank = nullptr;
} // namespace

TEST_F (FactoryBank, IsABankOf133ProgramsSortedByName)
{
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getTagName(), "Bank");
    // Exactly these two attributes, in this order.
    EXPECT_EQ (attributeNames (*bank), juce::StringArray ("Version", "Application"));
    EXPECT_EQ (bank->getStringAttribute ("Version"), "1");
    EXPECT_EQ (bank->getStringAttribute ("Application"), "Pellin2");
    ASSERT_EQ (bank->getNumChildElements(), bankSize);

    const auto all = programs();
    for (size_t i = 1; i < all.size(); ++i)
    {
        const auto previous = all[i - 1]->getStringAttribute ("Name");
        const auto name = all[i]->getStringAttribute ("Name");
        // Strictly ascending with and without letter case and in natural order: unique names, and one
        // order for every reader that sorts them.
        EXPECT_LT (previous.compare (name), 0) << previous << " / " << name;
        EXPECT_LT (previous.compareIgnoreCase (name), 0) << previous << " / " << name;
        // All three orders must agree; a pair such as "Echo 2" and "Echo 10" would pass byte order
        // but fail natural order, so names must avoid that case.
        EXPECT_LT (previous.compareNatural (name), 0) << previous << " / " << name;
    }
}

TEST_F (FactoryBank, EveryProgramIsACompletePreset)
{
    ASSERT_NE (bank, nullptr);
    const juce::StringArray presetAttributes ("Version", "Application", "Name", "Author", "Notes", "Tags",
                                              "AppVersion");
    for (const auto* program : programs())
    {
        const auto name = program->getStringAttribute ("Name");
        SCOPED_TRACE (name);
        EXPECT_EQ (program->getTagName(), "Program");
        // The attribute list must match exactly, including order.
        EXPECT_EQ (attributeNames (*program), presetAttributes);
        EXPECT_EQ (program->getStringAttribute ("Version"), "2");
        EXPECT_EQ (program->getStringAttribute ("Application"), "Pellin2");
        EXPECT_EQ (program->getStringAttribute ("AppVersion"), "2.4.1");
        EXPECT_TRUE (name.isNotEmpty());
        // Names are limited to 24 characters; notes must end with a period and stay within 100
        // characters.
        EXPECT_LE (name.length(), 24);
        EXPECT_TRUE (program->getStringAttribute ("Author").isNotEmpty());
        const auto notes = program->getStringAttribute ("Notes");
        EXPECT_TRUE (notes.endsWithChar ('.'));
        EXPECT_LE (notes.length(), 100);

        ASSERT_EQ (program->getNumChildElements(), 1);
        const auto* parameters = program->getChildByName ("Parameters");
        ASSERT_NE (parameters, nullptr);
        // Exactly one attribute per parameter, so no parameter is missing and none is extra.
        ASSERT_EQ (parameters->getNumAttributes(), ParameterIndex::count);
        for (int index = 0; index < ParameterIndex::count; ++index)
        {
            ASSERT_EQ (parameters->getAttributeName (index), parameterId (index)); // every id, in index order
            expectStoredValue (*parameters, index, name + " " + parameterId (index));
        }
    }
}

TEST_F (FactoryBank, ProgramsAreDistinctAndSound)
{
    ASSERT_NE (bank, nullptr);
    // Keyed by the single-line text of Parameters, so two programs with identical values map to
    // the same key and the second insert fails.
    std::map<juce::String, juce::String> seen; // the Parameters text of a program to its name
    for (const auto* program : programs())
    {
        const auto name = program->getStringAttribute ("Name");
        const auto values =
            program->getChildByName ("Parameters")->toString (juce::XmlElement::TextFormat().singleLine());
        const auto [at, inserted] = seen.emplace (values, name);
        EXPECT_TRUE (inserted) << name << " has the values of " << at->second;

        // Choices sit on their exact choice values, so every reader decodes the intended choice.
        for (int index = 0; index < ParameterIndex::count; ++index)
        {
            const auto& definition = getParameterDefinition (index);
            if (definition.dspCurve == ParameterCurve::choice)
            {
                const auto max = static_cast<int> (definition.dspMax);
                // The stored value must equal the re-encoded choice exactly, not just decode to
                // it, so no value lies between two choices.
                EXPECT_EQ (valueOf (*program, index), indexToNormalised (choiceOf (*program, index), max))
                    << name << " " << parameterId (index);
            }
        }

        // At least one voice is on and can be heard.
        bool audible = false;
        // A voice counts as audible if it is switched on and its wet volume is above -40 in
        // display units.
        for (int v = 0; v < ParameterIndex::numVoices; ++v)
            audible = audible ||
                (choiceOf (*program, ParameterIndex::voice (v, VoiceParameter::on)) == 1 &&
                 realOf (*program, ParameterIndex::voice (v, VoiceParameter::wetVolume)) > -40.0f);
        EXPECT_TRUE (audible) << name;
        // The output volume must also be above -70 in display units.
        EXPECT_GT (realOf (*program, ParameterIndex::outputVolume), -70.0f) << name;

        // Synchronised echoes fit the voices' 4210 ms delay lines down to 60 BPM (a beat per second).
        for (int v = 0; v < ParameterIndex::numVoices; ++v)
            EXPECT_LE (realOf (*program, ParameterIndex::voice (v, VoiceParameter::syncTime)) * 1000.0f, 4210.0f)
                << name << " voice " << v + 1;
    }
}

TEST_F (FactoryBank, EveryValueSetIsOneThatIsHeard)
{
    ASSERT_NE (bank, nullptr);
    using V = VoiceParameter;
    for (const auto* program : programs())
    {
        const auto name = program->getStringAttribute ("Name");
        // Tempo sync decides which of each voice's two delay-time parameters is in use.
        const auto synchronised = choiceOf (*program, ParameterIndex::tempoSync) == 1;
        for (int v = 0; v < ParameterIndex::numVoices; ++v)
        {
            SCOPED_TRACE (name + " voice " + juce::String (v + 1));
            if (choiceOf (*program, ParameterIndex::voice (v, V::on)) == 0)
            {
                // A voice that is off keeps its defaults, so turning it on starts from a known place.
                for (int k = static_cast<int> (V::delayTime); k <= ParameterIndex::perVoice; ++k)
                {
                    const auto index = ParameterIndex::voice (v, static_cast<V> (k));
                    EXPECT_EQ (valueOf (*program, index), getParameterDefinition (index).defaultValue)
                        << parameterId (index);
                }
                continue;
            }
            // The delay time the voice does not follow stays at 0.
            const auto unused = ParameterIndex::voice (v, synchronised ? V::delayTime : V::syncTime);
            EXPECT_EQ (valueOf (*program, unused), 0.0f) << parameterId (unused);
        }
    }
}

TEST_F (FactoryBank, TagsAreTheDefaultCategoriesAndEveryOneIsUsed)
{
    ASSERT_NE (bank, nullptr);
    // Called with nullptr; the list must hold eight categories, each of which starts at a count of
    // 0.
    const auto categories = settings::getPresetCategories (nullptr);
    ASSERT_EQ (categories.size(), 8);

    std::map<juce::String, int> counts;
    for (int i = 0; i < categories.size(); ++i)
        counts[categories.get (i)] = 0;

    for (const auto* program : programs())
    {
        // Tags are comma-separated with no quote characters; an empty Tags attribute yields no
        // tokens and fails.
        const auto tags = juce::StringArray::fromTokens (program->getStringAttribute ("Tags"), ",", "");
        EXPECT_FALSE (tags.isEmpty()) << program->getStringAttribute ("Name");
        for (const auto& tag : tags)
        {
            // A tag outside the category list has no entry in counts, so the assertion fails
            // before operator[] could add one.
            ASSERT_EQ (counts.count (tag), 1u) << program->getStringAttribute ("Name") << ": " << tag;
            ++counts[tag];
        }
    }

    // Each category must be used by at least 10 programs.
    for (const auto& [category, count] : counts)
        EXPECT_GE (count, 10) << category;
}

TEST_F (FactoryBank, ProgramsCoverTheSoundsTheirCategoriesPromise)
{
    ASSERT_NE (bank, nullptr);
    using V = VoiceParameter;
    // Only voices that are switched on are considered, so settings on a silent voice cannot
    // satisfy a category.
    auto anyVoice = [] (const juce::XmlElement& program, auto predicate) {
        for (int v = 0; v < ParameterIndex::numVoices; ++v)
            if (choiceOf (program, ParameterIndex::voice (v, V::on)) == 1 && predicate (v))
                return true;
        return false;
    };

    std::set<int> keys;
    std::set<int> scales;
    for (const auto* program : programs())
    {
        const auto name = program->getStringAttribute ("Name");
        const auto tags = juce::StringArray::fromTokens (program->getStringAttribute ("Tags"), ",", "");
        const auto& p = *program;
        auto shiftMode = [&p] (int v) { return choiceOf (p, ParameterIndex::voice (v, V::shiftMode)); };

        if (tags.contains ("Diatonic"))
        {
            // A Diatonic program needs a switched-on voice in shift mode choice 2.
            EXPECT_TRUE (anyVoice (p, [&] (int v) { return shiftMode (v) == 2; })) << name;
            // Keys and scales are collected only from Diatonic programs.
            keys.insert (choiceOf (p, ParameterIndex::trackKey));
            scales.insert (choiceOf (p, ParameterIndex::trackScale));
        }
        if (tags.contains ("Pitch") || tags.contains ("Harmony"))
        {
            EXPECT_TRUE (anyVoice (p, [&] (int v) {
                // Pitch or Harmony programs need pitch movement: shift mode 2, a non-zero tune, or
                // any tune modulation source.
                return shiftMode (v) == 2 || realOf (p, ParameterIndex::voice (v, V::tune)) != 0.0f ||
                    choiceOf (p, ParameterIndex::voice (v, V::tuneModSrc)) != 0;
            })) << name;
        }
        if (tags.contains ("Filter"))
        {
            EXPECT_TRUE (anyVoice (p, [&] (int v) {
                // A Filter program needs an active voice whose filter type choice is not 0.
                return choiceOf (p, ParameterIndex::voice (v, V::filterType)) != 0;
            })) << name;
        }
        if (tags.contains ("Comb"))
        {
            // Combs ring on short free delays fed back hard.
            EXPECT_EQ (choiceOf (p, ParameterIndex::tempoSync), 0) << name;
            EXPECT_TRUE (anyVoice (p, [&] (int v) {
                // Short means a free delay below 12 and feedback of at least 60, both in display
                // units.
                return realOf (p, ParameterIndex::voice (v, V::delayTime)) < 12.0f &&
                    realOf (p, ParameterIndex::voice (v, V::feedback)) >= 60.0f;
            })) << name;
        }
        if (tags.contains ("Stutter"))
        {
            EXPECT_TRUE (anyVoice (p, [&] (int v) {
                // A stutter needs tempo sync, a sync time of at most 0.5 in display units, and
                // feedback of at least 50 on one active voice.
                return choiceOf (p, ParameterIndex::tempoSync) == 1 &&
                    realOf (p, ParameterIndex::voice (v, V::syncTime)) <= 0.5f &&
                    realOf (p, ParameterIndex::voice (v, V::feedback)) >= 50.0f;
            })) << name;
        }
    }
    // Diatonic harmonies are offered in several keys and scales.
    EXPECT_GE (keys.size(), 8u);
    // Counts of distinct decoded key and scale choices across all Diatonic programs.
    EXPECT_GE (scales.size(), 7u);
}

TEST_F (FactoryBank, Program41IsACleanStartingPoint)
{
    ASSERT_NE (bank, nullptr);
    const auto* program = bank->getChildElement (defaultPosition - 1);
    ASSERT_NE (program, nullptr);
    // The program at the default position must be "First Echo", tagged only "Echo".
    EXPECT_EQ (program->getStringAttribute ("Name"), "First Echo");
    EXPECT_EQ (program->getStringAttribute ("Tags"), "Echo");

    using V = VoiceParameter;
    const auto& p = *program;
    // One voice: a quarter-note echo following the tempo, fed back moderately, no pitch shift.
    EXPECT_EQ (choiceOf (p, ParameterIndex::tempoSync), 1);
    EXPECT_EQ (choiceOf (p, ParameterIndex::voice (0, V::on)), 1);
    for (int v = 1; v < ParameterIndex::numVoices; ++v)
        EXPECT_EQ (choiceOf (p, ParameterIndex::voice (v, V::on)), 0) << v;
    // Expected exactly 1.0 in display units for the quarter-note sync time.
    EXPECT_FLOAT_EQ (realOf (p, ParameterIndex::voice (0, V::syncTime)), 1.0f);
    const auto feedback = realOf (p, ParameterIndex::voice (0, V::feedback));
    // Feedback must lie between 20 and 40 in display units.
    EXPECT_GE (feedback, 20.0f);
    EXPECT_LE (feedback, 40.0f);
    EXPECT_EQ (choiceOf (p, ParameterIndex::voice (0, V::shiftMode)), 0);
    EXPECT_FLOAT_EQ (realOf (p, ParameterIndex::voice (0, V::tune)), 0.0f);

    // The dry signal passes at unity and the echo sits below it.
    EXPECT_NEAR (realOf (p, ParameterIndex::dryVolume), 0.0f, 1e-4f);
    EXPECT_LT (realOf (p, ParameterIndex::voice (0, V::wetVolume)), 0.0f);
    EXPECT_NEAR (realOf (p, ParameterIndex::inputVolume), 0.0f, 1e-4f);
    EXPECT_NEAR (realOf (p, ParameterIndex::outputVolume), 0.0f, 1e-4f);

    // Nothing moves: every modulation source of every voice is "None".
    for (int v = 0; v < ParameterIndex::numVoices; ++v)
        for (auto source : { V::timeModSrc, V::feedbackModSrc, V::tuneModSrc, V::cutoffModSrc, V::resModSrc,
                             V::panModSrc, V::volModSrc })
            EXPECT_EQ (choiceOf (p, ParameterIndex::voice (v, source)), 0);
}

TEST_F (FactoryBank, FileIsInTheXmlLibrarysDefaultTextFormat)
{
    ASSERT_NE (bank, nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (contentDir.getChildFile ("default.xml").loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The file must begin with the XML declaration followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Comparing the whole file with a re-serialisation of the parsed bank catches any hand edit to
    // spacing, attribute order or number format.
    EXPECT_EQ (text, bank->toString()); // written exactly as the program writes XML
}

TEST (FactoryPartsets, ListsHoldAHandfulOfPartsetsOfTheirKind)
{
    for (const auto& kind : PartsetKinds::getKinds())
    {
        SCOPED_TRACE (kind.kindName);
        // Keeps only the text after the last slash of the kind's factory resource path, which is
        // the file name in the content directory.
        const auto fileName = juce::String (kind.factoryResource).fromLastOccurrenceOf ("/", false, false);
        const auto list = parseFile (fileName);
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getTagName(), "Partsets");
        EXPECT_GE (list->getNumChildElements(), 5);
        EXPECT_LE (list->getNumChildElements(), 20);

        const PartsetDefinition* definition = nullptr;
        // Takes the first partset definition of this kind; its elements give the expected
        // attribute names in order.
        for (const auto& partset : PartsetKinds::getPartsets())
            if (std::string (partset.kindName) == kind.kindName && definition == nullptr)
                definition = &partset;
        ASSERT_NE (definition, nullptr);
        juce::StringArray expectedAttributes;
        for (const auto& element : definition->elements)
            expectedAttributes.add (element.attributeName);

        std::set<juce::String> names;
        std::set<juce::String> contents;
        for (auto* partset : list->getChildIterator())
        {
            const auto name = partset->getStringAttribute ("Name");
            SCOPED_TRACE (name);
            EXPECT_EQ (partset->getTagName(), "Partset");
            EXPECT_EQ (attributeNames (*partset), juce::StringArray ("Name", "Version", "Application"));
            EXPECT_EQ (partset->getStringAttribute ("Version"), "2");
            EXPECT_EQ (partset->getStringAttribute ("Application"), "Pellin2");
            // Lower-casing the names before inserting makes names differing only in case count as
            // duplicates.
            EXPECT_TRUE (names.insert (name.toLowerCase()).second);

            ASSERT_EQ (partset->getNumChildElements(), 1);
            const auto* parameters = partset->getChildByName ("Parameters");
            ASSERT_NE (parameters, nullptr);
            EXPECT_EQ (attributeNames (*parameters), expectedAttributes);
            for (int i = 0; i < parameters->getNumAttributes(); ++i)
                expectStoredValue (*parameters, i, name + " " + parameters->getAttributeName (i));
            // The serialised Parameters must also be unique within a list.
            EXPECT_TRUE (contents.insert (parameters->toString()).second) << "same values as another";
        }
    }
}

TEST (FactoryPackage, EmbeddedTextsAreTheGeneratedFiles)
{
    for (const auto* name : { "default.xml", "grain.xml", "tracking.xml", "voice.xml" })
    {
        SCOPED_TRACE (name);
        // The embedded text is looked up under "plugin/" plus the file name; null means it was not
        // embedded.
        const auto* text = StringResourceHolder::getInstance()->get (juce::String ("plugin/") + name);
        ASSERT_NE (text, nullptr);
        // Must equal the generated file exactly and parse as XML.
        EXPECT_EQ (*text, contentDir.getChildFile (name).loadFileAsString());
        EXPECT_NE (juce::parseXML (*text), nullptr);
    }
}
