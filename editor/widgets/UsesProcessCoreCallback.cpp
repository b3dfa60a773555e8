/*
 * Defines the callback mix-in's virtual destructor, which does nothing else.
 */
#include "editor/widgets/UsesProcessCoreCallback.h"

UsesProcessCoreCallback::~UsesProcessCoreCallback() = default;
