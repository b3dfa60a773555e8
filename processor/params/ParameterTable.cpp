/*
 * Builds a single table with one definition for each of the 167 parameter indices and lets callers
 * look definitions up or push them into a ParameterManager. Each definition is made from a Row
 * holding DSP and display curves, ranges, units, a default given as a normalised position in the
 * range, and optional text mode, class and formatter. One list of 26 voice rows is copied for each
 * of the five voices, with address kinds 0 to 25. The four LFO rows per LFO use kinds 26 to 29.
 * Globals have no address. The table is built in declaration order, and a separate pointer array
 * gives lookup by index.
 */
#include "processor/params/ParameterTable.h"

#include "core/params/ParameterManager.h"
#include "processor/params/ParameterIndex.h"

#include <algorithm>
#include <stdexcept>

namespace
{
constexpr auto linear = ParameterCurve::linear;
constexpr auto squared = ParameterCurve::squared;
constexpr auto cubed = ParameterCurve::cubed;
constexpr auto choice = ParameterCurve::choice;

using F = ParameterFormatter;

// The decibel defaults sit at 0 dB: 70 / 88 of the way from -70 to +18.
constexpr float zeroDecibels = 0.79545456f;

struct Row
{
    const char* baseName;
    // Also the kind stored in the parameter's address; voice rows get theirs from their list
    // position.
    int addressKind; // -1: no address
    ParameterCurve dspCurve;
    float dspMin;
    float dspMax;
    ParameterCurve displayCurve;
    float displayMin;
    float displayMax;
    int decimals;
    const char* units;
    // A normalised position in the range, e.g. Tune's 0.5 is 0 st in -12 to 12.
    float defaultValue;
    // Only when true does declareParameters pass defaultValue on to the manager.
    bool setsDefault;
    // Passed to the manager only when nonzero, as is parameterClass.
    int textMode;
    int parameterClass;
    ParameterFormatter formatter;
};

ParameterDefinition makeDefinition (int index, const char* baseName, int number, const Row& row,
                                    std::optional<ParameterAddress> address)
{
    // Field order must match ParameterDefinition's member order, since this is aggregate
    // initialisation.
    return { index,      baseName,         number,          row.dspCurve,   row.dspMin,
             row.dspMax, row.displayCurve, row.displayMin,  row.displayMax, row.decimals,
             row.units,  row.defaultValue, row.setsDefault, row.textMode,   row.parameterClass,
             address,    row.formatter };
}

ParameterDefinition global (int index, const Row& row)
{
    // Global parameters get number -1 and no address.
    return makeDefinition (index, row.baseName, -1, row, std::nullopt);
}

// DSP and display both run over choices 0 to maxChoice. setsDefault is set only for a nonzero
// default, e.g. TempoSync's 1.0.
Row enumRow (const char* name, int maxChoice, float defaultValue, ParameterFormatter formatter, int parameterClass = 0)
{
    const auto max = static_cast<float> (maxChoice);
    return {
        name,           -1,       choice, 0.0f, max, choice, 0.0f, max, 0, "", defaultValue, defaultValue != 0.0f, 0,
        parameterClass, formatter
    };
}

// Same nonzero rule for setsDefault; text mode, class and formatter are left at 0 or none for
// callers to override.
Row numberRow (const char* name, ParameterCurve dspCurve, float dspMin, float dspMax, ParameterCurve displayCurve,
               float displayMin, float displayMax, int decimals, const char* units, float defaultValue)
{
    return { name,       -1,         dspCurve, dspMin, dspMax,       displayCurve,
             displayMin, displayMax, decimals, units,  defaultValue, defaultValue != 0.0f,
             0,          0,          F::none };
}

// One voice's parameters in the order they are declared, which is the order of their address kinds.
struct VoiceRow
{
    VoiceParameter parameter;
    Row row;
};

std::vector<VoiceRow> voiceRows()
{
    using V = VoiceParameter;
    // Five choices, 0 to 4, defaulting to 0.
    auto modSource = [] (const char* name) { return enumRow (name, 4, 0.0f, F::modSource); };

    auto syncTime = numberRow ("SyncTime", linear, 0.0f, 2.0f, linear, 0.0f, 8.0f, 3, "beats", 0.0f);
    syncTime.textMode = 2;
    syncTime.parameterClass = 1;
    syncTime.formatter = F::syncTime;

    // Default 0.5 lands mid-range: 750 on the DSP side, 0 on the display.
    auto diatonicTune = numberRow ("DiatonicTune", linear, 50.0f, 1450.0f, linear, -700.0f, 700.0f, 0, "", 0.5f);
    diatonicTune.textMode = 1;
    diatonicTune.formatter = F::diatonicTune;

    // Default 0.5 shows as 100 on the 0 to 200 display.
    auto pan = numberRow ("Pan", linear, 0.0f, 1.0f, linear, 0.0f, 200.0f, 0, "", 0.5f);
    pan.textMode = 1;
    pan.formatter = F::pan;

    // Inserting or moving a row here changes the address kind of every row after it, because kinds
    // come from list position, not from VoiceParameter.
    std::vector<VoiceRow> rows {
        { V::on, enumRow ("On", 1, 0.0f, F::onOff) },
        { V::tune, numberRow ("Tune", linear, -1200.0f, 1200.0f, linear, -12.0f, 12.0f, 2, "st", 0.5f) },
        { V::diatonicTune, diatonicTune },
        { V::feedback, numberRow ("Feedback", linear, 0.0f, 0.99f, linear, 0.0f, 100.0f, 2, "%", 0.0f) },
        { V::pan, pan },
        { V::delayTime, numberRow ("DelayTime", squared, 0.0f, 2000.0f, squared, 0.0f, 2000.0f, 2, "ms", 0.0f) },
        { V::syncTime, syncTime },
        { V::wetVolume, numberRow ("WetVolume", linear, -70.0f, 18.0f, linear, -70.0f, 18.0f, 2, "dB", zeroDecibels) },
        { V::shiftMode, enumRow ("ShiftMode", 2, 0.0f, F::shiftMode) },
        { V::fltrCutoff, numberRow ("FltrCutoff", linear, -0.6f, 1.0f, linear, 0.0f, 100.0f, 2, "%", 0.0f) },
        { V::fltrRes, numberRow ("FltrRes", linear, 0.0f, 0.98f, linear, 0.0f, 100.0f, 2, "%", 0.0f) },
        { V::tuneMod, numberRow ("TuneMod", linear, -1200.0f, 1200.0f, linear, -12.0f, 12.0f, 2, "st", 0.5f) },
        { V::feedbackMod, numberRow ("FeedbackMod", linear, -1.0f, 1.0f, linear, -100.0f, 100.0f, 2, "%", 0.5f) },
        { V::timeMod, numberRow ("TimeMod", linear, -100.0f, 100.0f, linear, -100.0f, 100.0f, 2, "ms", 0.5f) },
        { V::cutoffMod, numberRow ("CutoffMod", linear, -1.6f, 1.6f, linear, -100.0f, 100.0f, 2, "%", 0.5f) },
        { V::resMod, numberRow ("ResMod", linear, -0.98f, 0.98f, linear, -100.0f, 100.0f, 2, "%", 0.5f) },
        { V::panMod, numberRow ("PanMod", linear, -1.0f, 1.0f, linear, -100.0f, 100.0f, 2, "%", 0.5f) },
        { V::volumeMod, numberRow ("VolumeMod", linear, -1.0f, 1.0f, linear, -100.0f, 100.0f, 2, "%", 0.5f) },
        { V::filterType, enumRow ("FilterType", 3, 0.0f, F::filterType) },
        { V::tuneModSrc, modSource ("TuneModSrc") },
        { V::feedbackModSrc, modSource ("FeedbackModSrc") },
        { V::timeModSrc, modSource ("TimeModSrc") },
        { V::cutoffModSrc, modSource ("CutoffModSrc") },
        { V::resModSrc, modSource ("ResModSrc") },
        { V::panModSrc, modSource ("PanModSrc") },
        { V::volModSrc, modSource ("VolModSrc") },
    };
    // Kinds run 0 to 25 for the 26 rows; the LFO kinds start at 26 to follow on.
    for (size_t kind = 0; kind < rows.size(); ++kind)
        rows[kind].row.addressKind = static_cast<int> (kind);
    return rows;
}

// Definitions are pushed in declaration order, not index order; indexOrder and getFormatterIndices
// make up for that.
std::vector<ParameterDefinition> buildDefinitions()
{
    using I = ParameterIndex;
    std::vector<ParameterDefinition> table;
    table.reserve (I::count);

    auto volume = [] (const char* name, float defaultValue) {
        return numberRow (name, linear, -70.0f, 18.0f, linear, -70.0f, 18.0f, 2, "dB", defaultValue);
    };
    auto percent = [] (const char* name, float dspMin, float dspMax, float defaultValue) {
        return numberRow (name, linear, dspMin, dspMax, linear, 0.0f, 100.0f, 0, "%", defaultValue);
    };

    auto dryVolume = volume ("DryVolume", 0.0f);
    // A default of 0 (-70 dB) would leave setsDefault false from numberRow, so it is forced on
    // here.
    dryVolume.setsDefault = true; // stored explicitly, so the dry path is off by default
    dryVolume.formatter = F::dryVolume;

    table.push_back (global (I::inputVolume, volume ("InputVolume", zeroDecibels)));
    table.push_back (global (I::outputVolume, volume ("OutputVolume", zeroDecibels)));
    table.push_back (global (I::tempoSync, enumRow ("TempoSync", 1, 1.0f, F::onOff)));
    // 0.71428573 is 5/7, so choice 5 of 0 to 7.
    table.push_back (global (I::timeSnap, enumRow ("TimeSnap", 7, 0.71428573f, F::timeSnap, 1)));
    // 1/3 of 0 to 3, so choice 1.
    table.push_back (global (I::gridVertical, enumRow ("GridVertical", 3, 0.33333334f, F::gridVertical)));
    table.push_back (global (I::gridHorizontal, enumRow ("GridHorizontal", 2, 0.0f, F::gridHorizontal)));
    table.push_back (global (I::gridVertLock, enumRow ("GridVertLock", 1, 0.0f, F::onOff)));
    table.push_back (global (I::gridHorizLock, enumRow ("GridHorizLock", 1, 0.0f, F::onOff)));
    table.push_back (global (I::trackChannel, enumRow ("TrackChannel", 2, 0.0f, F::trackChannel)));
    table.push_back (global (I::trackKey, enumRow ("TrackKey", 11, 0.0f, F::trackKey)));
    table.push_back (global (I::trackScale, enumRow ("TrackScale", 9, 0.0f, F::trackScale)));
    // 0.3 of the way from -1 to 1: -0.4 on the DSP side, 30 % on display; TrackLP's 0.7 gives 0.4
    // and 70 %.
    table.push_back (global (I::trackHP, percent ("TrackHP", -1.0f, 1.0f, 0.29999989f)));
    table.push_back (global (I::trackLP, percent ("TrackLP", -1.0f, 1.0f, 0.70000017f)));
    table.push_back (global (I::trackSpeed, percent ("TrackSpeed", 0.0f, 1.0f, 0.4f)));
    table.push_back (global (I::dryVolume, dryVolume));
    table.push_back (global (I::visibleVoice, enumRow ("VisibleVoice", 4, 0.0f, F::visibleVoice)));

    const auto rows = voiceRows();
    for (int v = 0; v < I::numVoices; ++v)
    {
        for (const auto& voiceRow : rows)
        {
            // A copy, so the On override below does not carry into the next voice's rows.
            auto row = voiceRow.row;
            if (voiceRow.parameter == VoiceParameter::on)
            {
                // Only voice 1 sounds by default; the others store their 0 explicitly.
                row.defaultValue = v == 0 ? 1.0f : 0.0f;
                // Forced on so voices 2 to 5 store their default of 0 too.
                row.setsDefault = true;
            }
            // Index is 26 * v plus the parameter's offset, e.g. voice 2's Pan is 26 + 11 = 37; the
            // number v + 1 goes to setName.
            table.push_back (makeDefinition (I::voice (v, voiceRow.parameter), row.baseName, v + 1, row,
                                             ParameterAddress { v, row.addressKind }));
        }
    }

    table.push_back (global (I::bottomPanel, enumRow ("BottomPanel", 1, 0.0f, F::bottomPanel)));
    table.push_back (global (I::visibleLfo, enumRow ("LFO", 3, 0.0f, F::visibleLfo)));

    // The LFO names carry their number inside ("LFO2Rate"), so they are spelt out whole and
    // declared without a number. The strings must outlive the table, hence the static storage.
    static const char* const lfoNames[ParameterIndex::numLfos][ParameterIndex::perLfo] = {
        { "LFO1Shape", "LFO1TempoSync", "LFO1SyncRate", "LFO1Rate" },
        { "LFO2Shape", "LFO2TempoSync", "LFO2SyncRate", "LFO2Rate" },
        { "LFO3Shape", "LFO3TempoSync", "LFO3SyncRate", "LFO3Rate" },
        { "LFO4Shape", "LFO4TempoSync", "LFO4SyncRate", "LFO4Rate" },
    };
    for (int n = 0; n < I::numLfos; ++n)
    {
        const auto* names = lfoNames[n];
        const Row lfoRows[] = {
            enumRow (names[0], 4, 0.0f, F::lfoShape),
            enumRow (names[1], 1, 0.0f, F::onOff),
            enumRow (names[2], 18, 0.5f, F::lfoSyncRate),
            numberRow (names[3], cubed, 0.01f, 40.0f, cubed, 0.01f, 40.0f, 2, "Hz", 0.29144812f),
        };
        for (int j = 0; j < I::perLfo; ++j)
        {
            // 139 + 4n + j, e.g. LFO 2's Rate (n 1, j 3) is 146.
            const auto index = I::lfo (n, static_cast<LfoParameter> (j));
            table.push_back (
                makeDefinition (index, lfoRows[j].baseName, -1, lfoRows[j], ParameterAddress { n, 26 + j }));
        }
    }

    table.push_back (global (
        I::grainSize, numberRow ("GrainSize", linear, 10.0f, 100.0f, linear, 10.0f, 100.0f, 0, "ms", 0.67499977f)));
    table.push_back (
        global (I::grainRange, numberRow ("GrainRange", linear, 1.0f, 100.0f, linear, 1.0f, 100.0f, 0, "ms", 0.0975f)));
    table.push_back (global (
        I::grainShape, numberRow ("GrainShape", linear, 20.0f, 45.0f, linear, 0.0f, 100.0f, 0, "%", 0.87999994f)));
    return table;
}

// Holds pointers into table, so table must not change afterwards; getParameterDefinitions' static
// const table never does. Each definition's index must lie in 0 to 166, and a repeated index would
// keep the last one.
std::vector<const ParameterDefinition*> indexOrder (const std::vector<ParameterDefinition>& table)
{
    std::vector<const ParameterDefinition*> byIndex (static_cast<size_t> (ParameterIndex::count), nullptr);
    for (const auto& definition : table)
        byIndex[static_cast<size_t> (definition.index)] = &definition;
    return byIndex;
}
} // namespace

bool isChoiceFormatter (ParameterFormatter formatter) noexcept
{
    // False only for none, syncTime and dryVolume.
    return formatter != ParameterFormatter::none && formatter != ParameterFormatter::syncTime &&
        formatter != ParameterFormatter::dryVolume;
}

const std::vector<ParameterDefinition>& getParameterDefinitions()
{
    // Built once on the first call; the language makes that initialisation happen once even with
    // concurrent first calls.
    static const auto table = buildDefinitions();
    return table;
}

const ParameterDefinition& getParameterDefinition (int index)
{
    // Every index from 0 to 166 gets one definition in buildDefinitions, so no entry is left null.
    static const auto byIndex = indexOrder (getParameterDefinitions());
    if (index < 0 || index >= ParameterIndex::count)
        throw std::out_of_range ("No parameter has the index " + std::to_string (index));
    return *byIndex[static_cast<size_t> (index)];
}

std::vector<int> getFormatterIndices (ParameterFormatter formatter)
{
    std::vector<int> indices;
    for (const auto& definition : getParameterDefinitions())
        if (definition.formatter == formatter)
            indices.push_back (definition.index);
    // Sorting gives ascending index order, which the table's declaration order does not.
    std::sort (indices.begin(), indices.end());
    return indices;
}

void declareParameters (ParameterManager& manager)
{
    // The count is set before any per-index call.
    manager.setNumParameters (ParameterIndex::count);
    for (const auto& p : getParameterDefinitions())
    {
        manager.setName (p.index, p.baseName, p.number);
        manager.setDspCurve (p.index, p.dspCurve, p.dspMin, p.dspMax);
        manager.setDisplayCurve (p.index, p.displayCurve, p.displayMin, p.displayMax, p.decimals, p.units);
        // The optional setters are called only when a row departs from the zero or false default,
        // so the manager keeps its own defaults otherwise.
        if (p.textMode != 0)
            manager.setTextMode (p.index, p.textMode);
        if (p.setsDefault)
            manager.setDefaultValue (p.index, p.defaultValue);
        if (p.parameterClass != 0)
            manager.setParameterClass (p.index, p.parameterClass);
        if (p.address)
            manager.addParameterAddress (p.index, *p.address);
    }
}
