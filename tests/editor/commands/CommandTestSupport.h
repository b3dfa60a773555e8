#pragma once

#include "core/interfaces/UICommandHandler.h"
#include "core/params/UsesParametersRegistry.h"
#include "editor/commands/CommandWidgetTypes.h"
#include "editor/commands/ContainerWidget.h"
#include "editor/widgets/WidgetFactory.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "tests/editor/widgets/WidgetTestDoubles.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/perframe/PerFrame.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace commandtest
{
/** Records every command it is sent. */
struct RecordingCommands final : UICommandHandler
{
    bool handleCommand (int commandId, int argument) override
    {
        received.emplace_back (commandId, argument);
        return true;
    }

    std::vector<std::pair<int, int>> received;
};

/** Passes every call on to another undo handler and counts the undo and redo calls. */
struct CountingUndo final : UndoHandler
{
    explicit CountingUndo (UndoHandler& target) : inner (target) {}

    bool canUndo() override { return inner.canUndo(); }
    bool canRedo() override { return inner.canRedo(); }
    void undo() override
    {
        ++undos;
        inner.undo();
    }
    void redo() override
    {
        ++redos;
        inner.redo();
    }

    UndoHandler& inner;
    int undos = 0;
    int redos = 0;
};

/** A solid rectangle picture, to tell the pictures of a button apart by colour. */
inline std::shared_ptr<const juce::Drawable> solid (juce::Colour colour)
{
    auto rectangle = std::make_shared<juce::DrawableRectangle>();
    rectangle->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    rectangle->setFill (colour);
    rectangle->setStrokeThickness (0.0f);
    return rectangle;
}

/** A widget factory over test services (commands recorded) with the command types registered the
    way the editor frame registers them, and the container type the way the product editor does. */
struct FactoryFixture
{
    explicit FactoryFixture (UndoHandler& undoHandler)
    {
        registerCommandWidgetTypes (types, frames, undoHandler);
        types.registerType (ContainerWidget::typeId, WidgetTypeRegistry::PlainMaker { &ContainerWidget::create });
        factory.init (nullptr, &types, &parameters, &changer, &reader, &commands, &core, &undoHandler, &actions);
    }

    widgetdoubles::Reader reader;
    widgetdoubles::Changer changer;
    widgetdoubles::CoreCallback core;
    widgetdoubles::Actions actions;
    RecordingCommands commands;
    UsesParametersRegistry parameters;
    PerFrame frames;
    WidgetTypeRegistry types;
    WidgetFactory factory;
};

/** The widget made by the factory as the requested type, or a failed test. */
template <typename T>
T* createAs (WidgetFactory& factory, juce::Component* parent, int typeId, int widgetId, int x, int y)
{
    auto* widget = factory.create (parent, typeId, widgetId, {}, x, y, true);
    auto* typed = dynamic_cast<T*> (widget);
    EXPECT_NE (typed, nullptr) << "type " << typeId;
    return typed;
}
} // namespace commandtest
