/*
 * Closes the page with OK once the save completes, unless its component is already gone.
 */
#include "browser/manager/PresetSavedCallbackImpl.h"

#include "browser/manager/PresetManagerPage.h"

PresetSavedCallbackImpl::PresetSavedCallbackImpl (PresetManagerPage& p)
    : pageComponent (&p.getPageComponent()), page (p)
{}

void PresetSavedCallbackImpl::saved()
{
    if (pageComponent != nullptr)
        page.close (true);
}
