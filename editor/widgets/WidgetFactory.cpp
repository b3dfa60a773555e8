#include "editor/widgets/WidgetFactory.h"

#include "core/params/UsesParameters.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/UsesUICommandHandler.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetTypeRegistry.h"

#include <cstdio>

WidgetFactory::~WidgetFactory()
{
    for (const auto& entry : widgets)
        std::printf ("%p\n", static_cast<const void*> (entry.second));

    if (! widgets.empty())
        std::fflush (stdout);

    for (auto* w : wired)
        w->factory = nullptr;

    widgets.clear();
}

void WidgetFactory::init (EditorBase* editorToUse, WidgetTypeRegistry* typeRegistryToUse,
                          UsesParametersRegistry* parameterRegistryToUse, ParameterChanger* parameterChangerToUse,
                          ParameterReader* parameterReaderToUse, UICommandHandler* uiCommandHandlerToUse,
                          ProcessCoreCallback* processCoreCallbackToUse, UndoHandler* undoHandlerToUse,
                          ActionHandler* actionHandlerToUse)
{
    editor = editorToUse;
    typeRegistry = typeRegistryToUse;
    parameterRegistry = parameterRegistryToUse;
    parameterChanger = parameterChangerToUse;
    parameterReader = parameterReaderToUse;
    uiCommandHandler = uiCommandHandlerToUse;
    processCoreCallback = processCoreCallbackToUse;
    undoHandler = undoHandlerToUse;
    actionHandler = actionHandlerToUse;
    nextId = firstAutomaticId;
}

Widget* WidgetFactory::findWidget (int widgetId) const
{
    const auto it = widgets.find (widgetId);
    return it == widgets.end() ? nullptr : it->second;
}

Widget* WidgetFactory::createInParent (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices,
                                       int x, int y, bool visible)
{
    return create (findWidget (parentId), typeId, widgetId, parameterIndices, x, y, visible);
}

Widget* WidgetFactory::create (juce::Component* parent, int typeId, int widgetId,
                               const std::vector<int>& parameterIndices, int x, int y, bool visible)
{
    if (typeRegistry == nullptr)
        return nullptr;

    auto widget = typeRegistry->construct (typeId);
    if (widget == nullptr)
        return nullptr;

    // From here the parent (when there is one) owns the widget, else the caller does.
    return addWidget (parent, widget.release(), widgetId, parameterIndices, x, y, visible);
}

Widget* WidgetFactory::addWidget (juce::Component* parent, Widget* widget, int widgetId,
                                  const std::vector<int>& parameterIndices, int x, int y, bool visible)
{
    if (widget == nullptr)
        return nullptr;

    if (widget->factory != nullptr)
        widget->factory->forget (*widget);

    widget->widgetId = widgetId;
    widget->editor = editor;
    widget->factory = this;
    wired.insert (widget);

    if (auto* commandUser = dynamic_cast<UsesUICommandHandler*> (widget))
        commandUser->setUICommandHandler (uiCommandHandler);

    if (auto* invoker = dynamic_cast<ActionInvoker*> (widget))
        invoker->setActionHandler (actionHandler);

    if (auto* coreUser = dynamic_cast<UsesProcessCoreCallback*> (widget))
        coreUser->setProcessCoreCallback (processCoreCallback);

    if (auto* parameterUser = dynamic_cast<UsesParameters*> (widget))
    {
        parameterUser->init (parameterRegistry, parameterChanger, parameterReader);
        parameterUser->setParameters (parameterIndices);
    }

    widgets.emplace (widgetId, widget);
    widget->setTopLeftPosition (x, y);
    widget->init();

    if (parent != nullptr)
    {
        parent->addChildComponent (widget, -1);
        widget->setVisible (visible);
    }

    return widget;
}

void WidgetFactory::forget (Widget& widget) noexcept
{
    wired.erase (&widget);

    const auto it = widgets.find (widget.widgetId);
    if (it != widgets.end() && it->second == &widget)
        widgets.erase (it);
}
