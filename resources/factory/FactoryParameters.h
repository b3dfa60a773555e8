#pragma once

#include <string>
#include <vector>

/**
    What the factory content generator knows of the 167 parameters: ids, display curves and ranges,
    units, defaults and choice texts, enough to turn a readable value such as "250 ms", "LP" or
    "+Fifth" into the normalised value a preset stores.

    The generator runs while the resource packages are built, and the processor's own parameter
    table lives in libraries that link those packages, so the generator cannot link that table
    without a build cycle. This copy is plain data with no dependencies instead; the factory content
    tests compare it field by field with the processor's table and texts, so the two cannot drift
    apart unnoticed.
*/
namespace factory
{
enum class Curve
{
    linear,
    squared,
    cubed,
    choice
};

/** How a value of the parameter is written in the readable source. */
enum class ValueForm
{
    number,   ///< a number followed by the display units ("250 ms", "-6 dB")
    choice,   ///< one of the choice texts ("LP", "Sine", "1/8")
    pan,      ///< "C", "L 40" or "R 40" (the "%" is optional)
    interval, ///< a scale interval name ("Unison", "+Fifth", "-Octave")
    dryVolume ///< a number of decibels, or "Off"
};

struct Parameter
{
    int index;
    std::string id;
    Curve dspCurve;
    float dspMin;
    float dspMax;
    Curve displayCurve;
    float displayMin;
    float displayMax;
    std::string units;
    /** Normalised. */
    float defaultValue;
    ValueForm form;
    /** The texts of choices 0, 1, ... for the choice form. */
    std::vector<std::string> choices;
};

/** All 167 parameters in index order. */
const std::vector<Parameter>& getParameters();

/** The parameter with the id, or nullptr. */
const Parameter* findParameter (const std::string& id);

/**
    The normalised value that a readable value stands for, rounded to single precision, as the
    parameter model stores it. Throws std::runtime_error naming the problem when the text is not a
    value of the parameter (wrong units, out of range, unknown choice).
*/
float parseValue (const Parameter& parameter, const std::string& text);

/** One attribute of a partset kind and the parameter it stands for. */
struct PartsetElement
{
    std::string attributeName;
    int parameterIndex;
};

struct PartsetKind
{
    std::string name;
    /** In the order a partset writes them; voice partsets are described with voice 1's indices. */
    std::vector<PartsetElement> elements;
};

/** "Grain", "Tracking" and "Voice". */
const std::vector<PartsetKind>& getPartsetKinds();

/** The kind with the name, or nullptr. */
const PartsetKind* findPartsetKind (const std::string& name);

/** The default categories a factory program may be tagged with. */
const std::vector<std::string>& getCategories();
} // namespace factory
