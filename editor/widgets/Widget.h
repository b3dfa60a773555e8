#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditorBase;
class WidgetFactory;

/**
    A control of the editor window, made by type id through the WidgetFactory and named by an
    integer widget id. A widget owns its child components: destroying it deletes them, last child
    first, after it has left its factory's id map. Message thread only.
*/
class Widget : public juce::Component
{
public:
    /** The widget does not repaint on mouse activity by itself. */
    Widget();
    ~Widget() override;

    Widget (const Widget&) = delete;
    Widget& operator= (const Widget&) = delete;

    /** Called once by the factory after services, id and position are set; widgets read their
        initial parameter values here. The base does nothing. */
    virtual void init();

    /** 0 until the factory adds the widget. */
    int getWidgetId() const noexcept { return ownId; }
    /** The editor that owns the factory; null until the widget is added. */
    EditorBase* getEditor() const noexcept { return owningEditor; }
    /** The factory that added the widget; null until then, and again once the factory is gone. */
    WidgetFactory* getFactory() const noexcept { return owningFactory; }

private:
    friend class WidgetFactory;

    int ownId = 0;
    EditorBase* owningEditor = nullptr;
    WidgetFactory* owningFactory = nullptr;
};
