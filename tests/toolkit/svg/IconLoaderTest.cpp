/*
 * Tests for SVG group recolouring, drawable search and icon loading. Small inline SVGs are parsed
 * into drawables; FillGroupAction and StrokeGroupAction are applied through applyToGroup, and the
 * search functions are checked for depth-first, exact-name, type-filtered lookup. The loadIcon and
 * loadSvg tests use packaged resources. The broadest one walks a recoloured copy beside the cached
 * original from SvgResourceHolder to check that only shapes under the "icon" group change.
 */
#include "toolkit/svg/IconLoader.h"
#include "storage/packages/SharedResources.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/svg/DrawableSearch.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
std::unique_ptr<juce::Drawable> parse (const char* svg)
{
    const auto xml = juce::XmlDocument::parse (juce::String (svg));
    return juce::Drawable::createFromSVG (*xml);
}

// Returns a default Colour for anything that is not a shape, so a wrong match fails the comparison
// instead of crashing.
juce::Colour fillOf (juce::Component* c)
{
    auto* shape = dynamic_cast<juce::DrawableShape*> (c);
    return shape == nullptr ? juce::Colour() : shape->getFill().colour;
}

// The group sets its fill on itself, p3 sits one level deeper with its own fill, and "outside"
// lies beyond the group.
const char* nested = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <g id="icon" fill="#111111">
    <path id="p1" d="M0 0h4v4H0z"/>
    <path id="p2" d="M5 0h4v4H5z"/>
    <g id="deeper"><path id="p3" fill="#222222" d="M10 0h4v4h-4z"/></g>
  </g>
  <path id="outside" fill="#333333" d="M0 10h4v4H0z"/>
</svg>)";
} // namespace

TEST (GroupActions, FillReachesEveryShapeOfTheGroupAndNothingElse)
{
    auto drawable = parse (nested);
    gfx::FillGroupAction red (juce::Colours::red);
    // The fill reaches p3 even though it is nested and sets its own fill.
    EXPECT_TRUE (gfx::applyToGroup (drawable.get(), "icon", red));

    for (const auto* id : { "p1", "p2", "p3" })
        EXPECT_EQ (fillOf (gfx::findDrawableById (drawable.get(), id)), juce::Colours::red) << id;

    EXPECT_EQ (fillOf (gfx::findDrawableById (drawable.get(), "outside")), juce::Colour (0xff333333));
}

TEST (GroupActions, StrokeColoursTheOutlinesOfTheGroup)
{
    auto drawable = parse (nested);
    gfx::StrokeGroupAction blue (juce::Colours::blue);
    EXPECT_TRUE (gfx::applyToGroup (drawable.get(), "deeper", blue));

    auto* p3 = gfx::findDrawableShape (drawable.get(), "p3");
    ASSERT_NE (p3, nullptr);
    // The stroke action sets only the stroke colour; p3's own fill is kept.
    EXPECT_EQ (p3->getStrokeFill().colour, juce::Colours::blue);
    EXPECT_EQ (p3->getFill().colour, juce::Colour (0xff222222));
}

TEST (GroupActions, MissingGroupsAndEmptyGroupsReportFalseAndChangeNothing)
{
    auto drawable = parse (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
      <g id="empty"></g><path id="only" fill="#123456" d="M0 0h4v4H0z"/></svg>)");
    gfx::FillGroupAction red (juce::Colours::red);

    // A missing id, a group with no shapes and a null drawable all return false.
    EXPECT_FALSE (gfx::applyToGroup (drawable.get(), "icon", red));
    EXPECT_FALSE (gfx::applyToGroup (drawable.get(), "empty", red));
    EXPECT_FALSE (gfx::applyToGroup (nullptr, "icon", red));
    EXPECT_EQ (fillOf (gfx::findDrawableById (drawable.get(), "only")), juce::Colour (0xff123456));
}

TEST (DrawableSearch, DepthFirstByNameAndType)
{
    auto drawable = parse (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
      <g id="a"><path id="twin" d="M0 0h1v1H0z"/></g><g id="twin"><path id="x" d="M0 0h1v1H0z"/></g></svg>)");

    drawable->setName ("top");
    // The root itself can match, and matching is exact, so "TOP" finds nothing.
    EXPECT_EQ (gfx::findDrawableById (drawable.get(), "top"), drawable.get());
    EXPECT_EQ (gfx::findDrawableById (nullptr, "top"), nullptr);
    EXPECT_EQ (gfx::findDrawableById (drawable.get(), "TOP"), nullptr);

    // The path named "twin" comes first in depth-first order; the composite search passes it by.
    auto* first = gfx::findDrawableById (drawable.get(), "twin");
    EXPECT_NE (dynamic_cast<juce::DrawableShape*> (first), nullptr);
    EXPECT_EQ (gfx::findDrawableShape (drawable.get(), "twin"), first);

    auto* composite = gfx::findDrawableComposite (drawable.get(), "twin");
    ASSERT_NE (composite, nullptr);
    EXPECT_EQ (gfx::findDrawableById (composite, "x")->getParentComponent(), composite);
    // "a" names a group, so a search restricted to shapes does not return it.
    EXPECT_EQ (gfx::findDrawableShape (drawable.get(), "a"), nullptr);
}

TEST (IconLoader, LoadIconRecoloursOnlyTheIconGroupOfAPackagedCopy)
{
    auto red = gfx::loadIcon ("framework/checked.svg", juce::Colours::red);
    auto green = gfx::loadIcon ("framework/checked.svg", juce::Colours::green);

    auto* group = gfx::findDrawableById (red.get(), "icon");
    ASSERT_NE (group, nullptr);
    // After loading twice with different colours, each result keeps its own colour, so every load
    // returns a separate copy.
    ASSERT_EQ (group->getNumChildComponents(), 1);
    EXPECT_EQ (fillOf (group->getChildComponent (0)), juce::Colours::red);
    EXPECT_EQ (fillOf (gfx::findDrawableById (green.get(), "icon")->getChildComponent (0)), juce::Colours::green);

    // The tick outside the group keeps its white.
    int shapesOutside = 0;
    // Skips the icon group's subtree and checks that every other shape is still white.
    std::function<void (juce::Component*)> walk = [&] (juce::Component* c) {
        if (c == group)
            return;

        if (auto* shape = dynamic_cast<juce::DrawableShape*> (c))
        {
            ++shapesOutside;
            EXPECT_EQ (shape->getFill().colour, juce::Colours::white);
        }

        for (auto* child : c->getChildren())
            walk (child);
    };
    walk (red.get());
    EXPECT_EQ (shapesOutside, 1);
}

TEST (IconLoader, LoadSvgColoursNamedGroupsInOrder)
{
    auto midi =
        gfx::loadSvg ("framework/midi.svg", { { "icon", juce::Colours::red }, { "inner", juce::Colours::blue } });

    auto* outer = gfx::findDrawableById (midi.get(), "outer");
    auto* inner = gfx::findDrawableById (midi.get(), "inner");
    ASSERT_NE (outer, nullptr);
    ASSERT_NE (inner, nullptr);

    // The test expects every direct child of "outer" to be red and every direct child of "inner"
    // to be blue after the entries are applied in list order.
    for (auto* c : outer->getChildren())
        EXPECT_EQ (fillOf (c), juce::Colours::red);

    for (auto* c : inner->getChildren())
        EXPECT_EQ (fillOf (c), juce::Colours::blue);
}

TEST (IconLoader, AnUnknownPathThrowsAndASvgWithoutGroupsLoadsUnchanged)
{
    EXPECT_THROW (gfx::loadIcon ("framework/no-such-icon.svg", juce::Colours::red), std::runtime_error);

    // The logo has no "icon" group: it loads as it is, with its own colours.
    auto logo = gfx::loadIcon ("plugin/logo.svg", juce::Colours::red);
    ASSERT_NE (logo, nullptr);
    auto* mark = gfx::findDrawableById (logo.get(), "mark");
    ASSERT_NE (mark, nullptr);
    // Only the RGB bits are compared; alpha is masked off.
    EXPECT_EQ (fillOf (mark->getChildComponent (0)).getARGB() & 0x00ffffffu, 0x1a9dc8u);
}

namespace
{
/** Walks a recoloured copy beside its cached original and checks every shape: inside the "icon"
    group it has the new fill, elsewhere the original's. */
void compareShapes (juce::Component* copy, juce::Component* original, bool insideIcon, juce::Colour colour,
                    int& recoloured, int& kept)
{
    // The copy and the original must have the same tree shape, since the walk pairs children by
    // index.
    ASSERT_EQ (copy->getNumChildComponents(), original->getNumChildComponents());
    // Once inside the "icon" group, every descendant counts as inside.
    insideIcon = insideIcon || copy->getName() == "icon";

    if (auto* shape = dynamic_cast<juce::DrawableShape*> (copy))
    {
        // Assumes the original's node at the same position is also a shape.
        const auto before = dynamic_cast<juce::DrawableShape*> (original)->getFill().colour;

        if (insideIcon)
        {
            EXPECT_EQ (shape->getFill().colour, colour) << shape->getName();
            ++recoloured;
        }
        else
        {
            EXPECT_EQ (shape->getFill().colour, before) << shape->getName();
            ++kept;
        }

        // The new colour must differ from every original fill; otherwise a shape left unchanged
        // would pass as recoloured.
        EXPECT_NE (before, colour);
    }

    for (int i = 0; i < copy->getNumChildComponents(); ++i)
        compareShapes (copy->getChildComponent (i), original->getChildComponent (i), insideIcon, colour, recoloured,
                       kept);
}
} // namespace

TEST (IconLoader, EveryPackagedIconIsRecolouredInItsIconGroupOnly)
{
    const juce::Colour magenta (0xffff00ff);
    int icons = 0, withGroup = 0;

    for (const auto* folder : { "framework", "plugin" })
    {
        for (const auto& name : SharedResources::create()->getFileNames (folder))
        {
            if (! name.endsWith (".svg"))
                continue;

            const auto path = juce::String (folder) + "/" + name;
            SCOPED_TRACE (path.toStdString());
            auto copy = gfx::loadIcon (path, magenta);
            auto* original = SvgResourceHolder::getInstance()->getSvgDrawable (path);
            ASSERT_NE (original, nullptr);

            int recoloured = 0, kept = 0;
            compareShapes (copy.get(), original, false, magenta, recoloured, kept);
            ++icons;
            withGroup += recoloured > 0 ? 1 : 0;
            // A shape is recoloured exactly when the copy has an "icon" group.
            EXPECT_EQ (recoloured > 0, gfx::findDrawableById (copy.get(), "icon") != nullptr);
        }
    }

    EXPECT_GE (icons, 30);
    // At least 30 SVGs are checked, and all but at most two must have an "icon" group.
    EXPECT_GE (withGroup, icons - 2);
}
