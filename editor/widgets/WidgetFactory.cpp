/*
 * Builds and wires editor widgets. create and createInParent get a new widget from the type
 * registry; addWidget then stamps its id, editor and factory, injects the services of whichever
 * mix-ins it derives from, records it by id and places it in its parent. A dying widget calls
 * forget(), which drops it from the wired set and, if it still holds its id entry, from the map.
 * The factory's destructor clears the factory pointer of every widget still alive. init must run
 * first: before it, create returns null and addWidget injects null services.
 */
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
    // Prints one address per widget still recorded, in ascending id order because the map is
    // ordered.
    for (const auto& entry : recorded)
        std::printf ("%p\n", static_cast<const void*> (entry.second));

    if (! recorded.empty())
        std::fflush (stdout);

    // With owningFactory cleared, a later Widget destructor skips forget and never reaches this
    // destroyed factory.
    for (auto* w : wiredWidgets)
        w->owningFactory = nullptr;

    recorded.clear();
}

void WidgetFactory::init (EditorBase* editorToUse, WidgetTypeRegistry* typeRegistryToUse,
                          UsesParametersRegistry* parameterRegistryToUse, ParameterChanger* parameterChangerToUse,
                          ParameterReader* parameterReaderToUse, UICommandHandler* uiCommandHandlerToUse,
                          ProcessCoreCallback* processCoreCallbackToUse, UndoHandler* undoHandlerToUse,
                          ActionHandler* actionHandlerToUse)
{
    theEditor = editorToUse;
    theTypeRegistry = typeRegistryToUse;
    theParameterRegistry = parameterRegistryToUse;
    theParameterChanger = parameterChangerToUse;
    theParameterReader = parameterReaderToUse;
    theUiCommandHandler = uiCommandHandlerToUse;
    theProcessCoreCallback = processCoreCallbackToUse;
    theUndoHandler = undoHandlerToUse;
    theActionHandler = actionHandlerToUse;
    // nextWidgetId gives 30000 again after every init.
    nextAutomaticId = firstAutomaticId;
}

Widget* WidgetFactory::findWidget (int widgetId) const
{
    const auto it = recorded.find (widgetId);
    return it == recorded.end() ? nullptr : it->second;
}

Widget* WidgetFactory::createInParent (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices,
                                       int x, int y, bool visible)
{
    // A parentId with no recorded widget gives a null parent, so the widget goes into no parent
    // and the caller owns it.
    return create (findWidget (parentId), typeId, widgetId, parameterIndices, x, y, visible);
}

Widget* WidgetFactory::create (juce::Component* parent, int typeId, int widgetId,
                               const std::vector<int>& parameterIndices, int x, int y, bool visible)
{
    // Without a registry nothing is made or recorded.
    if (theTypeRegistry == nullptr)
        return nullptr;

    auto widget = theTypeRegistry->construct (typeId);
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

    // A widget already wired by a factory, this one included, first leaves that factory's set and
    // map, so its old id entry stops pointing at it.
    if (widget->owningFactory != nullptr)
        widget->owningFactory->forget (*widget);

    widget->ownId = widgetId;
    widget->owningEditor = theEditor;
    widget->owningFactory = this;
    wiredWidgets.insert (widget);

    // Each mix-in is tested on its own, so a widget deriving from several receives every matching
    // service and skips the rest.
    if (auto* commandUser = dynamic_cast<UsesUICommandHandler*> (widget))
        commandUser->setUICommandHandler (theUiCommandHandler);

    if (auto* invoker = dynamic_cast<ActionInvoker*> (widget))
        invoker->setActionHandler (theActionHandler);

    if (auto* coreUser = dynamic_cast<UsesProcessCoreCallback*> (widget))
        coreUser->setProcessCoreCallback (theProcessCoreCallback);

    if (auto* parameterUser = dynamic_cast<UsesParameters*> (widget))
    {
        // The services go in before the indices, and both happen before Widget::init below, where
        // widgets read their initial values.
        parameterUser->init (theParameterRegistry, theParameterChanger, theParameterReader);
        parameterUser->setParameters (parameterIndices);
    }

    // emplace keeps an existing entry: if id 7 already maps to widget A, adding B as 7 leaves A
    // findable and B only in wiredWidgets.
    recorded.emplace (widgetId, widget);
    // Only the position is set; the size stays what the widget's constructor gave it.
    widget->setTopLeftPosition (x, y);
    widget->init();

    if (parent != nullptr)
    {
        // Index -1 appends the widget as the frontmost child; addChildComponent leaves visibility
        // alone, so setVisible then applies the requested flag.
        parent->addChildComponent (widget, -1);
        widget->setVisible (visible);
    }

    return widget;
}

void WidgetFactory::forget (Widget& widget) noexcept
{
    wiredWidgets.erase (&widget);

    // Matching the pointer as well as the id stops a widget that never won its id from erasing the
    // earlier widget's entry.
    const auto it = recorded.find (widget.ownId);
    if (it != recorded.end() && it->second == &widget)
        recorded.erase (it);
}
