#pragma once

#include <vector>

class ParameterChanger;
class ParameterReader;
class UsesParametersRegistry;

/**
    Mix-in of widgets bound to parameters. The widget factory injects the services and binds the
    indices it was given; the registry then tells the widget when a bound parameter's value
    changed. The first bound index is the widget's parameter index; widgets showing several
    parameters keep the rest as further indices. Message thread only; owns none of the services.
*/
class UsesParameters
{
public:
    UsesParameters() = default;

    /** Leaves every list of the registry it was bound with, however often it was bound. */
    virtual ~UsesParameters();

    /** [message thread] Does nothing unless the widget redraws on changes. */
    virtual void parameterChanged (int index, float normalisedValue);

    /** Stores the services; any of them may be null. */
    void init (UsesParametersRegistry* registry, ParameterChanger* changer, ParameterReader* reader) noexcept;

    /** Binds the widget to each index in order: the first one ever bound becomes the parameter
        index, later ones are appended to the further indices (duplicates included), and the widget
        is added to the registry's list of that index once per occurrence. */
    void setParameters (const std::vector<int>& indices);

    /** -1 while no parameter is bound. */
    int getParameterIndex() const noexcept { return boundIndex; }
    /** The indices bound after the parameter index, in binding order. */
    const std::vector<int>& getFurtherIndices() const noexcept { return boundFurtherIndices; }

    UsesParametersRegistry* getParametersRegistry() const noexcept { return injectedRegistry; }
    ParameterChanger* getParameterChanger() const noexcept { return injectedChanger; }
    ParameterReader* getParameterReader() const noexcept { return injectedReader; }

private:
    UsesParametersRegistry* injectedRegistry = nullptr;
    ParameterChanger* injectedChanger = nullptr;
    ParameterReader* injectedReader = nullptr;
    int boundIndex = -1;
    std::vector<int> boundFurtherIndices;
    /** Registrations made with the registry; each removal takes one entry per index. */
    int registrationCount = 0;
    UsesParametersRegistry* registeredWith = nullptr;
};
