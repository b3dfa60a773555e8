#include "core/util/ModifiedFlag.h"

#include "core/util/AsyncBroadcaster.h"

ModifiedFlag::ModifiedFlag (AsyncBroadcaster& statusBroadcaster) noexcept : broadcaster (statusBroadcaster) {}

void ModifiedFlag::setModified (bool isNowModified) noexcept
{
    // The exchange makes concurrent setters agree on who changed it, so one change raises once.
    if (modified.exchange (isNowModified) != isNowModified)
        broadcaster.trigger();
}
