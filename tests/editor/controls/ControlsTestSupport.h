#pragma once

#include "core/params/ParameterMonitor.h"
#include "core/params/UsesParametersRegistry.h"
#include "core/plugin/PluginCore.h"
#include "core/undo/UndoHistory.h"
#include "core/util/AsyncBroadcaster.h"
#include "editor/controls/ControlTypes.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "processor/params/ParameterIndex.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace controlstest
{
/** What a host sees of gestures and value changes, per parameter index. */
struct HostView final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        ++open[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        --open[index];
    }

    /** Gestures begun and not ended, over all parameters. */
    int openGestures() const
    {
        int n = 0;
        for (const auto& entry : open)
            n += entry.second;
        return n;
    }

    int totalBegins() const
    {
        int n = 0;
        for (const auto& entry : begins)
            n += entry.second;
        return n;
    }

    std::map<int, int> begins, ends, open, changes;
};

/** The editor frame's part in the road of an edit: the parameter broadcaster's tick polls every
    value and tells the widgets bound to the changed ones. */
struct ParameterForwarder final : AsyncBroadcaster::Listener, ParameterMonitor::Listener
{
    ParameterForwarder (ParameterReader& reader, UsesParametersRegistry& registryToUse)
        : monitor (reader), registry (registryToUse)
    {
        monitor.addListener (this);
    }

    void asyncChanged (AsyncBroadcaster*) override
    {
        ++deliveries;
        monitor.update();
    }

    void parameterValueChanged (int index, float value) override { registry.parameterChanged (index, value); }

    ParameterMonitor monitor;
    UsesParametersRegistry& registry;
    int deliveries = 0;
};

/** The component as it paints itself, at scale 1. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

/** How many pixels are not fully transparent. */
inline int countOpaquePixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

/** A plain parent for the widgets of a test; deleting it deletes them. */
struct Root : Widget
{};

/**
    A real processor with its undo history, a widget factory wired to it as the editor frame wires
    it, and a shown, activated window holding the widgets, so that mouse events go through JUCE's
    own dispatch and menus stay open.
*/
class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest()
        : processor (createPluginFilter()), core (dynamic_cast<PluginCore&> (*processor)), forwarder (core, registry)
    {
        registerControlTypes (types);
        factory.init (nullptr, &types, &registry, &core, &core, &core, &core, &core, &core);
        core.getParameterBroadcaster().addListener (&forwarder);
        core.addListener (&host);

        root = std::make_unique<Root>();
        shown = std::make_unique<ShownWindow> (*root, 300, 200);
    }

    ~ControlsTest() override
    {
        shown.reset();
        root.reset();
        core.removeListener (&host);
        core.getParameterBroadcaster().removeListener (&forwarder);
    }

    /** A widget of the type made by the factory inside the root, bound to the parameters. */
    template <typename T>
    T* make (int typeId, std::vector<int> parameters, juce::Rectangle<int> bounds)
    {
        auto* w =
            factory.create (root.get(), typeId, factory.nextWidgetId(), parameters, bounds.getX(), bounds.getY(), true);
        auto* typed = dynamic_cast<T*> (w);
        if (typed != nullptr)
            typed->setSize (bounds.getWidth(), bounds.getHeight());
        return typed;
    }

    /** A widget made by the caller, wired and placed by the factory inside the root. */
    template <typename T>
    T* add (std::unique_ptr<T> widget, std::vector<int> parameters, juce::Rectangle<int> bounds)
    {
        auto* w = widget.release();
        w->setSize (bounds.getWidth(), bounds.getHeight());
        factory.addWidget (root.get(), w, factory.nextWidgetId(), parameters, bounds.getX(), bounds.getY(), true);
        return w;
    }

    /** Sets a value as host automation does, then lets the broadcaster reach the widgets. */
    void automate (int index, float value)
    {
        core.setValueNotifyingHost (index, value);
        deliver();
    }

    /** Waits until the parameter broadcaster has ticked (it polls every 30 ms). */
    void deliver()
    {
        const auto before = forwarder.deliveries;
        pumpUntil ([&] { return forwarder.deliveries > before; });
        pump (10);
    }

    int undoSteps() { return core.getUndoHistory()->getNumActions(); }

    /** Plays one mouse event of the main mouse source at a point of the component, through the
        peer of its window as the window system would. The modifier keys are set first, since
        JUCE reads Ctrl and Shift from them rather than from the event. */
    void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::ModifierKeys::currentModifiers = mods;
        const auto inPeer = peer->globalToLocal (target.localPointToGlobal (local.toFloat()));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
    }

    /** Enters the component from outside it and stops at the point. */
    void hover (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {})
    {
        mouse (*root, { root->getWidth() - 1, root->getHeight() - 1 }, keys);
        mouse (target, local, keys);
    }

    /** Moves to the point, presses and releases there. */
    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {})
    {
        hover (target, local, keys);
        mouse (target, local, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouse (target, local, keys);
        juce::ModifierKeys::currentModifiers = {};
        pump (10);
    }

    void wheel (juce::Component& target, juce::Point<int> local, float deltaX, float deltaY)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        const auto inPeer = peer->globalToLocal (target.localPointToGlobal (local.toFloat()));
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, juce::Time::currentTimeMillis(),
                                details);
    }

    static inline const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

    std::unique_ptr<juce::AudioProcessor> processor;
    PluginCore& core;
    HostView host;
    UsesParametersRegistry registry;
    ParameterForwarder forwarder;
    WidgetTypeRegistry types;
    WidgetFactory factory;
    std::unique_ptr<Root> root;
    std::unique_ptr<ShownWindow> shown;
};
} // namespace controlstest
