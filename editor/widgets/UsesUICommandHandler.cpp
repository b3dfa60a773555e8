/*
 * Defines the command mix-in's virtual destructor, which does nothing else.
 */
#include "editor/widgets/UsesUICommandHandler.h"

UsesUICommandHandler::~UsesUICommandHandler() = default;
