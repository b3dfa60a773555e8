/*
 * Tests the product's icon toggle buttons (power, sync and lock) as the widget factory makes them,
 * along with the registration that maps type ids to controls. The IconToggle cases check each
 * button's size and its off, over, down and on shading, measured by counting colours in a
 * four-times snapshot. They also check that each click is one undo step and one host gesture, and
 * that a ctrl-click resets the parameter to its default. Two fixed tests compare the lock against
 * reference renderings of its icons and check the power button's editor-supplied on icon. The
 * registration tests build every product type from a fresh registry and check which maker wins
 * when an id is already taken.
 */
#include "core/undo/UndoHistory.h"
#include "editor/controls/WexButton.h"
#include "editor/product/IconToggleButton.h"
#include "editor/product/LockButton.h"
#include "editor/product/PowerButton.h"
#include "editor/product/ProductControlTypes.h"
#include "editor/product/SyncButton.h"
#include "processor/params/ParameterIndex.h"
#include "tests/editor/knobs/KnobsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/svg/IconLoader.h"

#include <gtest/gtest.h>

#include <string>

using namespace knobstest;

namespace
{
// Voice 0's on parameter, which the power button cases bind to.
constexpr int on1 = ParameterIndex::voice (0, VoiceParameter::on);

// Expected shades per state; each state is a little lighter than the one before, which lets the
// probes tell them apart.
const juce::Colour offNormal (0xff505050), offOver (0xff585858), offDown (0xff606060);
const juce::Colour onNormal (0xff1a9dc8), onOver (0xff23a6d0), onDown (0xff2aaed8);

/** Icons are thin at 18 units; the probes look at the button four times enlarged. */
constexpr float probeScale = 4.0f;

// One button type per case, with the parameter it binds to and its expected square size.
struct IconCase
{
    const char* name;
    int typeId;
    int parameter;
    int size;
    /** False for the power button, whose on icons the editor supplies. */
    bool hasOnIcons;
};

// Fixture for the parameterised button cases; it adds only the colour probe.
class IconToggle : public ProductControlsTest, public ::testing::WithParamInterface<IconCase>
{
protected:
    /** How many pixels of the enlarged button show the colour. */
    int inkOf (IconToggleButton& button, juce::Colour colour)
    {
        // Enlarging the snapshot turns thin strokes into enough pixels for the counts to be
        // meaningful.
        const auto image = snapshotOf (button, probeScale);
        // Counts pixels within a tolerance of 3 of the colour over the whole enlarged image.
        return countNear (image, colour, image.getBounds(), 3);
    }
};

TEST_P (IconToggle, ShowsItsStateAndClicksAreOneUndoStepEach)
{
    const auto& c = GetParam();
    // The value is forced off so the button starts unlit, and history is cleared so the automation
    // is not counted as an undo step.
    automate (c.parameter, 0.0f);
    history().clear();

    auto* button = make<IconToggleButton> (c.typeId, { c.parameter }, { 40, 40 });
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getWidth(), c.size);
    EXPECT_EQ (button->getHeight(), c.size);
    EXPECT_FALSE (button->getToggleState());

    // Off, then hovered: grey, a little lighter under the mouse.
    EXPECT_GT (inkOf (*button, offNormal), 20);
    EXPECT_EQ (inkOf (*button, onNormal), 0);
    hover (*button, { c.size / 2, c.size / 2 });
    EXPECT_TRUE (button->isOver());
    EXPECT_GT (inkOf (*button, offOver), 20);
    // The over count must exceed four times what the normal shade still matches. This shows the
    // shade actually changed, rather than a few edge pixels happening to match.
    EXPECT_LT (inkOf (*button, offNormal) * 4, inkOf (*button, offOver));

    // Held down: the down shade.
    mouse (*button, { c.size / 2, c.size / 2 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (button->isDown());
    EXPECT_GT (inkOf (*button, offDown), 20);
    EXPECT_LT (inkOf (*button, offOver) * 4, inkOf (*button, offDown));
    mouse (*button, { c.size / 2, c.size / 2 }, {});
    // Drops the keys as well, so no modifier stays around after the manual press and release.
    juce::ModifierKeys::currentModifiers = {};
    settle();

    // The release completes the click: the value turns on, with exactly one undo step and one
    // begin/end gesture pair.
    EXPECT_FLOAT_EQ (valueOf (c.parameter), 1.0f);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (host.begins[c.parameter], 1);
    EXPECT_EQ (host.ends[c.parameter], 1);

    // Leaving the button shows the on state in its normal shade, not the hovered one.
    moveAway();
    if (c.hasOnIcons)
    {
        EXPECT_GT (inkOf (*button, onNormal), 20);
        hover (*button, { c.size / 2, c.size / 2 });
        EXPECT_GT (inkOf (*button, onOver), 20);
        EXPECT_LT (inkOf (*button, onNormal) * 4, inkOf (*button, onOver));
        moveAway();
    }
    else
    {
        // The power button holds no current drawable while on, until the editor supplies one.
        EXPECT_EQ (button->getCurrentDrawable(), nullptr);
        const auto image = snapshotOf (*button);
        EXPECT_TRUE (isUniform (image, background)) << "no on icons: nothing drawn while on";
    }

    // A second click is a step of its own, well after the first.
    pump (600);
    click (*button, { c.size / 2, c.size / 2 });
    settle();
    EXPECT_FLOAT_EQ (valueOf (c.parameter), 0.0f);
    // A count of two shows the history kept the clicks as separate steps.
    EXPECT_EQ (undoSteps(), 2);

    // Undoing only the second click brings back the on value, and the button follows it after a
    // settle.
    history().undo();
    settle();
    EXPECT_FLOAT_EQ (valueOf (c.parameter), 1.0f);
    EXPECT_TRUE (button->getToggleState());
}

TEST_P (IconToggle, TheIconKeepsTwoUnitsFromTheEdges)
{
    const auto& c = GetParam();
    automate (c.parameter, 0.0f);
    auto* button = make<IconToggleButton> (c.typeId, { c.parameter }, { 40, 40 });
    ASSERT_NE (button, nullptr);
    // An icon that fills its whole viewbox shows where it is drawn.
    auto square = std::make_unique<juce::DrawableRectangle>();
    // The square fills a 24-unit viewbox, so whatever is white in the snapshot is exactly where
    // the icon is placed.
    square->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 24.0f, 24.0f)));
    square->setFill (juce::Colours::white);
    // Only the normal off drawable is set; the over and down drawables are null.
    button->setOffDrawables (std::unique_ptr<juce::Drawable> (square->createCopy()), nullptr, nullptr);
    pump (20);

    const auto image = snapshotOf (*button);
    // For an 18-pixel button, rows and columns 1 and 16 must show the background while 2 through
    // 15 are icon. That gives a two-pixel inset on every side.
    for (int i = 0; i < c.size; ++i)
    {
        EXPECT_EQ (image.getPixelAt (i, 1), background) << i;
        EXPECT_EQ (image.getPixelAt (1, i), background) << i;
        EXPECT_EQ (image.getPixelAt (i, c.size - 2), background) << i;
        EXPECT_EQ (image.getPixelAt (c.size - 2, i), background) << i;
    }
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (c.size - 3, c.size - 3), juce::Colour (juce::Colours::white));
    // Over it, with no over drawable, nothing is drawn.
    hover (*button, { c.size / 2, c.size / 2 });
    // With a null over drawable, hovering draws nothing, not even the normal icon.
    EXPECT_TRUE (isUniform (snapshotOf (*button), background));
}

TEST_P (IconToggle, CtrlClickResetsToTheDefaultAsOneStep)
{
    const auto& c = GetParam();
    auto* button = make<IconToggleButton> (c.typeId, { c.parameter }, { 40, 40 });
    ASSERT_NE (button, nullptr);
    const auto defaultValue = static_cast<ParameterReader&> (*core).getDefaultValue (c.parameter);
    // The value is moved to the opposite of the default (0 when the default is above 0.5,
    // otherwise 1), so the reset must actually change it.
    automate (c.parameter, defaultValue > 0.5f ? 0.0f : 1.0f);
    history().clear();

    click (*button, { c.size / 2, c.size / 2 }, ctrl);
    settle();
    EXPECT_FLOAT_EQ (valueOf (c.parameter), defaultValue);
    EXPECT_EQ (undoSteps(), 1);
    // A reset makes one gesture, the same as a plain click.
    EXPECT_EQ (host.begins[c.parameter], 1);
}

// Sync and LfoSync share a type but bind different parameters; the lambda turns each case name
// into the test name suffix.
INSTANTIATE_TEST_SUITE_P (
    Types, IconToggle,
    ::testing::Values (IconCase { "Power", productTypes::powerButton, on1, 18, false },
                       IconCase { "Sync", productTypes::syncButton, ParameterIndex::tempoSync, 20, true },
                       IconCase { "LfoSync", productTypes::syncButton, ParameterIndex::lfo (1, LfoParameter::tempoSync),
                                  20, true },
                       IconCase { "Lock", productTypes::lockButton, ParameterIndex::gridVertLock, 18, true }),
    [] (const ::testing::TestParamInfo<IconCase>& p) { return std::string (p.param.name); });

//==============================================================================
TEST_F (ProductControlsTest, TheLockShowsAnOpenPadlockUnlockedAndAClosedOneLocked)
{
    auto* lock = make<LockButton> (productTypes::lockButton, { ParameterIndex::gridVertLock }, { 40, 40 });
    ASSERT_NE (lock, nullptr);
    automate (ParameterIndex::gridVertLock, 0.0f);

    // The same icons, drawn alone, tell the shapes apart.
    const auto drawn = [&] (const char* path, juce::Colour colour) {
        // A bare button with only the off icon, used as a reference for how that icon looks when
        // drawn alone.
        IconToggleButton reference;
        reference.setSize (18, 18);
        reference.setOffDrawables (gfx::loadIcon (path, colour), nullptr, nullptr);
        return reference.createComponentSnapshot ({ 0, 0, 18, 18 }, true, probeScale);
    };
    // Compares alpha masks thresholded at 128; fewer than 8 differing pixels counts as the same
    // shape. Both images are 72 by 72, since 18 times 4 is 72.
    const auto sameShape = [] (const juce::Image& a, const juce::Image& b) {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += (a.getPixelAt (x, y).getAlpha() > 128) != (b.getPixelAt (x, y).getAlpha() > 128) ? 1 : 0;
        return differing < 8;
    };

    const auto shown = [&] {
        // Snapshots the lock on its own, without the panel fill, so alpha marks only the drawn
        // icon.
        auto image = lock->createComponentSnapshot (lock->getLocalBounds(), true, probeScale);
        return image;
    };

    EXPECT_TRUE (sameShape (shown(), drawn ("plugin/unlocked.svg", offNormal)));
    // The negative check shows that the two padlock shapes really are distinguishable at this
    // threshold.
    EXPECT_FALSE (sameShape (shown(), drawn ("plugin/locked.svg", offNormal)));

    automate (ParameterIndex::gridVertLock, 1.0f);
    EXPECT_TRUE (lock->getToggleState());
    EXPECT_TRUE (sameShape (shown(), drawn ("plugin/locked.svg", onNormal)));
    // The 72-by-72 area is the whole 18-pixel button at four times scale.
    EXPECT_GT (countNear (snapshotOf (*lock, probeScale), onNormal, { 0, 0, 72, 72 }, 3), 20);
}

TEST_F (ProductControlsTest, ThePowerButtonShowsTheOnIconsTheEditorSupplies)
{
    auto* power = make<PowerButton> (productTypes::powerButton, { on1 }, { 40, 40 });
    ASSERT_NE (power, nullptr);
    const auto yellow = juce::Colour (0xfff1c40f);
    // Gives one colour for the on icon's normal, over and down states.
    power->setOnIcon ("plugin/power.svg", yellow, yellow.brighter(), yellow.darker());
    automate (on1, 1.0f);

    EXPECT_GT (countNear (snapshotOf (*power, probeScale), yellow, { 0, 0, 72, 72 }, 3), 20);
    // A missing icon file throws, and the icon installed earlier stays in place.
    EXPECT_THROW (power->setOnIcon ("plugin/no-such.svg", yellow, yellow, yellow), std::runtime_error);
    EXPECT_GT (countNear (snapshotOf (*power, probeScale), yellow, { 0, 0, 72, 72 }, 3), 20)
        << "a missing icon changes nothing";
}

//==============================================================================
struct TypeCase
{
    const char* name;
    int typeId;
    int width, height;
};

// No fixture is needed: these cases use only a registry, with no editor or window.
class Registration : public ::testing::TestWithParam<TypeCase>
{};

TEST_P (Registration, EveryTypeMakesItsControlAtItsDefaultSize)
{
    const auto& c = GetParam();
    WidgetTypeRegistry registry;
    registerProductControlTypes (registry);
    // The registry must have a plain maker for the id before construction is tried.
    ASSERT_TRUE (registry.hasPlainMaker (c.typeId));
    const auto widget = registry.construct (c.typeId);
    ASSERT_NE (widget, nullptr);
    EXPECT_EQ (widget->getWidth(), c.width);
    EXPECT_EQ (widget->getHeight(), c.height);
}

// A size of 0 by 0 means that type is built without a default size.
INSTANTIATE_TEST_SUITE_P (
    Types, Registration,
    ::testing::Values (TypeCase { "HighlightedRotary", 1, 56, 100 }, TypeCase { "SmallRotary", 0xF0FE, 48, 100 },
                       TypeCase { "WexButton", 2, 29, 19 }, TypeCase { "SyncButton", 0xF0FC, 20, 20 },
                       TypeCase { "PowerButton", 0xF0FA, 18, 18 }, TypeCase { "TextRadioButton", 0xF0F9, 31, 18 },
                       TypeCase { "LockButton", 0xF0F2, 18, 18 }, TypeCase { "VoiceTextRadio", 0xF0F5, 0, 0 },
                       TypeCase { "VerticalTextRadio", 0xF0F6, 0, 0 },
                       TypeCase { "HighlightedRotarySecondId", 0xF0F7, 56, 100 },
                       TypeCase { "GroupTextRadio", 0xF0FB, 0, 0 }, TypeCase { "LabelessMetroBox", 0xF0F8, 62, 22 },
                       TypeCase { "ModRotary", 0xF0F3, 48, 68 }),
    [] (const ::testing::TestParamInfo<TypeCase>& p) { return std::string (p.param.name); });

TEST (RegistrationOrder, ATypeRegisteredBeforeKeepsItsMakerAndUnusedIdsStayFree)
{
    WidgetTypeRegistry registry;
    // The lock's id is claimed first with the power button's maker.
    registry.registerType (productTypes::lockButton, WidgetTypeRegistry::PlainMaker { &createPowerButton });
    registerProductControlTypes (registry);

    // The earlier maker is kept, so the lock id still builds a PowerButton after the product's
    // registration runs.
    EXPECT_NE (dynamic_cast<PowerButton*> (registry.construct (productTypes::lockButton).get()), nullptr);
    EXPECT_NE (dynamic_cast<SyncButton*> (registry.construct (productTypes::syncButton).get()), nullptr);
    EXPECT_NE (dynamic_cast<WexButton*> (registry.construct (2).get()), nullptr);
    // These ids stay unregistered by registerProductControlTypes.
    EXPECT_FALSE (registry.isRegistered (0xF0F4));
    EXPECT_FALSE (registry.isRegistered (0xF0F0)) << "the grid registers itself";
}
} // namespace
