#include "browser/manager/PresetSavedCallbackImpl.h"

#include "browser/manager/PresetManagerComponent.h"

PresetSavedCallbackImpl::PresetSavedCallbackImpl (PresetManagerComponent& p) : page (&p) {}

void PresetSavedCallbackImpl::saved()
{
    if (auto* p = page.getComponent())
        p->close (true);
}
