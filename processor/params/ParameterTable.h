#pragma once

#include "core/params/ParameterAddress.h"
#include "core/params/ParameterCurves.h"

#include <optional>
#include <vector>

class ParameterManager;

/** The product's text function that a parameter's text comes from, if any. */
enum class ParameterFormatter : int
{
    none = 0,
    // choice formatters
    modSource,
    filterType,
    visibleVoice,
    timeSnap,
    gridVertical,
    gridHorizontal,
    shiftMode,
    onOff,
    bottomPanel,
    lfoSyncRate,
    lfoShape,
    visibleLfo,
    trackChannel,
    trackKey,
    trackScale,
    pan,
    diatonicTune,
    // value formatters
    syncTime,
    dryVolume
};

/** True for the formatters that take a choice, false for those that take a display value. */
bool isChoiceFormatter (ParameterFormatter formatter) noexcept;

/** Everything the parameter model is told about one parameter. */
struct ParameterDefinition
{
    int index;
    /** Base name; the full id appends number when number >= 0. */
    const char* baseName;
    int number;
    ParameterCurve dspCurve;
    float dspMin;
    float dspMax;
    ParameterCurve displayCurve;
    float displayMin;
    float displayMax;
    int decimals;
    const char* units;
    /** Normalised default. */
    float defaultValue;
    /** Whether the default is stored explicitly (every non-zero default, and a few zeros). */
    bool setsDefault;
    /** ParameterManager::TextMode; 0 leaves the model's initial mode. */
    int textMode;
    int parameterClass;
    std::optional<ParameterAddress> address;
    ParameterFormatter formatter;
};

/**
    The table of all 167 parameters, in the order they are declared: the global parameters the
    engine needs first, then the voices, the editor's view parameters, the LFOs and the grain
    parameters. Constant data built once; any thread may read it.
*/
const std::vector<ParameterDefinition>& getParameterDefinitions();

/** The definition of one index; throws std::out_of_range outside 0 to 166. */
const ParameterDefinition& getParameterDefinition (int index);

/** The indices whose text comes from formatter, in ascending order. */
std::vector<int> getFormatterIndices (ParameterFormatter formatter);

/**
    [message thread] Sets the parameter count to 167 and declares every parameter: name, curves,
    text mode, default, class and address. Change handlers and formatters are the processor's to
    register.
*/
void declareParameters (ParameterManager& manager);
