#pragma once

/** Mix-in of widgets bound to parameters; told when a bound parameter's value changed. */
class UsesParameters
{
public:
    virtual ~UsesParameters() = default;

    /** [message thread] Does nothing unless the widget redraws on changes. */
    virtual void parameterChanged (int index, float normalisedValue);
};
