#include "browser/manager/ConfirmPresetOverwriteCallback.h"

#include "browser/manager/PresetManagerComponent.h"

ConfirmPresetOverwriteCallback::ConfirmPresetOverwriteCallback (PresetManagerComponent& p, const juce::PropertySet& v,
                                                                std::unique_ptr<PresetSavedCallback> c)
    : page (&p), values (v), callback (std::move (c))
{}

ConfirmPresetOverwriteCallback::~ConfirmPresetOverwriteCallback() = default;

void ConfirmPresetOverwriteCallback::alertClosed (int result)
{
    auto* p = page.getComponent();

    if (result != 1 || p == nullptr)
        return;

    // The values stay with this object, which outlives the write even when a successful save
    // closes and deletes the page.
    p->writePreset (values, std::move (callback));
}
