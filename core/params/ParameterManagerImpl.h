/*
 * Declares the concrete parameter model: one record per index in a vector, link groups in a second
 * vector, and an ordered map from host address to index. Every query and setter takes a model
 * index, and the two at accessors turn it into a record without a range check. The three services
 * are held by reference, so the manager cannot be copy-assigned.
 */
#pragma once

#include "core/params/ParameterManager.h"

#include <atomic>
#include <map>
#include <vector>

class AsyncBroadcaster;
class ModifiedFlag;
class ParameterHooks;

/**
    The parameter table. A value change reaches the processor's change hook with the sample
    position of the caller, marks the document modified and raises the parameter broadcaster; linked
    parameters follow. Values, set flags and lock flags are atomics, so setValue may run on the
    message thread, host threads and the audio thread at once.
*/
class ParameterManagerImpl final : public ParameterManager
{
public:
    /** Owns none of the three; they must outlive the manager. */
    ParameterManagerImpl (AsyncBroadcaster& parameterBroadcaster, ParameterHooks& hooks, ModifiedFlag& modifiedFlag);

    void setNumParameters (int count) override;
    int getNumParameters() const override;
    void setName (int index, const juce::String& base, int number) override;
    void setAlternateName (int index, const juce::String& name) override;
    void setDspCurve (int index, ParameterCurve curve, float min, float max) override;
    void setDisplayCurve (int index, ParameterCurve curve, float min, float max, int decimals,
                          const juce::String& units) override;
    void setTextMode (int index, int mode) override;
    bool exists (int index) const override;
    int getParameterClass (int index) const override;
    void setParameterClass (int index, int parameterClass) override;
    void setIgnoredCharacters (int index, const juce::String& characters) override;
    void addGroup (bool syncOnLink, const std::vector<int>& members) override;
    juce::String getName (int index) const override;
    juce::String getAlternateName (int index) const override;
    juce::String getValueText (int index) const override;
    int getNumSteps (int index) const override;
    float getValue (int index) const override;
    float getDefaultValue (int index) const override;
    int findParameter (ParameterAddress address) const override;
    ParameterAddress getParameterAddress (int index) const override;
    float getDisplayMinimum (int index) const override;
    float getDisplayMaximum (int index) const override;
    float getDisplayDefault (int index) const override;
    juce::String getUnits (int index) const override;
    juce::String getCurveName (int index) const override;
    float getDisplayValue (int index) const override;
    void setDisplayValue (int samplePosition, int index, float realValue) override;
    void setDefaultValue (int index, float normalised) override;
    void setDefaultChoice (int index, int choice) override;
    bool isAtDefault (int index) const override;
    float getValueForText (int index, const juce::String& text) override;
    void addParameterAddress (int index, ParameterAddress address) override;
    bool checkNames() const override;
    void linkGroup (int group) override;
    void unlinkGroup (int group) override;
    void setDspCurveAndUpdate (int index, ParameterCurve curve, float min, float max) override;
    /* HostParameter calls this with sample position 0 and only with finite values. */
    void setValue (int samplePosition, int index, float normalised) override;
    void setLocked (int index, bool locked) override;
    bool isLocked (int index) const override;

private:
    /** Everything the model keeps for one index; the values and flags other threads read are
        atomics. */
    struct ParameterRecord
    {
        juce::String name;
        juce::String alternateName;
        /* Atomic, so it can be read on one thread while another links or unlinks. */
        std::atomic<bool> linked { false };
        int group = 0;
        int parameterClass = 0;
        std::atomic<bool> set { false };
        std::atomic<float> value { 0.0f };
        /* The name, curve, range, text and default fields are plain members. Writing them while
           another thread reads the same record is a data race, so they must be set before other
           threads use the record. */
        ParameterCurve dspCurve = ParameterCurve::null;
        float dspMin = 0.0f;
        float dspMax = 1.0f;
        int textMode = numberWithUnits;
        juce::String units;
        ParameterCurve displayCurve = ParameterCurve::null;
        float displayMin = 0.0f;
        float displayMax = 1.0f;
        int decimals = 2;
        float defaultValue = 0.0f;
        juce::String ignoredCharacters;
        std::atomic<bool> locked { false };
    };

    struct LinkGroup
    {
        bool syncOnLink = false;
        std::vector<int> members;
    };

    /* No range check: index must lie in 0 to records.size() - 1, and the size_t cast turns a
       negative one into a huge offset. */
    ParameterRecord& at (int index) noexcept { return records[static_cast<size_t> (index)]; }
    const ParameterRecord& at (int index) const noexcept { return records[static_cast<size_t> (index)]; }

    void notifyChanged (int samplePosition, int index);
    void propagate (int samplePosition, const LinkGroup& group, float x);
    void store (ParameterRecord& r, float x) noexcept;
    float getCurrentValueIfUnreadable (int index, float candidate) const noexcept;
    float parseChoiceText (int index, const juce::String& text);
    juce::String normaliseChoiceText (int index, const juce::String& text) const;

    /* These are references, not pointers, so the services cannot be swapped after construction. */
    AsyncBroadcaster& broadcaster;
    ParameterHooks& hooks;
    ModifiedFlag& modified;
    /* ParameterRecord holds atomics, so it can be neither copied nor moved. The vector can be
       created at a given size or replaced whole, but push_back, resize and reserve do not compile
       for it. */
    std::vector<ParameterRecord> records;
    std::vector<LinkGroup> groups;
    /* Each address names at most one index, while several addresses may lead to the same index.
       The ordering needs operator< on ParameterAddress. */
    std::map<ParameterAddress, int> addresses;
};
