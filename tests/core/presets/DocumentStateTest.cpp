/*
 * Tests a TestCore's DocumentState: how preset XML is written, how values are read back with
 * fallbacks, which roots are refused, compare toggling, markSaved and reset, audition snapshots,
 * and partsets as one undo step. Each test gets a fresh core, and a listener counts the document's
 * change notifications between SetUp and TearDown. program() builds program XML with fixed
 * attributes around a raw attribute list for Parameters.
 */
#include "core/presets/DocumentState.h"
#include "core/params/ParameterManager.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/partsets/PartsetRegistry.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace core_testing;

namespace
{
// The message expected from every refused load.
const char* const invalidData =
    "Pellin2 preset could not be loaded because the specified file does not appear to contain valid preset data.";

struct ChangeCounter : Broadcaster::Listener
{
    void changed (Broadcaster*) override { ++count; }
    int count = 0;
};

// The header is dropped and everything is put on one line, so a whole document can be compared as
// a single string.
std::string singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// The tag argument lets tests vary the root name. The attributes are fixed, and tests check the
// loaded ones: Name "loaded", Author "au", Notes "no", Tags "a,b".
std::unique_ptr<juce::XmlElement> program (const char* parameters, const char* tag = "Program")
{
    return juce::parseXML (juce::String ("<") + tag + " Version=\"2\" Application=\"Pellin2\" Name=\"loaded\" " +
                           "Author=\"au\" Notes=\"no\" Tags=\"a,b\"><Parameters " + parameters + "/></" + tag + ">");
}

class DocumentStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<TestCore>();
        // The listener is added after construction, so only changes made by the test are counted.
        document().addListener (&changes);
    }
    void TearDown() override { document().removeListener (&changes); }

    DocumentState& document() { return core->getDocumentState(); }
    void edit (int index, float value) { core->setValue (index, 0, value); }
    float value (int index) { return core->getValue (index); }
    bool modified() { return core->getModifiedFlag()->isModified(); }

    std::unique_ptr<TestCore> core;
    ChangeCounter changes;
};

// Maps First and Second to parameters 1 and 2. Lane 3 is left out so tests can check that it stays
// untouched.
PartsetDescriptor lanesPartset()
{
    PartsetDescriptor d;
    d.id = 0;
    d.kindName = "Lanes";
    d.parameterIndices = { firstLaneParam, firstLaneParam + 1 };
    d.attributeNames = { "First", "Second" };
    return d;
}
} // namespace

// Attributes are written in a fixed order. The name is escaped, and numbers use a short form with
// at least one decimal, such as 0.0, 1.0 and 0.125. Mode and Flag are written at their defaults.
TEST_F (DocumentStateTest, PresetXmlHasItsAttributeOrderAndNumberForms)
{
    auto& a = document().getAttributes();
    a.setName ("Name & more");
    a.setAuthor ("Me");
    a.setNotes ("Some notes");
    a.setTags ("Echo,Pitch");
    const std::pair<int, float> values[] = {
        { gainParam, 0.5f }, { 1, 0.0f }, { 2, 1.0f }, { 3, 0.25f }, { 4, 0.125f }
    };
    for (const auto& [index, v] : values)
        edit (index, v);

    const auto xml = document().createPresetXml();
    EXPECT_EQ (singleLine (*xml),
               "<Program Version=\"2\" Application=\"Pellin2\" Name=\"Name &amp; more\" "
               "Author=\"Me\" Notes=\"Some notes\" Tags=\"Echo,Pitch\" AppVersion=\"2.4.1\">"
               "<Parameters Gain=\"0.5\" Lane1=\"0.0\" Lane2=\"1.0\" Lane3=\"0.25\" "
               "Lane4=\"0.125\" Mode=\"0.0\" Flag=\"0.0\"/></Program>");

    // An untitled document writes its empty attributes too.
    document().reset();
    // rfind from position 0 returning 0 is a prefix check, because the remaining parameters
    // follow.
    EXPECT_EQ (
        singleLine (*document().createPresetXml())
            .rfind ("<Program Version=\"2\" Application=\"Pellin2\" Name=\"untitled preset\" Author=\"\" Notes=\"\" "
                    "Tags=\"\" AppVersion=\"2.4.1\"><Parameters Gain=\"1.0\"",
                    0),
        0u);
}

TEST_F (DocumentStateTest, ValuesComeFromTheIdTheAlternateIdOrTheDefault)
{
    core->getParameterManager().setAlternateName (2, "OldLane2");
    core->getParameterManager().setAlternateName (3, "OldLane3");

    struct Case
    {
        const char* what;
        const char* parameters;
        int index;
        float expected;
    };
    // Trace: "Lane2=-inf OldLane2=0.7" treats the non-finite id as missing and takes the
    // alternate, giving 0.7. "Lane4=7.5" is clamped to the 0 to 1 range, giving 1.0. Defaults are
    // 1.0 for gain and 0 for the lanes.
    const Case cases[] = {
        { "by id", "Lane1=\"0.3\"", 1, 0.3f },
        { "by alternate id", "OldLane2=\"0.4\"", 2, 0.4f },
        { "id before alternate", "Lane3=\"0.6\" OldLane3=\"0.9\"", 3, 0.6f },
        { "neither gives the default", "Other=\"0.5\"", gainParam, 1.0f },
        { "not a number reads as missing", "Gain=\"nan\"", gainParam, 1.0f },
        { "infinity reads as missing", "Lane1=\"inf\"", 1, 0.0f },
        { "a non-finite id falls back to the alternate", "Lane2=\"-inf\" OldLane2=\"0.7\"", 2, 0.7f },
        { "integral text", "Lane4=\"1\"", 4, 1.0f },
        { "beyond the range is clamped by the model", "Lane4=\"7.5\"", 4, 1.0f },
        { "double rounded to single precision", "Lane1=\"0.1\"", 1, 0.1f },
    };

    // Every case loads into the same document. Parameters absent from the XML return to their
    // defaults, which is why Lane1 reads 0.0 after the earlier case set it to 0.3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        document().load (*program (c.parameters), "[User]/x.xml");
        EXPECT_EQ (value (c.index), c.expected);
    }
}

TEST_F (DocumentStateTest, LoadingSetsAttributesAndRefusesWhatIsNoProgram)
{
    edit (1, 0.9f);
    const int before = changes.count;
    // A lower-case root is still accepted. The load sends exactly one notification and leaves the
    // document unmodified.
    document().load (*program ("Lane1=\"0.2\"", "program"), "[User]/lower.xml");
    EXPECT_EQ (changes.count, before + 1);
    auto& a = document().getAttributes();
    EXPECT_EQ (a.getName(), "loaded");
    EXPECT_EQ (a.getAuthor(), "au");
    EXPECT_EQ (a.getNotes(), "no");
    EXPECT_EQ (a.getTags(), "a,b");
    EXPECT_EQ (a.getPath(), "[User]/lower.xml");
    EXPECT_FLOAT_EQ (value (1), 0.2f);
    EXPECT_FALSE (modified());

    // A wrong root, a Program without a Parameters child, and a partset root.
    const std::unique_ptr<juce::XmlElement> refused[] = {
        program ("Lane1=\"0.5\"", "Bank"),
        juce::parseXML ("<Program Name=\"np\"/>"),
        juce::parseXML ("<Partset><Parameters/></Partset>"),
    };
    for (const auto& xml : refused)
    {
        // Editing before each attempt shows that a failure resets Lane1 to its default of 0.0.
        edit (1, 0.9f);
        std::string error;
        try
        {
            document().load (*xml, "[User]/bad.xml");
        }
        catch (const std::runtime_error& e)
        {
            error = e.what();
        }
        EXPECT_EQ (error, invalidData);
        EXPECT_EQ (a.getName(), "untitled preset") << "a failed load leaves a fresh document";
        EXPECT_EQ (a.getPath(), "");
        EXPECT_EQ (value (1), 0.0f);
        EXPECT_FALSE (modified());
    }
}

TEST_F (DocumentStateTest, WritingAndReadingBackKeepsEverything)
{
    for (int i = 0; i < core->getNumParameters(); ++i)
        edit (i, 0.1f * static_cast<float> (i + 1) / 3.0f);
    document().getAttributes().setName ("round");
    document().getAttributes().setTags ("x");
    const auto xml = document().createPresetXml();
    std::vector<float> before;
    for (int i = 0; i < core->getNumParameters(); ++i)
        before.push_back (value (i));

    document().reset();
    // Reparsing from a string forces the round trip through text.
    const auto reread = juce::parseXML (xml->toString());
    document().load (*reread, "[User]/round.xml");
    for (int i = 0; i < core->getNumParameters(); ++i)
        EXPECT_EQ (value (i), before[static_cast<size_t> (i)]) << i;
    EXPECT_EQ (document().getAttributes().getName(), "round");
    EXPECT_EQ (document().getAttributes().getTags(), "x");
    EXPECT_TRUE (document().createPresetXml()->isEquivalentTo (xml.get(), false));
}

TEST_F (DocumentStateTest, CompareTogglesBetweenSavedAndEditedState)
{
    document().load (*program ("Lane1=\"0.2\""), "[User]/ab.xml");
    document().toggleCompare();
    EXPECT_FLOAT_EQ (value (1), 0.2f) << "nothing to compare yet";
    EXPECT_FALSE (document().hasCompareState());

    edit (1, 0.8f);
    ASSERT_TRUE (modified());
    // The first toggle with nothing edited does nothing. Once there is an edit, a toggle shows the
    // saved 0.2 and keeps the edit as the compare state.
    document().toggleCompare();
    EXPECT_FLOAT_EQ (value (1), 0.2f);
    EXPECT_FALSE (modified());
    EXPECT_TRUE (document().hasCompareState());

    document().toggleCompare();
    // The second toggle restores the edit and its modified flag and clears the compare state; the
    // path never changes.
    EXPECT_FLOAT_EQ (value (1), 0.8f);
    EXPECT_TRUE (modified());
    EXPECT_FALSE (document().hasCompareState());
    EXPECT_EQ (document().getAttributes().getPath(), "[User]/ab.xml");
}

TEST_F (DocumentStateTest, MarkSavedIsQuietAndResetNotifies)
{
    edit (1, 0.5f);
    int before = changes.count;
    // markSaved sends no notification, clears the modified flag and the undo history, and stores
    // the current values as the saved XML.
    document().markSaved();
    EXPECT_EQ (changes.count, before);
    EXPECT_FALSE (modified());
    EXPECT_FALSE (core->getUndoHistory()->canUndo());
    ASSERT_NE (document().getSavedXml(), nullptr);
    EXPECT_EQ (document().getSavedXml()->getChildByName ("Parameters")->getDoubleAttribute ("Lane1"), 0.5);

    before = changes.count;
    // reset notifies exactly once and returns every parameter to its default.
    document().reset();
    EXPECT_EQ (changes.count, before + 1);
    EXPECT_EQ (value (1), 0.0f);
    EXPECT_EQ (value (gainParam), 1.0f);
}

TEST_F (DocumentStateTest, AuditionReturnsToTheSnapshot)
{
    document().load (*program ("Lane1=\"0.2\""), "[User]/start.xml");
    edit (2, 0.6f);
    ASSERT_TRUE (modified());

    // The snapshot holds the edited values, the modified flag, the path and the saved XML.
    // endAudition restores all of these, discarding loads made during the audition.
    document().beginAudition();
    EXPECT_TRUE (document().isAuditioning());
    document().load (*program ("Lane1=\"0.9\""), "[User]/other.xml");
    EXPECT_FLOAT_EQ (value (1), 0.9f);

    document().endAudition();
    EXPECT_FALSE (document().isAuditioning());
    EXPECT_FLOAT_EQ (value (1), 0.2f);
    EXPECT_FLOAT_EQ (value (2), 0.6f);
    EXPECT_TRUE (modified());
    EXPECT_EQ (document().getAttributes().getPath(), "[User]/start.xml");
    EXPECT_EQ (document().getSavedXml()->getChildByName ("Parameters")->getDoubleAttribute ("Lane1"), 0.2);

    document().endAudition(); // without a snapshot nothing happens
    EXPECT_FLOAT_EQ (value (2), 0.6f);
}

TEST_F (DocumentStateTest, APartsetIsOneUndoStep)
{
    const auto descriptor = lanesPartset();
    edit (1, 0.1f);
    edit (2, 0.2f);
    edit (3, 0.3f);
    // The history is cleared here, so canUndo turning false after one undo proves that loading a
    // partset made exactly one step.
    core->getUndoHistory()->clear();

    const auto saved = document().createPartsetXml (descriptor);
    // Partsets write floats at full double precision, so 0.1f appears as 0.1000000014901161,
    // unlike the short form used in presets.
    EXPECT_EQ (singleLine (*saved),
               "<Partset Version=\"2\" Application=\"Pellin2\">"
               "<Parameters First=\"0.1000000014901161\" Second=\"0.2000000029802322\"/></Partset>");

    // Lower-case and upper-case names for the root and the Parameters child are both accepted.
    const auto partset = juce::parseXML ("<partset><PARAMETERS First=\"0.7\"/></partset>");
    document().loadPartset (*partset, descriptor);
    EXPECT_FLOAT_EQ (value (1), 0.7f);
    EXPECT_EQ (value (2), 0.0f) << "a missing attribute sets the default";
    EXPECT_FLOAT_EQ (value (3), 0.3f) << "not part of the partset";

    core->undo();
    EXPECT_FLOAT_EQ (value (1), 0.1f);
    EXPECT_FLOAT_EQ (value (2), 0.2f);
    EXPECT_FALSE (core->canUndo());

    // A value that is not a finite number counts as missing.
    document().loadPartset (*juce::parseXML ("<Partset><Parameters First=\"nan\" Second=\"inf\"/></Partset>"),
                            descriptor);
    EXPECT_EQ (value (1), 0.0f);
    EXPECT_EQ (value (2), 0.0f);
    core->undo();
    EXPECT_FLOAT_EQ (value (1), 0.1f);

    // Values equal to the current ones still add one step.
    document().loadPartset (*saved, descriptor);
    EXPECT_TRUE (core->canUndo());
    core->undo();
    EXPECT_FALSE (core->canUndo());

    // A wrong root or a missing Parameters child throws and leaves both the values and the undo
    // history untouched.
    const std::unique_ptr<juce::XmlElement> refused[] = { juce::parseXML ("<Program><Parameters/></Program>"),
                                                          juce::parseXML ("<Partset/>") };
    for (const auto& xml : refused)
    {
        EXPECT_THROW (document().loadPartset (*xml, descriptor), std::runtime_error);
        EXPECT_FLOAT_EQ (value (1), 0.1f);
        EXPECT_FALSE (core->canUndo());
    }
}
