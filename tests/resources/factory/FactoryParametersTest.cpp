/*
 * Checks the factory module's parameter table, value parser and bank reader against the
 * processor's own parameter definitions, value texts and partsets. The helpers in the anonymous
 * namespace map factory curves onto processor curves, rebuild the processor's ids, look parameters
 * up by id and turn a text into a display value through parseValue and the display curve. The
 * FactoryParameters tests compare each row, form, choice list and partset kind with the processor
 * side, and read sample texts back. The FactorySource tests feed small bank and partset sources to
 * readBank and readPartsets. They check sorting, voice lists and defaults, and that errors name
 * the source and line as in "test:7:".
 */
#include "resources/factory/FactoryParameters.h"
#include "resources/factory/FactorySource.h"

#include "core/params/ParameterCurves.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"
#include "processor/partsets/PartsetKinds.h"
#include "processor/text/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// Maps each factory curve onto the processor enumerator of the same name; only a value outside the
// four cases reaches the final return, and ParameterCurve::null then compares unequal to any of
// the four processor curves.
ParameterCurve toProcessorCurve (factory::Curve curve)
{
    switch (curve)
    {
        case factory::Curve::linear:
            return ParameterCurve::linear;
        case factory::Curve::squared:
            return ParameterCurve::squared;
        case factory::Curve::cubed:
            return ParameterCurve::cubed;
        case factory::Curve::choice:
            return ParameterCurve::choice;
    }
    return ParameterCurve::null;
}

// Builds the processor's id: the base name with the number appended when it is zero or more, so
// base "Pan" with number 2 gives "Pan2", while a negative number gives the bare base name.
std::string processorId (const ParameterDefinition& definition)
{
    return std::string (definition.baseName) + (definition.number >= 0 ? std::to_string (definition.number) : "");
}

// Throws instead of returning null, so a misspelt id in a case table fails the test with its name
// rather than dereferencing null.
const factory::Parameter& parameter (const std::string& id)
{
    const auto* found = factory::findParameter (id);
    if (found == nullptr)
        throw std::runtime_error ("no parameter " + id);
    return *found;
}

// Parses the text into a normalised value, then maps it through the display curve and range back
// to the number a user reads, so "250 ms" for DelayTime1 should give 250.
float displayValue (const std::string& id, const std::string& text)
{
    const auto& p = parameter (id);
    return normalisedToReal (toProcessorCurve (p.displayCurve), factory::parseValue (p, text), p.displayMin,
                             p.displayMax);
}
} // namespace

TEST (FactoryParameters, TableEqualsTheProcessorsParameterTable)
{
    const auto& table = factory::getParameters();
    // The sizes are compared first, so a missing or extra row stops the test before the row-by-row
    // comparisons.
    ASSERT_EQ (table.size(), static_cast<size_t> (ParameterIndex::count));

    for (const auto& p : table)
    {
        // Tags every failure inside the loop with the parameter's id.
        SCOPED_TRACE (p.id);
        const auto& definition = getParameterDefinition (p.index);
        EXPECT_EQ (p.id, processorId (definition));
        EXPECT_EQ (toProcessorCurve (p.dspCurve), definition.dspCurve);
        EXPECT_EQ (p.dspMin, definition.dspMin);
        EXPECT_EQ (p.dspMax, definition.dspMax);
        EXPECT_EQ (toProcessorCurve (p.displayCurve), definition.displayCurve);
        EXPECT_EQ (p.displayMin, definition.displayMin);
        EXPECT_EQ (p.displayMax, definition.displayMax);
        EXPECT_EQ (p.units, definition.units);
        EXPECT_EQ (p.defaultValue, definition.defaultValue); // exact: the defaults are stored bit for bit
    }
}

TEST (FactoryParameters, ChoiceTextsAndValueFormsEqualTheProcessorsTexts)
{
    for (const auto& p : factory::getParameters())
    {
        SCOPED_TRACE (p.id);
        const auto& definition = getParameterDefinition (p.index);
        switch (p.form)
        {
            case factory::ValueForm::choice:
            {
                ASSERT_EQ (definition.dspCurve, ParameterCurve::choice);
                // Choice indexes run from 0 to dspMax inclusive, so dspMax 3 needs four texts,
                // each equal to the processor's choiceText at the same index.
                ASSERT_EQ (p.choices.size(), static_cast<size_t> (definition.dspMax) + 1);
                for (size_t k = 0; k < p.choices.size(); ++k)
                    EXPECT_EQ (juce::String (p.choices[k]),
                               ValueTexts::choiceText (definition.formatter, static_cast<int> (k)));
                break;
            }
            case factory::ValueForm::pan:
                EXPECT_EQ (definition.formatter, ParameterFormatter::pan);
                break;
            case factory::ValueForm::interval:
                EXPECT_EQ (definition.formatter, ParameterFormatter::diatonicTune);
                break;
            case factory::ValueForm::dryVolume:
                EXPECT_EQ (definition.formatter, ParameterFormatter::dryVolume);
                break;
            // A plain number must not be a choice, and its formatter may only be none or syncTime;
            // other formatters belong to the pan, interval and dryVolume forms above.
            case factory::ValueForm::number:
                EXPECT_NE (definition.dspCurve, ParameterCurve::choice);
                EXPECT_TRUE (definition.formatter == ParameterFormatter::none ||
                             definition.formatter == ParameterFormatter::syncTime);
                break;
        }
    }
}

TEST (FactoryParameters, PartsetKindsEqualTheProcessorsPartsets)
{
    const auto& kinds = PartsetKinds::getKinds();
    // Equal counts plus a successful lookup of every processor kind mean the two kind lists match
    // one for one.
    ASSERT_EQ (factory::getPartsetKinds().size(), kinds.size());

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.kindName);
        // Looks the kind up by name; a null result means the factory has no kind of that name.
        const auto* ours = factory::findPartsetKind (kind.kindName);
        ASSERT_NE (ours, nullptr);

        // Every partset of the kind (the five voices for "Voice") holds the same attributes, and
        // voice 1's partset holds the very parameters this table describes.
        bool first = true;
        for (const auto& partset : PartsetKinds::getPartsets())
        {
            if (std::string (partset.kindName) != kind.kindName)
                continue;
            ASSERT_EQ (partset.elements.size(), ours->elements.size());
            for (size_t i = 0; i < ours->elements.size(); ++i)
            {
                EXPECT_EQ (ours->elements[i].attributeName, partset.elements[i].attributeName);
                // Only the first partset of the kind is compared on parameter indexes; the later
                // ones are compared on attribute names alone.
                if (first)
                {
                    EXPECT_EQ (ours->elements[i].parameterIndex, partset.elements[i].parameterIndex);
                }
            }
            first = false;
        }
        // If first is still true, no processor partset had this kind, and its attributes would
        // have been compared against nothing.
        EXPECT_FALSE (first);
    }
}

// The choice rows expect their index as the display value, as "BP" giving 2, and "hp" shows that a
// choice text is also found in lower case.
TEST (FactoryParameters, ReadableValuesReadBackThroughTheProcessorsCurves)
{
    struct Case
    {
        const char* id;
        const char* text;
        float display;
    };
    const Case cases[] = {
        { "DelayTime1", "250 ms", 250.0f },
        { "DelayTime5", "2000 ms", 2000.0f },
        { "DelayTime2", "2.27 ms", 2.27f },
        { "SyncTime3", "1.5 beats", 1.5f },
        { "SyncTime1", "2/3 beats", 2.0f / 3.0f },
        { "SyncTime2", "1 beat", 1.0f },
        { "Feedback4", "35 %", 35.0f },
        { "Tune1", "-12 st", -12.0f },
        { "Tune2", "7 st", 7.0f },
        { "Tune3", "0.15 st", 0.15f },
        { "WetVolume1", "-6 dB", -6.0f },
        { "DryVolume", "0 dB", 0.0f },
        { "DryVolume", "Off", -70.0f },
        { "LFO2Rate", "0.6 Hz", 0.6f },
        { "LFO4Rate", "40 Hz", 40.0f },
        { "GrainShape", "88 %", 88.0f },
        { "TrackHP", "45 %", 45.0f },
        { "TimeMod1", "-60 ms", -60.0f },
        { "CutoffMod2", "40 %", 40.0f },
        { "FltrCutoff5", "75 %", 75.0f },
        { "FilterType1", "BP", 2.0f },
        { "FilterType2", "hp", 3.0f },
        { "ShiftMode1", "Diatonic", 2.0f },
        { "LFO1SyncRate", "1/8", 9.0f },
        { "LFO3SyncRate", "2/1", 0.0f },
        { "LFO1SyncRate", "1/64", 18.0f },
        { "TimeSnap", "1/16t", 4.0f },
        { "TrackKey", "A#", 10.0f },
        { "TrackScale", "Enigmatic", 9.0f },
        { "GridVertical", "Volume", 3.0f },
        { "TimeModSrc3", "LFO 4", 4.0f },
        { "On2", "On", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.text);
        // The tolerance is relative: 1e-4 times the larger of 1 and the magnitude, so 2000 ms may
        // be off by 0.2 while 0.15 st may be off by only 1e-4.
        EXPECT_NEAR (displayValue (c.id, c.text), c.display, 1e-4f * std::max (1.0f, std::abs (c.display)));
    }
}

// Each accepted spelling is rounded to an integer display value and must come back as the
// processor's own text, so "r 25" is shown as "R 25%" and "C" stays "C".
TEST (FactoryParameters, PansAndIntervalsShowTheTextsTheyWereWrittenAs)
{
    const std::pair<const char*, const char*> pans[] = {
        { "C", "C" }, { "L 40", "L 40%" }, { "R 100", "R 100%" }, { "L 100%", "L 100%" }, { "r 25", "R 25%" }
    };
    for (const auto& [text, shown] : pans)
    {
        const auto display = displayValue ("Pan2", text);
        EXPECT_EQ (ValueTexts::pan (static_cast<int> (std::lround (display))), juce::String (shown)) << text;
    }

    const char* intervals[] = { "-Octave", "-Seventh", "-Sixth",  "-Fifth", "-Fourth", "-Third",   "-Second", "Unison",
                                "+Second", "+Third",   "+Fourth", "+Fifth", "+Sixth",  "+Seventh", "+Octave" };
    for (const auto* interval : intervals)
    {
        // Every one of the fifteen interval names must read back as exactly the text it was
        // written as.
        const auto display = displayValue ("DiatonicTune4", interval);
        EXPECT_EQ (ValueTexts::diatonicTune (static_cast<int> (std::lround (display))), juce::String (interval));
    }
}

TEST (FactoryParameters, ChoicesAreStoredAsTheModelsChoiceValues)
{
    for (const auto& p : factory::getParameters())
    {
        if (p.form != factory::ValueForm::choice)
            continue;
        // max is the highest choice index, so a parameter with four choices uses max 3, and the
        // k-th text must parse to exactly indexToNormalised (k, 3).
        const auto max = static_cast<int> (p.choices.size()) - 1;
        for (int k = 0; k <= max; ++k)
        {
            const auto value = factory::parseValue (p, p.choices[static_cast<size_t> (k)]);
            EXPECT_EQ (value, indexToNormalised (k, max)) << p.id << " " << k;
            // Converting back must recover k, so the stored value lands on its choice without
            // rounding into a neighbour.
            EXPECT_EQ (normalisedToIndex (value, max), k) << p.id << " " << k;
        }
    }
}

TEST (FactoryParameters, TextsThatAreNoValueOfTheParameterAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        { "DelayTime1", "250" },       // units missing
        { "DelayTime1", "250 s" },     // wrong units
        { "DelayTime1", "2500 ms" },   // above the range
        { "Feedback1", "-5 %" },       // below the range
        { "Tune1", "13 st" },          // above the range
        { "SyncTime1", "9 beats" },    // above the range
        { "SyncTime1", "1/0 beats" },  // no fraction
        { "FilterType1", "Notch" },    // no such choice
        { "LFO1SyncRate", "1/128" },   // no such note value
        { "Pan1", "X 40" },            // neither side nor centre
        { "Pan1", "L 140" },           // beyond the side
        { "DiatonicTune1", "+Ninth" }, // no such interval
        { "DryVolume", "loud" },       // neither a number nor Off
        { "WetVolume1", "" },          // nothing at all
        { "LFO1Rate", "nan Hz" },      // not a finite number
    };
    // Each text must make parseValue throw a runtime_error; parameter() itself throws the same
    // type, but every id here is expected to exist.
    for (const auto& [id, text] : cases)
        EXPECT_THROW (factory::parseValue (parameter (id), text), std::runtime_error) << id << " " << text;
}

// The author line sets the author of the programs that follow; "default beta at 2" names beta at
// place 2, which is where it lands once the programs are sorted by name.
TEST (FactorySource, ReadsProgramsWithVoiceListsAndSortsThem)
{
    const std::string source = "author Someone\n"
                               "default beta at 2\n"
                               "# a comment\n"
                               "program beta\n"
                               "tags Echo, Filter\n"
                               "notes Second.\n"
                               "Pan* = L 50 | R 50\n"
                               "Feedback* = 20 %\n"
                               "\n"
                               "program Alpha\n"
                               "tags XY\n"
                               "notes First.\n"
                               "On2 = On\n";
    const auto bank = factory::readBank (source, "test");
    ASSERT_EQ (bank.programs.size(), 2u);
    EXPECT_EQ (bank.programs[0].name, "Alpha");
    EXPECT_EQ (bank.programs[1].name, "beta");
    // The space after the comma is dropped, so "Echo, Filter" is stored as "Echo,Filter".
    EXPECT_EQ (bank.programs[1].tags, "Echo,Filter");
    EXPECT_EQ (bank.programs[1].author, "Someone");
    EXPECT_EQ (bank.programs[1].notes, "Second.");

    const auto& values = bank.programs[1].values;
    // Reads a program value at the parameter's index in the processor's table.
    auto at = [&values] (const char* id) { return values[static_cast<size_t> (parameter (id).index)]; };
    // "L 50 | R 50" sets voices 1 and 2 only: L 50 reads as 0.25 and R 50 as 0.75, so voice 3
    // stays at the centre value 0.5.
    EXPECT_FLOAT_EQ (at ("Pan1"), 0.25f);
    EXPECT_FLOAT_EQ (at ("Pan2"), 0.75f);
    EXPECT_FLOAT_EQ (at ("Pan3"), 0.5f); // the list named two voices only
    // A voice list with a single value sets every voice, so 20 % reads as 0.2 on voices 1, 3 and 5
    // alike.
    for (const auto* id : { "Feedback1", "Feedback3", "Feedback5" })
        EXPECT_FLOAT_EQ (at (id), 0.2f) << id;
    // A parameter the program never names keeps its default bit for bit.
    EXPECT_EQ (at ("TimeSnap"), parameter ("TimeSnap").defaultValue);
}

TEST (FactorySource, FaultyBanksAreRefusedWithTheirLine)
{
    const std::string head = "author A\ndefault One at 1\nprogram One\ntags Echo\nnotes n\n";
    const std::pair<std::string, const char*> cases[] = {
        { head + "Feedback1 = 20 %\nFeedback1 = 30 %\n", "test:7:" },             // set twice
        { head + "Feedbak1 = 20 %\n", "test:6:" },                                // unknown id
        { head + "Pan* = C | C | C | C | C | C\n", "test:6:" },                   // six voices
        { head + "program Two\ntags Echo\nnotes n\n", "same values" },            // equal to One
        { head + "program one\ntags Echo\nnotes n\nOn2 = On\n", "already used" }, // same name ignoring case
        { head + "program Two\ntags Ambient\nnotes n\n", "test:7:" },             // not a default category
        { head + "program Two\ntags Echo\nOn2 = On\n", "no notes" },
        { head + "program Two\ntags Echo\nnotes n\nOn1 = Off\n", "no voice on" },
        { head + "program Two\ntags Echo, Echo\nnotes n\n", "twice" },
        { "author A\ndefault Two at 1\nprogram One\ntags Echo\nnotes n\nprogram Two\ntags XY\nnotes n\nOn2 = On\n",
          "test:2:" }, // the default is not where the source says
        { "program One\ntags Echo\nnotes n\n", "no author" },
        { head + "program b2\ntags Echo\nnotes n\nOn2 = On\nprogram B1\ntags Echo\nnotes n\nOn3 = On\n",
          "sort differently" },
        { head + "colour red\n", "unknown keyword" },
    };
    // Each source must be refused with a runtime_error whose message contains the expected
    // fragment; ADD_FAILURE records an accepted source without stopping the loop.
    for (const auto& [source, expected] : cases)
    {
        try
        {
            factory::readBank (source, "test");
            ADD_FAILURE() << "accepted:\n" << source;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE (std::string (e.what()).find (expected), std::string::npos) << e.what();
        }
    }
}

TEST (FactorySource, PartsetsHoldTheirKindsAttributesInOrder)
{
    const auto& grain = *factory::findPartsetKind ("Grain");
    // Each Grain partset holds one value per attribute of the kind, in the kind's attribute order,
    // while the partsets keep the order of the source.
    const auto partsets = factory::readPartsets (grain, "partset Plain\npartset Short\nSize = 10 ms\n", "test");
    ASSERT_EQ (partsets.size(), 2u);
    EXPECT_EQ (partsets[0].name, "Plain"); // the source order is kept
    ASSERT_EQ (partsets[1].values.size(), 3u);
    EXPECT_EQ (partsets[1].values[0], parameter ("GrainShape").defaultValue); // Envelope
    // "10 ms" is stored as 0.0, the normalised bottom of the Size range.
    EXPECT_EQ (partsets[1].values[2], 0.0f);                                  // Size at its minimum

    // Tune is not an attribute of the Grain kind, so naming it is refused.
    EXPECT_THROW (factory::readPartsets (grain, "partset A\nTune = 3 st\n", "test"), std::runtime_error);
    // Two partset names that differ only in case are refused.
    EXPECT_THROW (factory::readPartsets (grain, "partset A\npartset a\nSize = 20 ms\n", "test"), std::runtime_error);
    // Two partsets that are both left at the same values, here all defaults, are refused.
    EXPECT_THROW (factory::readPartsets (grain, "partset A\npartset B\n", "test"), std::runtime_error);
}
