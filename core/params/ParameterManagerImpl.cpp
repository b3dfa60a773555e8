/*
 * Implements the parameter table as a vector of records with atomic value, set, locked and linked
 * flags, plus link groups and a map from addresses to indices. setValue is the central path. It
 * rejects locked or non-finite input, clamps, skips unchanged values and moves within one choice,
 * and stores the value. notifyChanged then delivers the DSP-curve value to the hooks, marks the
 * document modified and triggers the broadcaster, and a linked parameter passes the value to its
 * group. Text parsing and display conversions end in setValue or return a normalised value for it.
 */
#include "core/params/ParameterManagerImpl.h"

#include "core/params/ParameterHooks.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "core/util/NumberMath.h"
#include "core/util/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// A NaN compares false both ways and passes through unchanged, so callers check finiteness first.
float clampUnit (float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Truncates toward zero, so a maximum of 3.9 gives index 3.
int maxIndexOf (float max) noexcept { return static_cast<int> (max); }

bool isChoice (ParameterCurve c) noexcept { return c == ParameterCurve::choice; }

// Compares bit patterns: unlike ==, it tells +0 from -0 and finds an identical NaN equal, so
// notifyChanged's loop can always end.
bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (float)) == 0; }

/** The leading decimal number of text (white space first skipped, anything after it ignored),
    or 0 when it starts with none. Only plain decimal notation counts: no "inf", "nan" or hex. */
double readLeadingNumber (const juce::String& text)
{
    const auto s = text.trimStart().toStdString();
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        ++pos;
    const auto digitsFrom = [&s] (size_t from) {
        auto to = from;
        while (to < s.size() && s[to] >= '0' && s[to] <= '9')
            ++to;
        return to;
    };
    const auto intEnd = digitsFrom (pos);
    auto end = intEnd;
    bool anyDigit = intEnd > pos;
    if (end < s.size() && s[end] == '.')
    {
        const auto fracEnd = digitsFrom (end + 1);
        anyDigit = anyDigit || fracEnd > end + 1;
        end = fracEnd;
    }
    // A lone sign or point, such as "-" or ".", has no digit and gives 0.
    if (! anyDigit)
        return 0.0;
    // An exponent counts only with a digit: "2e5" reads 200000, while "2e" or "2e+" stops before
    // the e and reads 2.
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E'))
    {
        auto expPos = end + 1;
        if (expPos < s.size() && (s[expPos] == '+' || s[expPos] == '-'))
            ++expPos;
        const auto expEnd = digitsFrom (expPos);
        if (expEnd > expPos)
            end = expEnd;
    }
    // Only the scanned prefix reaches the JUCE parser, so " -12.5dB" gives -12.5 and trailing
    // units are ignored.
    return juce::String (s.substr (0, end)).getDoubleValue();
}
} // namespace

ParameterManagerImpl::ParameterManagerImpl (AsyncBroadcaster& parameterBroadcaster, ParameterHooks& hooksToUse,
                                            ModifiedFlag& modifiedFlag)
    : broadcaster (parameterBroadcaster), hooks (hooksToUse), modified (modifiedFlag)
{}

void ParameterManagerImpl::setNumParameters (int count)
{
    // Every record is default-constructed again, while link groups and addresses are left as they
    // were; a negative count gives an empty table.
    records = std::vector<ParameterRecord> (static_cast<size_t> (std::max (count, 0)));
}

int ParameterManagerImpl::getNumParameters() const { return static_cast<int> (records.size()); }

void ParameterManagerImpl::setName (int index, const juce::String& base, int number)
{
    at (index).name = number < 0 ? base : base + juce::String (number);
}

void ParameterManagerImpl::setAlternateName (int index, const juce::String& name) { at (index).alternateName = name; }

void ParameterManagerImpl::setDspCurve (int index, ParameterCurve curve, float min, float max)
{
    auto& r = at (index);
    r.dspCurve = curve;
    r.dspMin = min;
    r.dspMax = max;
}

void ParameterManagerImpl::setDisplayCurve (int index, ParameterCurve curve, float min, float max, int decimals,
                                            const juce::String& units)
{
    auto& r = at (index);
    r.displayCurve = curve;
    r.displayMin = min;
    r.displayMax = max;
    r.decimals = decimals;
    r.units = units;
}

void ParameterManagerImpl::setTextMode (int index, int mode) { at (index).textMode = mode; }

// Every index counts as existing; keeping indices in range is the caller's duty under the
// interface.
bool ParameterManagerImpl::exists (int) const { return true; }

int ParameterManagerImpl::getParameterClass (int index) const { return at (index).parameterClass; }

void ParameterManagerImpl::setParameterClass (int index, int parameterClass)
{
    at (index).parameterClass = parameterClass;
}

void ParameterManagerImpl::setIgnoredCharacters (int index, const juce::String& characters)
{
    at (index).ignoredCharacters = characters;
}

void ParameterManagerImpl::addGroup (bool syncOnLink, const std::vector<int>& members)
{
    // Groups are numbered by position, so the new group's number is the size before the push. A
    // member already in a group now names this one, though the older group's member list still
    // holds it.
    const auto number = static_cast<int> (groups.size());
    groups.push_back ({ syncOnLink, members });
    for (auto m : members)
        at (m).group = number;
}

juce::String ParameterManagerImpl::getName (int index) const { return at (index).name; }

juce::String ParameterManagerImpl::getAlternateName (int index) const { return at (index).alternateName; }

juce::String ParameterManagerImpl::getValueText (int index) const
{
    const auto& r = at (index);
    const auto x = r.value.load();
    // A choice display curve always gives the choice text, whatever the text mode.
    if (isChoice (r.displayCurve))
        return hooks.getChoiceText (index, normalisedToIndex (x, maxIndexOf (r.displayMax)));

    // Example: a linear display curve from 0 to 100 at x = 0.25 gives d = 25, which the selected
    // mode then turns into text.
    const auto d = normalisedToReal (r.displayCurve, x, r.displayMin, r.displayMax);
    switch (r.textMode)
    {
        case numberWithUnits:
            return formatNumber (d, r.decimals) + r.units;
        case choiceOfValue:
            // The display value is truncated toward zero, so 2.9 selects choice 2.
            return hooks.getChoiceText (index, static_cast<int> (d));
        case productText:
            return hooks.getValueText (index, d);
        default:
            // An unknown mode code gives an empty text.
            return {};
    }
}

int ParameterManagerImpl::getNumSteps (int index) const
{
    const auto& r = at (index);
    if (! isChoice (r.displayCurve))
        return INT_MAX;
    // Example: a display range from 1 to 4 gives 4 steps; the fractional part of the span is
    // dropped.
    return static_cast<int> (r.displayMax - r.displayMin) + 1;
}

float ParameterManagerImpl::getValue (int index) const { return at (index).value.load(); }

float ParameterManagerImpl::getDefaultValue (int index) const { return at (index).defaultValue; }

int ParameterManagerImpl::findParameter (ParameterAddress address) const
{
    const auto it = addresses.find (address);
    return it == addresses.end() ? -1 : it->second;
}

ParameterAddress ParameterManagerImpl::getParameterAddress (int index) const
{
    // A linear scan in address order, so an index with several addresses gets its smallest one.
    for (const auto& [address, mapped] : addresses)
        if (mapped == index)
            return address;
    return {};
}

float ParameterManagerImpl::getDisplayMinimum (int index) const { return at (index).displayMin; }

float ParameterManagerImpl::getDisplayMaximum (int index) const { return at (index).displayMax; }

float ParameterManagerImpl::getDisplayDefault (int index) const
{
    const auto& r = at (index);
    // The default is stored normalised and converted on each call, so a later change of the
    // display curve changes this result.
    return normalisedToReal (r.displayCurve, r.defaultValue, r.displayMin, r.displayMax);
}

juce::String ParameterManagerImpl::getUnits (int index) const { return at (index).units; }

juce::String ParameterManagerImpl::getCurveName (int index) const { return ::getCurveName (at (index).displayCurve); }

float ParameterManagerImpl::getDisplayValue (int index) const
{
    const auto& r = at (index);
    return normalisedToReal (r.displayCurve, r.value.load(), r.displayMin, r.displayMax);
}

void ParameterManagerImpl::setDisplayValue (int samplePosition, int index, float realValue)
{
    if (! std::isfinite (realValue))
        return;

    const auto& r = at (index);
    // The clamp pins a real value beyond either end of the display range to that end before the
    // curve is inverted.
    const auto y = clampUnit (static_cast<float> (normalise (realValue, r.displayMin, r.displayMax)));
    // Powers are taken as the curve functions take them, so that a typed number and the same display
    // value set directly give the same normalised value.
    float x = y;
    switch (r.displayCurve)
    {
        case ParameterCurve::squared:
            // Example: y = 0.25 stores x = 0.5, which normalisedToSquared maps back to a quarter
            // of the span.
            x = std::sqrt (y);
            break;
        case ParameterCurve::squareRoot:
            x = squareRootToNormalised (y, 0.0f, 1.0f);
            break;
        case ParameterCurve::cubed:
            x = cubedToNormalised (y, 0.0f, 1.0f);
            break;
        case ParameterCurve::cubeRoot:
            x = cubeRootToNormalised (y, 0.0f, 1.0f);
            break;
        // Linear, choice and null store y unchanged.
        case ParameterCurve::null:
        case ParameterCurve::linear:
        case ParameterCurve::choice:
            break;
    }
    setValue (samplePosition, index, x);
}

void ParameterManagerImpl::setDefaultValue (int index, float normalised) { at (index).defaultValue = normalised; }

void ParameterManagerImpl::setDefaultChoice (int index, int choice)
{
    auto& r = at (index);
    // Example: dspMax 3 and choice 2 give 0.6667, matching indexToNormalised; the DSP maximum is
    // used here, not the display one.
    r.defaultValue = static_cast<float> (choice) / r.dspMax;
}

bool ParameterManagerImpl::isAtDefault (int index) const
{
    const auto& r = at (index);
    return approximatelyEqual (r.value.load(), r.defaultValue);
}

float ParameterManagerImpl::getCurrentValueIfUnreadable (int index, float candidate) const noexcept
{
    // A text such as "1e999" maps to infinity; it must not pass for the maximum.
    if (! std::isfinite (candidate))
        return at (index).value.load();
    return clampUnit (candidate);
}

float ParameterManagerImpl::getValueForText (int index, const juce::String& text)
{
    const auto& r = at (index);
    // The number is read for every curve; the choice curve ignores it and matches the text itself.
    auto real = static_cast<float> (readLeadingNumber (text));
    // Into the range first, as setDisplayValue does: outside it the roots have no value and the
    // squares lose the sign. An infinite number stays infinite, so that it keeps the current value.
    if (std::isfinite (real))
        real = std::clamp (real, std::min (r.displayMin, r.displayMax), std::max (r.displayMin, r.displayMax));
    // Starting from the current value means the null curve and an unmatched choice return what is
    // stored now.
    float result = r.value.load();
    switch (r.displayCurve)
    {
        case ParameterCurve::linear:
            result = linearToNormalised (real, r.displayMin, r.displayMax);
            break;
        case ParameterCurve::squared:
            result = squaredToNormalised (real, r.displayMin, r.displayMax);
            break;
        case ParameterCurve::squareRoot:
            result = squareRootToNormalised (real, r.displayMin, r.displayMax);
            break;
        case ParameterCurve::cubed:
            result = cubedToNormalised (real, r.displayMin, r.displayMax);
            break;
        case ParameterCurve::cubeRoot:
            result = cubeRootToNormalised (real, r.displayMin, r.displayMax);
            break;
        case ParameterCurve::choice:
        {
            // -1 marks no match and cannot be confused with a choice value, which lies in [0, 1].
            const auto choice = parseChoiceText (index, text);
            if (choice != -1.0f)
                result = choice;
            break;
        }
        case ParameterCurve::null:
            break;
    }
    // Infinity or NaN, whether from an infinite number or from a display range of zero width,
    // falls back to the stored value; finite results are clamped.
    return getCurrentValueIfUnreadable (index, result);
}

// Example: with "%" ignored, " +12 %" becomes "12": the text is lower-cased, leading white space
// is trimmed, and spaces, plus signs and ignored characters are dropped anywhere.
juce::String ParameterManagerImpl::normaliseChoiceText (int index, const juce::String& text) const
{
    const auto& ignored = at (index).ignoredCharacters;
    juce::String result;
    for (auto c : text.toLowerCase().trimStart())
        if (c != ' ' && c != '+' && ! ignored.containsChar (c))
            result += c;
    return result;
}

// Two passes: an exact match of normalised texts wins, otherwise the first choice that starts with
// the typed text. Example: with choices "Sine", "Saw" and "Square", "sq" finds k = 2 of 3 and
// gives 1.0, while "s" stops at "Sine".
float ParameterManagerImpl::parseChoiceText (int index, const juce::String& text)
{
    const auto wanted = normaliseChoiceText (index, text);
    const auto n = getNumSteps (index);
    if (n <= 0)
        return -1.0f;

    // Choices are spread evenly, so the first maps to 0 and the last to 1.
    const auto valueOf = [n] (int k) { return static_cast<float> (k) / static_cast<float> (n - 1); };
    for (int k = 0; k < n; ++k)
        if (normaliseChoiceText (index, hooks.getChoiceText (index, k)) == wanted)
            return valueOf (k);
    for (int k = 0; k < n; ++k)
        if (normaliseChoiceText (index, hooks.getChoiceText (index, k)).startsWith (wanted))
            return valueOf (k);
    return -1.0f;
}

void ParameterManagerImpl::addParameterAddress (int index, ParameterAddress address)
{
    // One index may have several addresses, but each address keeps one index.
    addresses.emplace (address, index);
}

bool ParameterManagerImpl::checkNames() const { return true; }

void ParameterManagerImpl::linkGroup (int group)
{
    const auto& g = groups[static_cast<size_t> (group)];
    // A group without members is left unchanged and not flagged.
    if (g.members.empty())
        return;

    auto& first = at (g.members.front());
    // The first member is the source. Its value is copied to the others, which are flagged linked
    // only after the copy.
    first.linked.store (true);
    // A locked first member passes nothing on: its value is not one the user chose for the group.
    if (g.syncOnLink && ! first.locked.load())
        propagate (0, g, first.value.load());
    for (size_t k = 1; k < g.members.size(); ++k)
        at (g.members[k]).linked.store (true);
}

void ParameterManagerImpl::unlinkGroup (int group)
{
    // Values stay as they are; only later changes stop following each other.
    for (auto m : groups[static_cast<size_t> (group)].members)
        at (m).linked.store (false);
}

void ParameterManagerImpl::setDspCurveAndUpdate (int index, ParameterCurve curve, float min, float max)
{
    setDspCurve (index, curve, min, max);
    // Redelivers the stored value through the new DSP curve at sample 0, and marks modified and
    // broadcasts like any change.
    notifyChanged (0, index);
}

void ParameterManagerImpl::store (ParameterRecord& r, float x) noexcept
{
    // Sequentially consistent stores: other threads see the value no later than the events and
    // flags that the notification produces.
    r.value.store (x);
}

void ParameterManagerImpl::setValue (int samplePosition, int index, float normalised)
{
    auto& r = at (index);
    // NaN or infinity from a host, a file or a typed text is no value at all: ignoring it keeps it
    // away from the DSP and from choice lookups.
    if (r.locked.load() || ! std::isfinite (normalised))
        return;

    const auto x = clampUnit (normalised);
    // The first store always notifies, even when the value matches what is held, so the hook hears
    // each parameter once before any change is skipped.
    if (! r.set.load())
    {
        r.set.store (true);
        store (r, x);
        notifyChanged (samplePosition, index);
    }
    else
    {
        const auto old = r.value.load();
        if (approximatelyEqual (old, x))
            return;
        // Example: with dspMax 3, old 0.30 and new 0.40 both give index 1 (1.2 and 1.6 truncated).
        // The value is stored, but no event is sent, the modified flag is not touched and nothing
        // propagates.
        if (isChoice (r.dspCurve) &&
            normalisedToIndex (old, maxIndexOf (r.dspMax)) == normalisedToIndex (x, maxIndexOf (r.dspMax)))
        {
            store (r, x);
            return;
        }
        store (r, x);
        notifyChanged (samplePosition, index);
    }

    // Only a first or changed value gets here. propagate notifies members directly instead of
    // calling setValue, so links do not recurse.
    if (r.linked.load())
        propagate (samplePosition, groups[static_cast<size_t> (r.group)], x);
}

void ParameterManagerImpl::propagate (int samplePosition, const LinkGroup& group, float x)
{
    // The source parameter is among the members and is skipped, because it was just set to this
    // same value.
    for (auto m : group.members)
    {
        auto& member = at (m);
        // A locked member keeps its value whatever its group does.
        if (member.locked.load())
            continue;

        const auto old = member.value.load();
        const bool sameChoice = isChoice (member.dspCurve) &&
            normalisedToIndex (old, maxIndexOf (member.dspMax)) == normalisedToIndex (x, maxIndexOf (member.dspMax));
        // An unset member always takes the value and notifies, even when it already holds the same
        // number.
        if (member.set.load() && (approximatelyEqual (old, x) || sameChoice))
            continue;

        member.set.store (true);
        store (member, x);
        notifyChanged (samplePosition, m);
    }
}

void ParameterManagerImpl::notifyChanged (int samplePosition, int index)
{
    const auto& r = at (index);
    // A null DSP curve sends no event but still marks the document modified and broadcasts.
    if (r.dspCurve != ParameterCurve::null)
    {
        // Another thread may store a newer value while this one is delivered, and its delivery may
        // reach the DSP first. Whoever sees the value change under its delivery delivers again, so
        // that the value delivered last is always the one stored.
        for (auto x = r.value.load();;)
        {
            hooks.parameterChanged (samplePosition, index, normalisedToReal (r.dspCurve, x, r.dspMin, r.dspMax));
            const auto now = r.value.load();
            if (sameBits (now, x))
                break;
            x = now;
        }
    }
    // Checking first means setModified runs only when the flag actually changes.
    if (! modified.isModified())
        modified.setModified (true);
    broadcaster.trigger();
}

void ParameterManagerImpl::setLocked (int index, bool locked)
{
    auto& r = at (index);
    // exchange returns the old flag, so repeating the same lock state does nothing. A real change
    // resends the current value at sample 0, and the modified flag follows through notifyChanged.
    if (r.locked.exchange (locked) == locked)
        return;
    notifyChanged (0, index);
}

bool ParameterManagerImpl::isLocked (int index) const { return at (index).locked.load(); }
