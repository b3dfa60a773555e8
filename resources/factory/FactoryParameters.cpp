/*
 * Builds the generator's copy of the parameter table and turns readable source values into
 * normalised ones. buildParameters assembles the entries once, in index order, from the choice,
 * number, volume and percent helpers. getParameters hands out that static table, which
 * findParameter and the partset kinds search. parseValue trims the text and chooses its reading by
 * the entry's ValueForm: a choice text, an interval name, a pan side or a number with units. Every
 * form except choice ends in displayToNormalised, which inverts the display curve.
 */
#include "resources/factory/FactoryParameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace factory
{
namespace
{
constexpr float zeroDecibels = 0.79545456f; // 0 dB on the -70 to +18 dB range

using Choices = std::vector<std::string>;

const Choices onOff { "Off", "On" };
const Choices modSources { "None", "LFO 1", "LFO 2", "LFO 3", "LFO 4" };
const Choices filterTypes { "Off", "LP", "BP", "HP" };
const Choices shiftModes { "No Echo Shift", "Echo Shift", "Diatonic" };
const Choices lfoShapes { "Sine", "Saw", "Square", "Triangle", "Random" };
// Choice 0 is the longest note value.
const Choices lfoSyncRates { "2/1",   "1/1",  "1/2.", "1/2",   "1/4.",  "1/2t", "1/4",   "1/8.",  "1/4t", "1/8",
                             "1/16.", "1/8t", "1/16", "1/32.", "1/16t", "1/32", "1/64.", "1/32t", "1/64" };

// Interval names by scale step from an octave down (0) through unison (7) to an octave up (14).
const Choices intervals { "-Octave", "-Seventh", "-Sixth",  "-Fifth", "-Fourth", "-Third",   "-Second", "Unison",
                          "+Second", "+Third",   "+Fourth", "+Fifth", "+Sixth",  "+Seventh", "+Octave" };

// A choice spans 0 to count - 1 on both the DSP and display sides and has no units; FilterType's
// four texts give 0 to 3. The index 0 here is a placeholder that buildParameters overwrites.
Parameter choice (const std::string& id, const Choices& texts, float defaultValue = 0.0f)
{
    const auto max = static_cast<float> (texts.size() - 1);
    return { 0, id, Curve::choice, 0.0f, max, Curve::choice, 0.0f, max, "", defaultValue, ValueForm::choice, texts };
}

// The DSP and display sides share one curve; only their ranges differ.
Parameter number (const std::string& id, Curve curve, float dspMin, float dspMax, float displayMin, float displayMax,
                  const std::string& units, float defaultValue)
{
    return { 0, id, curve, dspMin, dspMax, curve, displayMin, displayMax, units, defaultValue, ValueForm::number, {} };
}

// Linear -70 to +18 dB on both sides.
Parameter volume (const std::string& id, float defaultValue)
{
    return number (id, Curve::linear, -70.0f, 18.0f, -70.0f, 18.0f, "dB", defaultValue);
}

// The display is always 0 to 100 %, whatever DSP range the caller gives.
Parameter percent (const std::string& id, float dspMin, float dspMax, float defaultValue)
{
    return number (id, Curve::linear, dspMin, dspMax, 0.0f, 100.0f, "%", defaultValue);
}

// The 26 parameters of a voice by their offset 1 to 26 within the voice's block.
std::vector<Parameter> voiceParameters (int voice)
{
    // Ids carry the 1-based voice number, so voice 0 gets "Pan1", "DelayTime1" and so on.
    const auto n = std::to_string (voice + 1);
    // Pan is shown as 0 to 200 with 100 as centre, which is the scale the pan form is parsed into.
    // The interval spans -700 to 700 display units, 100 per scale step.
    auto pan = number ("Pan" + n, Curve::linear, 0.0f, 1.0f, 0.0f, 200.0f, "", 0.5f);
    pan.form = ValueForm::pan;
    auto interval = number ("DiatonicTune" + n, Curve::linear, 50.0f, 1450.0f, -700.0f, 700.0f, "", 0.5f);
    interval.form = ValueForm::interval;
    // Modulation depths show -100 to 100 and default to the middle. TuneMod is written out below
    // because it shows semitones instead.
    auto depth = [&n] (const std::string& base, float dspMin, float dspMax, const std::string& units) {
        return number (base + n, Curve::linear, dspMin, dspMax, -100.0f, 100.0f, units, 0.5f);
    };
    auto source = [&n] (const std::string& base) { return choice (base + n, modSources); };

    // The order of this list fixes the indices: voice v's On is index 1 + 26v, so On1 is 1,
    // WetVolume1 is 12 and On2 is 27. Only the first voice is on by default.
    return {
        choice ("On" + n, onOff, voice == 0 ? 1.0f : 0.0f),
        number ("DelayTime" + n, Curve::squared, 0.0f, 2000.0f, 0.0f, 2000.0f, "ms", 0.0f),
        number ("SyncTime" + n, Curve::linear, 0.0f, 2.0f, 0.0f, 8.0f, "beats", 0.0f),
        number ("Feedback" + n, Curve::linear, 0.0f, 0.99f, 0.0f, 100.0f, "%", 0.0f),
        choice ("ShiftMode" + n, shiftModes),
        number ("Tune" + n, Curve::linear, -1200.0f, 1200.0f, -12.0f, 12.0f, "st", 0.5f),
        interval,
        choice ("FilterType" + n, filterTypes),
        number ("FltrCutoff" + n, Curve::linear, -0.6f, 1.0f, 0.0f, 100.0f, "%", 0.0f),
        number ("FltrRes" + n, Curve::linear, 0.0f, 0.98f, 0.0f, 100.0f, "%", 0.0f),
        pan,
        volume ("WetVolume" + n, zeroDecibels),
        source ("TimeModSrc"),
        depth ("TimeMod", -100.0f, 100.0f, "ms"),
        source ("FeedbackModSrc"),
        depth ("FeedbackMod", -1.0f, 1.0f, "%"),
        source ("TuneModSrc"),
        number ("TuneMod" + n, Curve::linear, -1200.0f, 1200.0f, -12.0f, 12.0f, "st", 0.5f),
        source ("CutoffModSrc"),
        depth ("CutoffMod", -1.6f, 1.6f, "%"),
        source ("ResModSrc"),
        depth ("ResMod", -0.98f, 0.98f, "%"),
        source ("PanModSrc"),
        depth ("PanMod", -1.0f, 1.0f, "%"),
        source ("VolModSrc"),
        depth ("VolumeMod", -1.0f, 1.0f, "%"),
    };
}

std::vector<Parameter> buildParameters()
{
    std::vector<Parameter> table;
    // Index 0, placed before the five voice blocks.
    table.push_back (choice ("VisibleVoice", { "1", "2", "3", "4", "5" }));

    for (int voice = 0; voice < 5; ++voice)
        for (auto& parameter : voiceParameters (voice))
            table.push_back (std::move (parameter));

    table.push_back (choice ("GridVertical", { "Feedback", "Tune", "Res", "Volume" }, 0.33333334f));
    table.push_back (choice ("GridHorizontal", { "Time", "Cutoff", "Pan" }));
    table.push_back (choice ("GridVertLock", onOff));
    table.push_back (choice ("GridHorizLock", onOff));
    table.push_back (choice ("TempoSync", onOff, 1.0f));
    table.push_back (
        choice ("TimeSnap", { "Off", "1/64", "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8" }, 0.71428573f));
    table.push_back (choice ("BottomPanel", { "XY Pad", "Tracking" }));
    table.push_back (choice ("LFO", { "1", "2", "3", "4" }));

    for (int lfo = 1; lfo <= 4; ++lfo)
    {
        const auto name = "LFO" + std::to_string (lfo);
        table.push_back (choice (name + "Shape", lfoShapes));
        table.push_back (choice (name + "TempoSync", onOff));
        table.push_back (choice (name + "SyncRate", lfoSyncRates, 0.5f));
        table.push_back (number (name + "Rate", Curve::cubed, 0.01f, 40.0f, 0.01f, 40.0f, "Hz", 0.29144812f));
    }

    table.push_back (number ("GrainSize", Curve::linear, 10.0f, 100.0f, 10.0f, 100.0f, "ms", 0.67499977f));
    table.push_back (number ("GrainRange", Curve::linear, 1.0f, 100.0f, 1.0f, 100.0f, "ms", 0.0975f));
    table.push_back (percent ("GrainShape", 20.0f, 45.0f, 0.87999994f));
    auto dry = volume ("DryVolume", 0.0f);
    dry.form = ValueForm::dryVolume;
    table.push_back (dry);
    table.push_back (choice ("TrackChannel", { "Left", "Mix", "Right" }));
    table.push_back (percent ("TrackHP", -1.0f, 1.0f, 0.29999989f));
    table.push_back (percent ("TrackLP", -1.0f, 1.0f, 0.70000017f));
    table.push_back (percent ("TrackSpeed", 0.0f, 1.0f, 0.4f));
    table.push_back (choice ("TrackKey", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
    table.push_back (choice ("TrackScale",
                             { "Major", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Aeolian", "Locrian",
                               "Harmonic Minor", "Melodic Minor", "Enigmatic" }));
    table.push_back (volume ("InputVolume", zeroDecibels));
    table.push_back (volume ("OutputVolume", zeroDecibels));

    // Each index equals the entry's position. The tally is 1 + 5 × 26 + 8 + 4 × 4 + 12 = 167, so
    // indices run from 0 to 166.
    for (size_t i = 0; i < table.size(); ++i)
        table[i].index = static_cast<int> (i);
    return table;
}

// The unsigned char cast keeps tolower defined for bytes above 127.
std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return text;
}

// Strips spaces and tabs only; a text made of nothing else becomes empty.
std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t") - first + 1);
}

std::string describe (const Parameter& parameter, const std::string& text)
{
    return "\"" + text + "\" is not a value of " + parameter.id;
}

/** The leading number of text ("250", "-6.5", "1/3" as a fraction); the rest goes to rest. */
double readNumber (const Parameter& parameter, const std::string& text, std::string& rest)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod stops at the first character that cannot continue the number: for "250 ms" it stops
    // after 250. A value that is not finite, such as "inf", is refused.
    auto value = std::strtod (start, &end);
    if (end == start || ! std::isfinite (value))
        throw std::runtime_error (describe (parameter, text) + ": a number is missing");

    // A "/" right after the number starts a denominator: "1/4" reads 0.25, while "1/0" or "3/"
    // throws.
    if (*end == '/')
    {
        const char* denominatorStart = end + 1;
        const auto denominator = std::strtod (denominatorStart, &end);
        if (end == denominatorStart || denominator <= 0.0)
            throw std::runtime_error (describe (parameter, text) + ": a fraction needs a positive denominator");
        value /= denominator;
    }

    // The trimmed rest becomes the units: both "250 ms" and "250ms" give "ms".
    rest = trim (end);
    return value;
}

// Case-insensitive match returning the first matching index, or -1 when none matches.
int findChoice (const std::vector<std::string>& texts, const std::string& text)
{
    const auto wanted = lowerCase (text);
    for (size_t i = 0; i < texts.size(); ++i)
        if (lowerCase (texts[i]) == wanted)
            return static_cast<int> (i);
    return -1;
}

float displayToNormalised (const Parameter& parameter, double display, const std::string& text)
{
    const auto min = static_cast<double> (parameter.displayMin);
    const auto max = static_cast<double> (parameter.displayMax);
    // A small tolerance lets the ends of the range be written as the rounded numbers shown.
    const auto tolerance = 1e-9 * (max - min);
    // For DelayTime, with a 0 to 2000 ms range, the tolerance is 2e-6 ms.
    if (display < min - tolerance || display > max + tolerance)
        throw std::runtime_error (describe (parameter, text) + ": outside " + std::to_string (parameter.displayMin) +
                                  " to " + std::to_string (parameter.displayMax));

    // Takes the position within the display range, then applies the inverse of the display curve.
    // For DelayTime's squared curve, 500 ms is 0.25 of the range and is stored as sqrt(0.25) =
    // 0.5. For a cubed LFO rate, 5 Hz is (5 - 0.01) / 39.99 ≈ 0.1248 of the range, and its cube
    // root is about 0.4998.
    const auto unit = std::clamp ((display - min) / (max - min), 0.0, 1.0);
    switch (parameter.displayCurve)
    {
        case Curve::linear:
            return static_cast<float> (unit);
        case Curve::squared:
            return static_cast<float> (std::sqrt (unit));
        case Curve::cubed:
            return static_cast<float> (std::cbrt (unit));
        // A choice curve has no numeric reading, so a parameter with one that reaches here throws.
        case Curve::choice:
            break;
    }
    throw std::runtime_error (describe (parameter, text));
}
} // namespace

const std::vector<Parameter>& getParameters()
{
    // Built on first use; the static local is initialised only once, even when several threads
    // call at the same time.
    static const auto table = buildParameters();
    return table;
}

// Linear search by exact, case-sensitive id. The returned pointer points into the static table and
// stays valid.
const Parameter* findParameter (const std::string& id)
{
    for (const auto& parameter : getParameters())
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

float parseValue (const Parameter& parameter, const std::string& rawText)
{
    // Surrounding spaces and tabs are ignored; an empty or blank value throws.
    const auto text = trim (rawText);
    if (text.empty())
        throw std::runtime_error ("No value given for " + parameter.id);

    switch (parameter.form)
    {
        case ValueForm::choice:
        {
            // Example: FilterType "bp" matches choice 2 of 4 and stores 2 / 3.
            const auto k = findChoice (parameter.choices, text);
            if (k < 0)
                throw std::runtime_error (describe (parameter, text));
            // The same single-precision k / max as the parameter model's choice values.
            return static_cast<float> (k) / static_cast<float> (parameter.choices.size() - 1);
        }

        case ValueForm::interval:
        {
            // Only a bare interval name is accepted. "+Fifth" is step 11, which gives 400 and is
            // stored as (400 + 700) / 1400 ≈ 0.786; "Unison" stores 0.5.
            const auto step = findChoice (intervals, text);
            if (step < 0)
                throw std::runtime_error (describe (parameter, text) + ": expected an interval such as +Fifth");
            return displayToNormalised (parameter, (step - 7) * 100.0, text);
        }

        case ValueForm::pan:
        {
            // text is non-empty here, so text[0] exists. Only exactly "C" or "c" means centre; any
            // other text starting with C is refused.
            const auto side = static_cast<char> (std::toupper (static_cast<unsigned char> (text[0])));
            if (text == "C" || text == "c")
                return 0.5f;
            if (side != 'L' && side != 'R')
                throw std::runtime_error (describe (parameter, text) + ": expected C, L n or R n");
            std::string rest;
            const auto amount = readNumber (parameter, trim (text.substr (1)), rest);
            // The amount must be 0 to 100, followed by nothing or by "%". "L 40" is display 60 and
            // stores 0.3; "R 40" is display 140 and stores 0.7.
            if (! (rest.empty() || rest == "%") || amount < 0.0 || amount > 100.0)
                throw std::runtime_error (describe (parameter, text));
            return displayToNormalised (parameter, side == 'L' ? 100.0 - amount : 100.0 + amount, text);
        }

        case ValueForm::dryVolume:
            // "Off" in any letter case stores 0, the bottom of the range. Any other text is read
            // as a number of decibels.
            if (lowerCase (text) == "off")
                return 0.0f;
            [[fallthrough]];

        case ValueForm::number:
        {
            std::string units;
            const auto display = readNumber (parameter, text, units);
            // Units are compared case-sensitively after trimming, and "beat" is also accepted for
            // "beats". Example: Tune "+7 st" stores (7 + 12) / 24 ≈ 0.792.
            const bool unitsMatch = units == parameter.units || (parameter.units == "beats" && units == "beat");
            if (! unitsMatch)
                throw std::runtime_error (describe (parameter, text) + ": the units are \"" + parameter.units + "\"");
            return displayToNormalised (parameter, display, text);
        }
    }
    throw std::runtime_error (describe (parameter, text));
}

const std::vector<PartsetKind>& getPartsetKinds()
{
    // indexOf dereferences the lookup, so every id listed below must exist in the table. It runs
    // only while the static list is first built.
    auto indexOf = [] (const std::string& id) { return findParameter (id)->index; };
    static const std::vector<PartsetKind> kinds {
        { "Grain",
          { { "Envelope", indexOf ("GrainShape") },
            { "Range", indexOf ("GrainRange") },
            { "Size", indexOf ("GrainSize") } } },
        { "Tracking",
          { { "Speed", indexOf ("TrackSpeed") },
            { "LP", indexOf ("TrackLP") },
            { "HP", indexOf ("TrackHP") },
            { "Channel", indexOf ("TrackChannel") } } },
        { "Voice",
          { { "Volume", indexOf ("WetVolume1") },
            { "Pan", indexOf ("Pan1") },
            { "Resonance", indexOf ("FltrRes1") },
            { "Cutoff", indexOf ("FltrCutoff1") },
            { "FilterType", indexOf ("FilterType1") },
            { "DiatonicTranspose", indexOf ("DiatonicTune1") },
            { "LinearTranspose", indexOf ("Tune1") },
            { "ShiftMode", indexOf ("ShiftMode1") },
            { "Feedback", indexOf ("Feedback1") },
            { "SyncTime", indexOf ("SyncTime1") },
            { "DelayTime", indexOf ("DelayTime1") },
            { "On", indexOf ("On1") } } },
    };
    return kinds;
}

// Matches the kind name exactly, with case significant.
const PartsetKind* findPartsetKind (const std::string& name)
{
    for (const auto& kind : getPartsetKinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

const std::vector<std::string>& getCategories()
{
    static const std::vector<std::string> categories { "Comb",    "Diatonic", "Echo",    "Filter",
                                                       "Harmony", "Pitch",    "Stutter", "XY" };
    return categories;
}
} // namespace factory
