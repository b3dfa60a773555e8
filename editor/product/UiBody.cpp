/*
 * Defines the body's destructor, which deletes every child still attached.
 */
#include "editor/product/UiBody.h"

UiBody::~UiBody() { deleteAllChildren(); }
