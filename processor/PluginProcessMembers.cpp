/*
 * Gives the processor's own member names to the formatter texts, change handlers and glide
 * helpers, each by one direct call. The text members ignore the parameter index and pass only the
 * choice or value to a ValueTexts function. The handler members pass every argument unchanged to
 * the EchoChangeHandlers object the processor owns, so they can be called only between
 * construction, where that object is made before the graph and parameters, and the destructor's
 * reset of it. The glide members push onto the core's event queue through the graph builder.
 */
#include "processor/PluginProcess.h"

#include "processor/graph/ProcessingGraph.h"
#include "processor/handlers/EchoChangeHandlers.h"
#include "processor/text/ValueTexts.h"

// The formatters, change handlers and glide helpers under the processor's own names. The work is
// done by ValueTexts, EchoChangeHandlers and the graph builder, which the registration binds
// directly; these members reach the same functions for callers that hold the processor.

juce::String PluginProcess::modSourceText (int, int choice) const { return ValueTexts::modSource (choice); }

// The result depends on the choice alone, so two parameters of this family with the same choice
// get the same text.
juce::String PluginProcess::filterTypeText (int, int choice) const { return ValueTexts::filterType (choice); }

juce::String PluginProcess::visibleVoiceText (int, int choice) const { return ValueTexts::visibleVoice (choice); }

juce::String PluginProcess::timeSnapText (int, int choice) const { return ValueTexts::timeSnap (choice); }

juce::String PluginProcess::gridVerticalText (int, int choice) const { return ValueTexts::gridVertical (choice); }

juce::String PluginProcess::gridHorizontalText (int, int choice) const { return ValueTexts::gridHorizontal (choice); }

juce::String PluginProcess::shiftModeText (int, int choice) const { return ValueTexts::shiftMode (choice); }

juce::String PluginProcess::onOffText (int, int choice) const { return ValueTexts::onOff (choice); }

juce::String PluginProcess::bottomPanelText (int, int choice) const { return ValueTexts::bottomPanel (choice); }

juce::String PluginProcess::lfoSyncRateText (int, int choice) const { return ValueTexts::lfoSyncRate (choice); }

juce::String PluginProcess::lfoShapeText (int, int choice) const { return ValueTexts::lfoShape (choice); }

juce::String PluginProcess::visibleLfoText (int, int choice) const { return ValueTexts::visibleLfo (choice); }

juce::String PluginProcess::trackChannelText (int, int choice) const { return ValueTexts::trackChannel (choice); }

juce::String PluginProcess::trackKeyText (int, int choice) const { return ValueTexts::trackKey (choice); }

juce::String PluginProcess::trackScaleText (int, int choice) const { return ValueTexts::trackScale (choice); }

// The centre display value 100 and both ends, 0 and 200, all go to the same ValueTexts function.
juce::String PluginProcess::panText (int, int displayValue) const { return ValueTexts::pan (displayValue); }

juce::String PluginProcess::diatonicTuneText (int, int displayValue) const
{
    return ValueTexts::diatonicTune (displayValue);
}

// The choice is read from the handlers at each call, so the same number of beats can read
// differently once the TimeSnap choice has changed.
juce::String PluginProcess::syncTimeText (int, float beats) const
{
    // getTimeSnapChoice goes through the handlers object, so this text also needs it alive.
    return ValueTexts::syncTime (beats, getTimeSnapChoice());
}

juce::String PluginProcess::dryVolumeText (int, float decibels) const { return ValueTexts::dryVolume (decibels); }

// The module number is one of graphModule's indices for that chain kind, for example chain -2 with
// dryGain, module 13 of the input chain.
void PluginProcess::onValue (int index, int samplePosition, float value, int chainId, int module)
{
    handlers->onValue (index, samplePosition, value, chainId, module);
}

void PluginProcess::onVolume (int index, int samplePosition, float value, int chainId, int module)
{
    handlers->onVolume (index, samplePosition, value, chainId, module);
}

// Voice runs from 0 to graphModule::numVoices - 1, that is 0 to 4.
void PluginProcess::onVoiceOn (int index, int samplePosition, float value, int voice)
{
    handlers->onVoiceOn (index, samplePosition, value, voice);
}

void PluginProcess::onShiftMode (int index, int samplePosition, float value, int voice)
{
    handlers->onShiftMode (index, samplePosition, value, voice);
}

void PluginProcess::onTempoSync (int index, int samplePosition, float value)
{
    handlers->onTempoSync (index, samplePosition, value);
}

void PluginProcess::onTimeSnap (int index, int samplePosition, float value)
{
    handlers->onTimeSnap (index, samplePosition, value);
}

void PluginProcess::onDiatonicTune (int index, int samplePosition, float value, int voice)
{
    handlers->onDiatonicTune (index, samplePosition, value, voice);
}

void PluginProcess::onFilterType (int index, int samplePosition, float value, int voice)
{
    handlers->onFilterType (index, samplePosition, value, voice);
}

void PluginProcess::onModSource (int index, int samplePosition, float value, int voice, int multiplier)
{
    handlers->onModSource (index, samplePosition, value, voice, multiplier);
}

// The sum, feed and depth module numbers reach the handlers unchanged; nothing here checks them
// against graphModule.
void PluginProcess::onModDepth (int index, int samplePosition, float value, int voice, int sum, int feed, int depth)
{
    handlers->onModDepth (index, samplePosition, value, voice, sum, feed, depth);
}

void PluginProcess::onTuneModSource (int index, int samplePosition, float value, int voice)
{
    handlers->onTuneModSource (index, samplePosition, value, voice);
}

void PluginProcess::onTuneModDepth (int index, int samplePosition, float value, int voice)
{
    handlers->onTuneModDepth (index, samplePosition, value, voice);
}

void PluginProcess::onGrainSize (int index, int samplePosition, float value)
{
    handlers->onGrainSize (index, samplePosition, value);
}

void PluginProcess::onGrainRange (int index, int samplePosition, float value)
{
    handlers->onGrainRange (index, samplePosition, value);
}

void PluginProcess::onGrainShape (int index, int samplePosition, float value)
{
    handlers->onGrainShape (index, samplePosition, value);
}

void PluginProcess::onTrackChannel (int index, int samplePosition, float value)
{
    handlers->onTrackChannel (index, samplePosition, value);
}

void PluginProcess::onTrackKey (int index, int samplePosition, float value)
{
    handlers->onTrackKey (index, samplePosition, value);
}

void PluginProcess::onTrackScale (int index, int samplePosition, float value)
{
    handlers->onTrackScale (index, samplePosition, value);
}

void PluginProcess::onTrackSpeed (int index, int samplePosition, float value)
{
    handlers->onTrackSpeed (index, samplePosition, value);
}

// Callers can take the module numbers from graphModule: for LFO 2 the block starts at 46 + 6 = 52,
// so lfoSampleHold gives 56 and lfoOutput 57.
void PluginProcess::onLfoShape (int index, int samplePosition, float value, int lfo, int copy, int sampleHold)
{
    handlers->onLfoShape (index, samplePosition, value, lfo, copy, sampleHold);
}

// For LFO 1, lfoFreePhase gives 47 and lfoTempoPhase 48, one and two past the block's first
// module, 46.
void PluginProcess::onLfoTempoSync (int index, int samplePosition, float value, int lfo, int tempoPhase, int freePhase)
{
    handlers->onLfoTempoSync (index, samplePosition, value, lfo, tempoPhase, freePhase);
}

// Only the tempo phase module is passed, with no LFO number.
void PluginProcess::onLfoSyncRate (int index, int samplePosition, float value, int tempoPhase)
{
    handlers->onLfoSyncRate (index, samplePosition, value, tempoPhase);
}

// Nothing changes here at once; the rise and fall times only become events on the core's queue.
void PluginProcess::setInputGlide (int module, float ms) { queueInputGlide (getEventQueue(), module, ms); }

// Uses the same event queue as setInputGlide; the module number is a voice chain index from
// graphModule, which no other chain kind uses.
void PluginProcess::setVoiceGlide (int module, float ms) { queueVoiceGlide (getEventQueue(), module, ms); }
