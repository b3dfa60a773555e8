#pragma once

#include "core/undo/AbstractAction.h"

#include <memory>

class ParameterChanger;

/**
    An undoable change of one parameter from oldValue to newValue (normalised), performed as a
    host gesture. Quick successive changes of the same parameter meld into one, from the first old
    value to the last new value. The changer is not owned and must outlive the action.
*/
std::unique_ptr<AbstractAction> makeParamChangeAction (ParameterChanger& changer, int index, float oldValue,
                                                       float newValue);
