/*
 * Keeps the editor's visibility rules and evaluates them. add stores one rule per listed parameter
 * under a new group id; the apply methods call each rule's editor predicate and set its
 * component's visibility from the answer.
 */
#include "editor/product/VisibilityRules.h"

#include "editor/product/UIEditor.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"

VisibilityRules::VisibilityRules (UIEditor& ownerEditor, WidgetFactory& widgetFactory)
    : editor (ownerEditor), factory (widgetFactory)
{}

int VisibilityRules::add (juce::Component* component, std::initializer_list<int> parameterIndices, Predicate predicate,
                          int argument, bool expected)
{
    if (component == nullptr || predicate == nullptr)
        return 0;

    // Ids start at 1, so 0 means nothing was added; an empty list still takes an id and returns it
    // without adding rules.
    const int groupId = ++lastGroupId;
    int taken = 0;

    for (int index : parameterIndices)
    {
        // So {3, -1, 7} keeps only 3, and a list of 14 indices keeps its first 12.
        if (index == -1 || taken == maxParametersPerCall)
            break;

        rules.push_back ({ groupId, index, component, predicate, argument, expected });
        ++taken;
    }

    return groupId;
}

int VisibilityRules::addForWidget (int widgetId, std::initializer_list<int> parameterIndices, Predicate predicate,
                                   int argument, bool expected)
{
    return add (factory.findWidget (widgetId), parameterIndices, predicate, argument, expected);
}

void VisibilityRules::applyForParameter (int parameterIndex)
{
    for (const auto& rule : rules)
        if (rule.parameterIndex == parameterIndex)
            apply (rule);
}

void VisibilityRules::applyAll()
{
    for (const auto& rule : rules)
        apply (rule);
}

void VisibilityRules::apply (const Rule& rule)
{
    // With expected false, the component shows while its predicate answers false.
    const bool shown = (editor.*rule.predicate) (rule.argument) == rule.expected;
    rule.component->setVisible (shown);
}
