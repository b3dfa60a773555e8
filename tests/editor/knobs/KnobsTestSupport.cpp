/*
 * Builds a real processor, editor and on-screen window for each control test, and gives helpers
 * that drive them the way a user and a host would. SetUp registers the product's control types
 * plus a private panel type, then creates that panel through the editor so makeWidget can place
 * controls in it by the panel's id. Mouse helpers feed events straight into the window's peer and
 * keep juce::ModifierKeys::currentModifiers in step with them. automate and settle wait out frame
 * ticks so that parameter changes reach the controls. TearDown destroys the window, the editor and
 * the core in that order.
 */
#include "tests/editor/knobs/KnobsTestSupport.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/undo/UndoHistory.h"
#include "editor/product/ProductControlTypes.h"
#include "editor/widgets/WidgetFactory.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <cmath>

namespace knobstest
{
namespace
{
// Type id of the test panel; only SetUp registers it, next to the product's own types.
constexpr int panelType = 0x7e21;
} // namespace

PanelEditor::PanelEditor (PluginCore& core) : editortest::TestEditor (core, false) {}

PanelEditor::~PanelEditor()
{
    // The frame timer is stopped before the panel goes, so no tick runs against a widget that is
    // being destroyed.
    stopFrameTimer();
    panel.reset();
}

void ProductControlsTest::SetUp()
{
    core = editortest::makeProcessor();
    ASSERT_NE (core, nullptr);
    // Stored scale and graphics engine settings are removed so that they cannot alter layout or
    // rendering; the scale is then fixed at 1 below.
    editortest::settingsOf (*core).removeValue (EditorBase::uiScaleKey);
    editortest::settingsOf (*core).removeValue (EditorBase::gfxEngineKey);

    editor = std::make_unique<PanelEditor> (*core);
    editor->setUiScale (1.0);

    auto& types = editor->getTypeRegistry();
    registerProductControlTypes (types);
    types.registerPlainType<Panel> (panelType);

    auto& factory = editor->getWidgetFactory();
    panelId = factory.nextWidgetId();
    // The editor's panel member owns the widget; the fixture's panel field is only a raw alias to
    // it.
    editor->panel.reset (editor->createChildWidget (&editor->getBody(), panelType, panelId, {}, 0, 0));
    ASSERT_NE (editor->panel, nullptr);
    panel = editor->panel.get();
    panel->setSize (500, 300);

    window = std::make_unique<editortest::EditorWindow> (*editor);
    // Snapshots and injected events need the panel showing and a native peer, so setup fails here
    // if neither appears in time.
    ASSERT_TRUE (pumpUntil ([this] { return panel->isShowing() && window->getPeer() != nullptr; }));
    settle();

    // The main mouse source outlives windows; a move without buttons forgets an earlier press.
    moveAway();
    // History is cleared and the host listener attached last, so that each test's undo and gesture
    // counts start from zero.
    history().clear();
    core->addListener (&host);
}

void ProductControlsTest::TearDown()
{
    // Clears the global modifier state so that a test which stopped with a button held cannot leak
    // it into the next test.
    juce::ModifierKeys::currentModifiers = {};
    if (core != nullptr)
        core->removeListener (&host);
    // The window goes first because it shows the editor, and the editor goes before the core it
    // was built on.
    window.reset();
    editor.reset();
    core.reset();
}

Widget* ProductControlsTest::makeWidget (int typeId, std::vector<int> parameters, juce::Point<int> at)
{
    auto& factory = editor->getWidgetFactory();
    // Each control gets a fresh id from the factory and is parented to the panel through panelId,
    // at the given panel position.
    return editor->createWidget (panelId, typeId, factory.nextWidgetId(), parameters, at.x, at.y);
}

void ProductControlsTest::mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // The buttons are visible in the global modifiers while the event is dispatched. Afterwards
    // only the keys remain, as after a real release.
    juce::ModifierKeys::currentModifiers = mods;
    // The peer takes window coordinates, so the point is converted from the target's local space.
    const auto inWindow = window->getLocalPoint (&target, local.toFloat());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
}

void ProductControlsTest::hover (juce::Component& target, juce::Point<int> local)
{
    // Leaving first makes the move onto the target a fresh enter, even when the mouse is already
    // over it.
    moveAway();
    mouse (target, local, {});
}

void ProductControlsTest::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys)
{
    hover (target, local);
    // Only the press carries the left button flag; the release that follows has the bare keys.
    mouse (target, local, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    mouse (target, local, keys);
    juce::ModifierKeys::currentModifiers = {};
    pump (10);
}

// A point two pixels inside the panel's bottom-right corner.
void ProductControlsTest::moveAway() { mouse (*panel, { panel->getWidth() - 2, panel->getHeight() - 2 }, {}); }

void ProductControlsTest::automate (int index, float value)
{
    // Goes through the same entry point a host uses, so listeners and the frame broadcast see an
    // ordinary parameter change.
    static_cast<ParameterChanger&> (*core).setValueNotifyingHost (index, value);
    settle();
}

// Two frame intervals plus a 40 ms margin; for example, a 20 ms interval gives 80 ms of pumping.
void ProductControlsTest::settle() { pump (2 * EditorBase::frameIntervalMs + 40); }

float ProductControlsTest::valueOf (int index) const { return static_cast<ParameterReader&> (*core).getValue (index); }

// The cursor counts the steps that can be undone, so after clear() it equals the number of
// recorded steps.
int ProductControlsTest::undoSteps() const { return history().getCursor(); }

UndoHistory& ProductControlsTest::history() const
{
    return *static_cast<ProcessCoreCallback&> (*core).getUndoHistory();
}

juce::Image ProductControlsTest::snapshotOf (juce::Component& c, float scale)
{
    // The area is taken in panel coordinates, so the snapshot includes the panel's background fill
    // behind the component.
    const auto area = panel->getLocalArea (&c, c.getLocalBounds());
    // Converted to ARGB so that pixel reads do not depend on the format the snapshot came in.
    return panel->createComponentSnapshot (area, true, scale).convertedToFormat (juce::Image::ARGB);
}

juce::Point<int> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angle 0 points up and grows clockwise because y grows downward. For example, centre (28,
    // 50), radius 25 and angle pi/2 give (53, 50); toInt truncates.
    return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)).toInt();
}

} // namespace knobstest
