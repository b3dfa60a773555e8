#pragma once

#include <juce_core/juce_core.h>

/**
    Rewrites presets of the first format (three delays, "Version" 1 or none) into the current
    five-voice form in place. New attributes are added next to the old ones, which the loader
    ignores. Callers switch the thread to the "C" locale first.
*/
namespace presets
{
/** Upgrades a preset whose "Version" is below 2; true when "Version" is 2 afterwards. */
bool upgradePreset (juce::XmlElement& preset);

/** Rewrites the "Parameters" child into the current form and sets "Version" to 2; a preset
    without "Parameters" is left as it is. */
void upgradeParametersV1 (juce::XmlElement& preset);

/** Writes newName = min (a - 1, i) / (b - 1), i being the old value times a truncated; true when
    the old attribute exists. */
bool remapChoiceRenamed (juce::XmlElement& parameters, const juce::String& oldName, const juce::String& newName,
                         int oldCount, int newCount);

/** An old sync-rate value as a fraction of the eight beats of the new "SyncTime" scale. */
float convertSyncRate (float oldValue);
} // namespace presets
