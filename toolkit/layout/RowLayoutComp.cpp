/*
 * Re-runs the child layout over the local bounds whenever the component is resized.
 */
#include "toolkit/layout/RowLayoutComp.h"

void RowLayoutComp::resized() { layout.layout (getLocalBounds()); }
