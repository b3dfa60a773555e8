/*
 * Exercises the free functions of XmlChildren.h that read and write an element's children as
 * single text nodes. Readers look up the first child whose tag matches, ignoring case, and parse
 * its text. Writers append one child per value, and a finder picks a child by tag and exact
 * attribute.
 */
#include "storage/presets/XmlChildren.h"

#include <gtest/gtest.h>

TEST (XmlChildren, ReadersTakeTheFirstChildIgnoringCaseAndItsFirstNode)
{
    const auto xml = juce::parseXML ("<E><Name>first</Name><name>second</name><Empty/><Number>42abc</Number>"
                                     "<Big>12345678901234</Big><Real>2.5</Real><T>true</T><One>1</One>"
                                     "<F>false</F><Zero>0</Zero><Caps>TRUE</Caps><Word>yes</Word></E>");
    ASSERT_NE (xml, nullptr);

    EXPECT_TRUE (xmlHasChild (*xml, "NAME"));
    EXPECT_FALSE (xmlHasChild (*xml, "Missing"));
    // Name and name both match "name"; the first one, holding "first", wins.
    EXPECT_EQ (xmlGetChildText (*xml, "name", "d"), "first");
    // An empty child reads as empty text rather than the default, yet numbers and booleans read
    // from it fall back to the default.
    EXPECT_EQ (xmlGetChildText (*xml, "Empty", "d"), "");
    EXPECT_EQ (xmlGetChildText (*xml, "Missing", "d"), "d");
    // Integers take the leading digits, so "42abc" gives 42, and "first", which has none, gives 0
    // rather than the default.
    EXPECT_EQ (xmlGetChildInt (*xml, "Number", -1), 42);
    EXPECT_EQ (xmlGetChildInt (*xml, "Name", -1), 0) << "no leading digits";
    EXPECT_EQ (xmlGetChildInt (*xml, "Empty", -1), -1);
    EXPECT_EQ (xmlGetChildInt64 (*xml, "Big", -1), 12345678901234ll);
    EXPECT_DOUBLE_EQ (xmlGetChildDouble (*xml, "Real", -1.0), 2.5);
    EXPECT_DOUBLE_EQ (xmlGetChildDouble (*xml, "Missing", -1.0), -1.0);

    // Booleans read "true" and "1" as true and "false" and "0" as false. "TRUE" and "yes" match
    // neither, so the fallback is returned, as for an empty or missing child.
    const std::tuple<const char*, bool, bool> bools[] = {
        { "T", false, true },     { "One", false, true },   { "F", true, false },
        { "Zero", true, false },  { "Caps", false, false }, { "Caps", true, true },
        { "Word", false, false }, { "Empty", true, true },  { "Missing", false, false },
    };
    for (const auto& [name, fallback, expected] : bools)
        EXPECT_EQ (xmlGetChildBool (*xml, name, fallback), expected) << name << " " << fallback;
}

TEST (XmlChildren, WritersAppendOneTextNodePerChild)
{
    juce::XmlElement e ("E");
    xmlAddTextChild (e, "Text", "a<b");
    xmlAddIntChild (e, "Int", -7);
    xmlAddInt64Child (e, "Int64", 1ll << 40);
    xmlAddDoubleChild (e, "Double", 0.25);
    xmlAddBoolChild (e, "Bool", true);
    xmlAddBoolText (*e.createNewChildElement ("B2"), false);
    xmlAddIntText (*e.createNewChildElement ("I2"), 3);
    xmlAddDoubleText (*e.createNewChildElement ("D2"), 1.5);

    // Writing and parsing back checks that text such as "a<b" is escaped and survives the round
    // trip.
    const auto back = juce::parseXML (e.toString());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (xmlGetChildText (*back, "Text", {}), "a<b");
    EXPECT_EQ (xmlGetChildInt (*back, "Int", 0), -7);
    EXPECT_EQ (xmlGetChildInt64 (*back, "Int64", 0), 1ll << 40);
    EXPECT_DOUBLE_EQ (xmlGetChildDouble (*back, "Double", 0.0), 0.25);
    EXPECT_TRUE (xmlGetChildBool (*back, "Bool", false));
    EXPECT_FALSE (xmlGetChildBool (*back, "B2", true));
    EXPECT_EQ (xmlGetInt (*back->getChildByName ("I2"), 0), 3);
    EXPECT_DOUBLE_EQ (xmlGetDouble (*back->getChildByName ("D2"), 0.0), 1.5);
    EXPECT_EQ (xmlGetText (*back->getChildByName ("B2")), "false");
    EXPECT_EQ (e.getChildByName ("Text")->getNumChildElements(), 1);
}

TEST (XmlChildren, FindsAChildByAttributeWithCaseSignificant)
{
    const auto xml = juce::parseXML ("<E><Link Index=\"1\"/><Link Index=\"2\" N=\"b\"/><Other Index=\"2\"/></E>");
    EXPECT_EQ (xmlFindChildWithAttribute (*xml, "Link", "Index", "2")->getStringAttribute ("N"), "b");
    // Unlike the readers, the finder matches the attribute name with case, and the tag must match
    // too: Other holds Index 2 but is not a Link.
    EXPECT_EQ (xmlFindChildWithAttribute (*xml, "Link", "index", "2"), nullptr);
    EXPECT_EQ (xmlFindChildWithAttribute (*xml, "Link", "Index", "3"), nullptr);
}
