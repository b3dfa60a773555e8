#include "processor/text/ValueParsing.h"

#include "core/params/ParameterCurves.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"
#include "processor/tables/SyncTimeTable.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// The DSP value (cents + 750) of each interval, from unison (0) to octave (7), upwards and downwards.
const int intervalUp[] = { 750, 850, 950, 1050, 1150, 1250, 1350, 1450 };
const int intervalDown[] = { 750, 650, 550, 450, 350, 250, 150, 50 };

// Letters that pick out each interval from however it was typed, tried in this order: "fourth"
// also holds the letters of "thr", so it is tried first.
struct IntervalKey
{
    const char* letters;
    int interval;
};
const IntervalKey intervalKeys[] = { { "uns", 0 }, { "scn", 1 }, { "frt", 3 }, { "thr", 2 },
                                     { "fft", 4 }, { "sx", 5 },  { "svn", 6 }, { "oct", 7 } };

/** The result clamped to [0, 1]; false for NaN, which no clamp can place. */
bool store (double value, float& normalised)
{
    if (std::isnan (value))
        return false;
    normalised = static_cast<float> (value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
    return true;
}

/**
    Stores the value that shows display, a whole display value. Those texts are made from the
    display value truncated towards zero, so a result a rounding error nearer zero than the whole
    value would show the text of its neighbour: the stored result moves away from zero by the few
    units in the last place that this takes.
*/
bool storeWholeDisplay (int index, int display, float& normalised)
{
    const auto& definition = getParameterDefinition (index);
    const auto min = definition.displayMin;
    const auto max = definition.displayMax;
    const auto wanted = juce::jlimit (min, max, static_cast<float> (display));
    if (! store ((static_cast<double> (wanted) - min) / (max - min), normalised))
        return false;

    for (int i = 0; i < 8 && wanted > 0.0f && normalised < 1.0f && normalisedToLinear (normalised, min, max) < wanted;
         ++i)
        normalised = std::nextafter (normalised, 2.0f);
    for (int i = 0; i < 8 && wanted < 0.0f && normalised > 0.0f && normalisedToLinear (normalised, min, max) > wanted;
         ++i)
        normalised = std::nextafter (normalised, -1.0f);
    return true;
}

bool parseSyncTime (const juce::String& text, int timeSnapChoice, float& normalised)
{
    const double x = text.getDoubleValue();
    if (timeSnapChoice != 0)
        return store (x / (2.0 * ValueParsing::stepsPerWholeNote (timeSnapChoice)), normalised);
    return store (x / 8.0, normalised);
}

bool parseDiatonicTune (int index, const juce::String& typed, float& normalised)
{
    const auto text = typed.trimStart().toLowerCase();
    const bool negative = text.startsWithChar ('-');

    int interval = 0;
    for (const auto& key : intervalKeys)
    {
        if (ValueParsing::containsAllChars (text, key.letters))
        {
            interval = key.interval;
            break;
        }
    }

    const int offset = juce::jlimit (-50, 50, ValueParsing::trailingInteger (text));
    const int dspValue = (negative ? intervalDown : intervalUp)[interval] + offset;
    // DSP 50 to 1450 shows as -700 to 700.
    return storeWholeDisplay (index, dspValue - 750, normalised);
}

bool parsePan (int index, const juce::String& typed, float& normalised)
{
    auto text = typed.toLowerCase();
    // The shown form ends in "%" ("L 50%"); without the sign the distance is its trailing number.
    text = text.trimEnd();
    if (text.endsWithChar ('%'))
        text = text.dropLastCharacters (1).trimEnd();

    // The display runs from 0 (left) through 100 (centre) to 200 (right).
    if (text.startsWith ("c"))
        return storeWholeDisplay (index, 100, normalised);
    const long long distance = ValueParsing::trailingInteger (text);
    const long long display = text.startsWith ("l") ? 100 - distance : 100 + distance;
    return storeWholeDisplay (index, static_cast<int> (juce::jlimit (-1LL, 201LL, display)), normalised);
}

bool parseDryVolume (const juce::String& text, float& normalised)
{
    // Surrounding blanks would otherwise turn "off " into the number 0, that is 0 dB.
    if (text.trim().toLowerCase() == "off")
        return store (0.0, normalised);
    return store ((text.getDoubleValue() + 70.0) / 88.0, normalised);
}
} // namespace

bool ValueParsing::parseText (int index, const juce::String& text, int timeSnapChoice, float& normalised)
{
    if (index == ParameterIndex::dryVolume)
        return parseDryVolume (text, normalised);
    if (! ParameterIndex::isVoiceParameter (index))
        return false;

    switch (ParameterIndex::voiceParameterOf (index))
    {
        case VoiceParameter::syncTime:
            return parseSyncTime (text, timeSnapChoice, normalised);
        case VoiceParameter::diatonicTune:
            return parseDiatonicTune (index, text, normalised);
        case VoiceParameter::pan:
            return parsePan (index, text, normalised);
        default:
            return false;
    }
}

juce::String ValueParsing::shortenText (int index, const juce::String& text)
{
    if (index == ParameterIndex::trackScale)
    {
        if (text == "Harmonic Minor")
            return "Harm Min";
        if (text == "Melodic Minor")
            return "Mldc Minr";
        if (text == "Mixolydian")
            return "Mixolydn";
        return text;
    }
    if (index >= 0 && index < ParameterIndex::count &&
        getParameterDefinition (index).formatter == ParameterFormatter::modSource && text == "None")
        return "-";
    return text;
}

int ValueParsing::trailingInteger (const juce::String& text) noexcept
{
    const auto* const begin = text.toRawUTF8();
    const auto* const end = begin + std::strlen (begin);
    const auto* first = end;
    while (first > begin && first[-1] >= '0' && first[-1] <= '9')
        --first;
    if (first == end)
        return 0;

    const bool negative = first > begin && first[-1] == '-';
    const auto* p = first;
    while (p < end - 1 && *p == '0')
        ++p;

    // More than ten significant digits is beyond any int: saturate rather than overflow.
    long long value = 0;
    if (end - p > 10)
        value = INT_MAX;
    else
        for (; p < end; ++p)
            value = value * 10 + (*p - '0');
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int> (negative ? -value : value);
}

bool ValueParsing::containsAllChars (const juce::String& text, const juce::String& key)
{
    for (auto c : key)
        if (! text.containsChar (c))
            return false;
    return true;
}

int ValueParsing::stepsPerWholeNote (int timeSnapChoice) noexcept
{
    return static_cast<int> (1.0f / SyncTimeTable::get (timeSnapChoice).fraction);
}
