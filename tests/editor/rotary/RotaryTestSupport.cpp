/*
 * Implements RotaryFixture: a processor per test, an editor owning a panel with one WexRotary
 * bound to a parameter, and a window that receives synthesised mouse and wheel events through its
 * peer. open() must run before the input helpers, which reach the knob and window it creates. The
 * gesture log listens on the bound parameter from the end of open() until TearDown.
 */
#include "tests/editor/rotary/RotaryTestSupport.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterManager.h"
#include "core/params/ParameterReader.h"
#include "core/undo/UndoHistory.h"
#include "editor/rotary/RotaryMakers.h"
#include "editor/widgets/WidgetFactory.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <algorithm>

namespace rotarytest
{
int GestureLog::begins() const { return static_cast<int> (std::count (events.begin(), events.end(), 'b')); }

int GestureLog::ends() const { return static_cast<int> (std::count (events.begin(), events.end(), 'e')); }

// The log must alternate b, e, b, e from the start and end on an e; an empty log counts as
// balanced.
bool GestureLog::balanced() const
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i] != (i % 2 == 0 ? 'b' : 'e'))
            return false;

    return events.size() % 2 == 0;
}

OwningEditor::OwningEditor (PluginCore& core) : editortest::TestEditor (core, false) {}

OwningEditor::~OwningEditor()
{
    // The frame timer is stopped before the panel and its knob are released, so no frame tick runs
    // during teardown.
    stopFrameTimer();
    panel.reset();
}

//==============================================================================
void RotaryFixture::SetUp()
{
    core = editortest::makeProcessor();
    ASSERT_NE (core, nullptr);
    // Removing the stored UI scale and graphics engine keeps one test's settings from reaching the
    // next editor.
    editortest::settingsOf (*core).removeValue (EditorBase::uiScaleKey);
    editortest::settingsOf (*core).removeValue (EditorBase::gfxEngineKey);
}

void RotaryFixture::TearDown()
{
    juce::ModifierKeys::currentModifiers = {};
    // The editor closes before the listener is removed and the processor released, since the knob
    // and editor work on that processor.
    closeEditor();

    // listening is set only at the end of open(), so a test that failed earlier removes no
    // listener.
    if (listening)
        core->getParameters()[boundParameter]->removeListener (&gestures);

    core.reset();
}

void RotaryFixture::open (double scale, float startValue, int parameter)
{
    boundParameter = parameter;
    // Set before the editor exists, so the knob shows the start value from its creation.
    static_cast<ParameterChanger&> (*core).setValueNotifyingHost (parameter, startValue);

    editor = std::make_unique<OwningEditor> (*core);
    editor->setUiScale (scale);

    auto& types = editor->getTypeRegistry();
    types.registerType (knobType, WidgetTypeRegistry::PlainMaker { &createWexRotary });
    types.registerPlainType<Panel> (panelType);

    auto& factory = editor->getWidgetFactory();
    const auto panelId = factory.nextWidgetId();
    editor->panel.reset (editor->createChildWidget (&editor->getBody(), panelType, panelId, {}, 0, 0));
    ASSERT_NE (editor->panel, nullptr);
    editor->panel->setSize (400, 300);

    // A knob as the product lays it out: image above, value text below.
    auto* made = editor->createWidget (panelId, knobType, factory.nextWidgetId(), { parameter }, 100, 100);
    knob = dynamic_cast<WexRotary*> (made);
    ASSERT_NE (knob, nullptr);
    knob->setSize (60, 100);
    knob->setKnobBounds ({ 10, 10, 40, 40 });
    knob->setValueTextBounds ({ 0, 70, 60, 20 });
    knob->setValueTextColour (juce::Colours::white);

    window = std::make_unique<editortest::EditorWindow> (*editor);
    // send() and wheel() dispatch through the peer, so the window must have one before any input.
    ASSERT_TRUE (pumpUntil ([this] { return knob->isShowing() && window->getPeer() != nullptr; }));
    settle();

    // The main mouse source outlives windows: a test that closed its editor with the button held
    // left it pressed. A move without buttons releases it before this test's events.
    send ({ 2.0f, 2.0f }, {});

    // Clearing the history and attaching the log last keeps the setup's value change out of
    // undoSteps() and gestures.
    history().clear();
    core->getParameters()[parameter]->addListener (&gestures);
    listening = true;
}

void RotaryFixture::closeEditor()
{
    // The window goes first because it shows the editor; knob is nulled since it is destroyed with
    // the editor.
    window.reset();
    editor.reset();
    knob = nullptr;
}

juce::Point<float> RotaryFixture::inWindow (juce::Point<int> knobPoint) const
{
    return window->getLocalPoint (knob, knobPoint.toFloat());
}

void RotaryFixture::send (juce::Point<float> windowPosition, juce::ModifierKeys mods, bool touch)
{
    // The global modifiers are set as well as passed, so code that reads them sees the same keys.
    juce::ModifierKeys::currentModifiers = mods;
    window->getPeer()->handleMouseEvent (touch ? juce::MouseInputSource::InputSourceType::touch
                                               : juce::MouseInputSource::InputSourceType::mouse,
                                         windowPosition, mods, juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

void RotaryFixture::press (juce::Point<int> knobPoint, juce::ModifierKeys keys)
{
    send (inWindow (knobPoint), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void RotaryFixture::dragTo (juce::Point<int> knobPoint, juce::ModifierKeys keys)
{
    // The same event as press(): the peer tells a press from a drag by whether the button was
    // already down.
    send (inWindow (knobPoint), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void RotaryFixture::release (juce::Point<int> knobPoint, juce::ModifierKeys keys)
{
    send (inWindow (knobPoint), keys.withoutMouseButtons());
    // Cleared after the release so the next event starts with no keys or buttons held.
    juce::ModifierKeys::currentModifiers = {};
}

void RotaryFixture::wheel (float deltaY, juce::ModifierKeys keys, std::optional<juce::Point<int>> at)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    juce::ModifierKeys::currentModifiers = keys;
    window->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                         inWindow (at.value_or (knobCentre())), juce::Time::currentTimeMillis(),
                                         details);
    juce::ModifierKeys::currentModifiers = {};
}

void RotaryFixture::settle()
{
    // Two frame periods: a pending broadcast is delivered by the next tick.
    pump (2 * EditorBase::frameIntervalMs + 20);
}

float RotaryFixture::processorValue() const { return static_cast<ParameterReader&> (*core).getValue (boundParameter); }

int RotaryFixture::undoSteps() const { return history().getCursor(); }

UndoHistory& RotaryFixture::history() const { return *static_cast<ProcessCoreCallback&> (*core).getUndoHistory(); }

void RotaryFixture::lock (bool locked) { core->getParameterManager().setLocked (boundParameter, locked); }
} // namespace rotarytest
