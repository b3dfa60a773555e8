#pragma once

/** How undo actions, partsets, documents and controls change parameter values. */
class ParameterChanger
{
public:
    virtual ~ParameterChanger() = default;

    /** Sets the normalised value and tells the host. */
    virtual void setValueNotifyingHost (int index, float normalisedValue) = 0;
    virtual void beginChangeGesture (int index) = 0;
    virtual void endChangeGesture (int index) = 0;
    /** Sets the normalised value at a sample position of the current block; the host is not told. */
    virtual void setValue (int index, int samplePosition, float normalisedValue) = 0;
};
