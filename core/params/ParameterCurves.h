#pragma once

/** The curves that map a normalised parameter value to real units. The codes are stable. */
enum class ParameterCurve : int
{
    null = 0, ///< maps to 0; a real value cannot be turned back into a normalised one
    linear = 1,
    squared = 2,
    squareRoot = 3,
    cubed = 4,
    cubeRoot = 5,
    choice = 6 ///< "enum": a choice index from 0 to truncate(max)
};

/** The curve's name ("null", "linear", "squared", "squareroot", "cubed", "cuberoot", "enum"), or
    an empty string for any other code. */
const char* getCurveName (ParameterCurve curve) noexcept;

// Curve functions of (value, min, max). All run on any thread, the audio thread included.
float normalisedToLinear (float x, float min, float max) noexcept;
float linearToNormalised (float v, float min, float max) noexcept;
float normalisedToSquared (float x, float min, float max) noexcept;
float squaredToNormalised (float v, float min, float max) noexcept;
float normalisedToSquareRoot (float x, float min, float max) noexcept;
float squareRootToNormalised (float v, float min, float max) noexcept;
float normalisedToCubed (float x, float min, float max) noexcept;
float cubedToNormalised (float v, float min, float max) noexcept;
float normalisedToCubeRoot (float x, float min, float max) noexcept;
float cubeRootToNormalised (float v, float min, float max) noexcept;

/** Choice index of x among maxIndex + 1 choices: min(maxIndex, truncate((maxIndex + 1) * x)). */
int normalisedToIndex (float x, int maxIndex) noexcept;
/** k / maxIndex: the normalised value of choice k among maxIndex + 1 choices. */
float indexToNormalised (int k, int maxIndex) noexcept;
/** True when the choice index of x among maxIndex + 1 choices is above 0. */
bool normalisedToBool (float x, int maxIndex) noexcept;

/** x through the curve into [min, max]; the choice curve gives the index with maxIndex =
    truncate(max); the null curve gives 0. */
float normalisedToReal (ParameterCurve curve, float x, float min, float max) noexcept;
