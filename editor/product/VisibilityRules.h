#pragma once

#include <initializer_list>
#include <vector>

namespace juce
{
class Component;
}

class UIEditor;
class WidgetFactory;

/**
    Shows and hides the editor's alternative pages and controls from the editor's view state. Each
    rule ties a component to one parameter; a component is visible exactly when its predicate,
    asked with the rule's argument, gives the expected answer. Rules only switch visibility: they
    never make or delete a component, and they hold plain pointers to components that the editor's
    panels own and outlive them. Message thread only.
*/
class VisibilityRules
{
public:
    using Predicate = bool (UIEditor::*) (int) const;

    struct Rule
    {
        int groupId;
        int parameterIndex;
        juce::Component* component;
        Predicate predicate;
        int argument;
        bool expected;
    };

    /** At most this many parameters per call; a list ends early at its first -1. */
    static constexpr int maxParametersPerCall = 12;

    VisibilityRules (UIEditor& editor, WidgetFactory& factory);

    /** One rule per parameter of the list, all in one new group. Returns the group id, or 0 when
        the component is null (nothing is added then). */
    int add (juce::Component* component, std::initializer_list<int> parameterIndices, Predicate predicate, int argument,
             bool expected);
    /** As add, for the widget recorded under the id; 0 when there is none. */
    int addForWidget (int widgetId, std::initializer_list<int> parameterIndices, Predicate predicate, int argument,
                      bool expected);

    /** Evaluates the rules of the parameter, in the order they were added. */
    void applyForParameter (int parameterIndex);
    /** Evaluates every rule, in the order they were added. */
    void applyAll();

    const std::vector<Rule>& getRules() const noexcept { return rules; }

private:
    void apply (const Rule& rule);

    UIEditor& editor;
    WidgetFactory& factory;
    std::vector<Rule> rules;
    int lastGroupId = 0;
};
