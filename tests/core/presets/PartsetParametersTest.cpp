#include "core/presets/PartsetParameters.h"
#include "core/presets/DocumentState.h"
#include "core/undo/CompoundAction.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

using namespace core_testing;

namespace
{
std::string singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

PartsetDescriptor lanesPartset()
{
    PartsetDescriptor d;
    d.kindName = "Lanes";
    // The second lane has no attribute name of its own, so its parameter id stands in; index 99 is
    // outside the model and is left out.
    d.parameterIndices = { firstLaneParam, firstLaneParam + 1, 99 };
    d.attributeNames = { "First" };
    return d;
}
} // namespace

// The element functions must read and write partsets exactly as the document does, or a partset
// saved one way would load differently the other way.
TEST (PartsetParametersTest, ElementsReadAndWriteAsTheDocumentDoes)
{
    TestCore core;
    const auto descriptor = lanesPartset();
    core.setValue (firstLaneParam, 0, 0.1f);
    core.setValue (firstLaneParam + 1, 0, 0.2f);
    const auto elements = partset::makeElements (descriptor, core, core);
    ASSERT_EQ (elements.size(), 2u);

    juce::XmlElement written ("Partset");
    ASSERT_TRUE (partset::writeParameters (elements, written));
    const auto byDocument = core.getDocumentState().createPartsetXml (descriptor);
    EXPECT_EQ (singleLine (*written.getChildByName ("Parameters")),
               singleLine (*byDocument->getChildByName ("Parameters")));

    const auto stored = juce::parseXML ("<partset><PARAMETERS First=\"0.7\" Extra=\"0.5\"/></partset>");
    auto action = partset::readParameters (elements, *stored);
    ASSERT_NE (action, nullptr);
    ASSERT_TRUE (core.performAction (std::shared_ptr<AbstractAction> (std::move (action)), false));
    const float byElements[] = { core.getValue (firstLaneParam), core.getValue (firstLaneParam + 1) };
    core.undo();
    core.getDocumentState().loadPartset (*stored, descriptor);
    EXPECT_EQ (byElements[0], core.getValue (firstLaneParam));
    EXPECT_EQ (byElements[1], core.getValue (firstLaneParam + 1)) << "missing attribute: the default";

    EXPECT_EQ (partset::readParameters (elements, *juce::parseXML ("<Partset/>")), nullptr);
}

TEST (PartsetParametersTest, AppendedElementsChainIntoTheDescriptor)
{
    TestCore core;
    PartsetDescriptor d;
    partset::appendElement (partset::appendElement (d, partset::makeParameterElement (firstLaneParam, "A", core, core)),
                            partset::makeParameterElement (gainParam, "B", core, core));
    EXPECT_EQ (d.parameterIndices, (std::vector<int> { firstLaneParam, gainParam }));
    EXPECT_EQ (d.getAttributeName (1), "B");
}
