#pragma once

#include <map>
#include <set>
#include <vector>

namespace juce
{
class Component;
}

class ActionHandler;
class EditorBase;
class ParameterChanger;
class ParameterReader;
class ProcessCoreCallback;
class UICommandHandler;
class UndoHandler;
class UsesParametersRegistry;
class Widget;
class WidgetTypeRegistry;

/**
    Makes widgets through the type registry, injects the services their mix-ins ask for, records
    them by widget id and places them in their parent. Holds no service and no widget: widgets are
    owned by their parent widget or by whoever made them, and each leaves the id map when it is
    destroyed. Message thread only.
*/
class WidgetFactory
{
public:
    /** The first automatic widget id. */
    static constexpr int firstAutomaticId = 30000;

    WidgetFactory() = default;
    /** Lists the widgets still recorded on standard output (they outlived the editor's teardown)
        and detaches every widget it made, so that none reaches back into a dead factory. */
    ~WidgetFactory();

    WidgetFactory (const WidgetFactory&) = delete;
    WidgetFactory& operator= (const WidgetFactory&) = delete;

    /** Stores the services (any may be null) and restarts the automatic ids at 30000. The undo
        handler is kept for the makers that bind it; the factory hands it to no widget. */
    void init (EditorBase* editor, WidgetTypeRegistry* typeRegistry, UsesParametersRegistry* parameterRegistry,
               ParameterChanger* parameterChanger, ParameterReader* parameterReader, UICommandHandler* uiCommandHandler,
               ProcessCoreCallback* processCoreCallback, UndoHandler* undoHandler, ActionHandler* actionHandler);

    /** 30000, 30001, ... after init. */
    int nextWidgetId() noexcept { return nextAutomaticId++; }

    /** The widget recorded under exactly this id, or null. */
    Widget* findWidget (int widgetId) const;

    /** Makes a widget of the type and adds it (addWidget) to the widget recorded as parentId.
        Null, with nothing made or recorded, when the type is not registered. When no widget has
        parentId the new widget is placed in no parent, its visibility is left alone, and the
        caller owns it. */
    Widget* createInParent (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices, int x,
                            int y, bool visible);

    /** As createInParent with the parent given as a component (null for none). */
    Widget* create (juce::Component* parent, int typeId, int widgetId, const std::vector<int>& parameterIndices, int x,
                    int y, bool visible);

    /** Wires and places a constructed widget: id, editor and factory; the services of its mix-ins;
        its parameters; the id map (an id already recorded keeps its earlier widget); its top-left
        corner at (x, y) with its own size; Widget::init; then, with a parent, it becomes the
        parent's front child with the given visibility. Returns the widget. */
    Widget* addWidget (juce::Component* parent, Widget* widget, int widgetId, const std::vector<int>& parameterIndices,
                       int x, int y, bool visible);

    EditorBase* getEditor() const noexcept { return theEditor; }
    WidgetTypeRegistry* getTypeRegistry() const noexcept { return theTypeRegistry; }
    UsesParametersRegistry* getParametersRegistry() const noexcept { return theParameterRegistry; }
    ParameterChanger* getParameterChanger() const noexcept { return theParameterChanger; }
    ParameterReader* getParameterReader() const noexcept { return theParameterReader; }
    UICommandHandler* getUICommandHandler() const noexcept { return theUiCommandHandler; }
    ProcessCoreCallback* getProcessCoreCallback() const noexcept { return theProcessCoreCallback; }
    UndoHandler* getUndoHandler() const noexcept { return theUndoHandler; }
    ActionHandler* getActionHandler() const noexcept { return theActionHandler; }

    /** Number of ids recorded. */
    int getNumRecorded() const noexcept { return static_cast<int> (recorded.size()); }

private:
    friend class Widget;

    /** Called by a dying widget: its id leaves the map when the entry is this widget (a widget
        that lost its id to an earlier one leaves that one findable). */
    void forget (Widget& widget) noexcept;

    EditorBase* theEditor = nullptr;
    WidgetTypeRegistry* theTypeRegistry = nullptr;
    UsesParametersRegistry* theParameterRegistry = nullptr;
    ParameterChanger* theParameterChanger = nullptr;
    ParameterReader* theParameterReader = nullptr;
    UICommandHandler* theUiCommandHandler = nullptr;
    ProcessCoreCallback* theProcessCoreCallback = nullptr;
    UndoHandler* theUndoHandler = nullptr;
    ActionHandler* theActionHandler = nullptr;

    int nextAutomaticId = firstAutomaticId;
    std::map<int, Widget*> recorded;
    /** Every live widget this factory wired, recorded or not. */
    std::set<Widget*> wiredWidgets;
};
