#include "core/params/UsesParameters.h"

void UsesParameters::parameterChanged (int, float) {}
