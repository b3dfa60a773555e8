/*
 * Compares the two inputs, or input 0 with a constant reference, through one of twelve kernel
 * instantiations. configure() picks the kernel from the operator, from whether input 1 is
 * connected, and from whether both inputs are constant. process() calls the kernel through a
 * member pointer.
 */
#include "engine/ugens/UGCompare.h"

UGCompare::UGCompare() noexcept
{
    numInputs = 2;
    numOutputs = 1;
    // Until the first configure(), the default kernel tests equality against the reference over a
    // block.
    processKernel = &UGCompare::processBlock<0, false>;
}

void UGCompare::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out);
}

// Maps the two runtime choices onto one of four template instantiations for a fixed operator.
template <int opCode>
UGCompare::ProcessKernel UGCompare::chooseKernel (bool referenceIsInput, bool once) const noexcept
{
    if (referenceIsInput)
        return once ? &UGCompare::processOnce<opCode, true> : &UGCompare::processBlock<opCode, true>;
    return once ? &UGCompare::processOnce<opCode, false> : &UGCompare::processBlock<opCode, false>;
}

bool UGCompare::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);

    // Never flagged zero: two silent inputs compare equal and give 1.0.
    const bool once = inputs.isConstant (0) && inputs.isConstant (1);
    if (once)
        outputs.setConstant (0);
    if (inputs.isChanging (0) || inputs.isChanging (1))
        outputs.setChanging (0);

    // An unconnected input 1 means the reference set by a type 12 event is used.
    const bool referenceIsInput = inputs.isConnected (1);
    // An operator set by handleEvent() takes effect only at the next configure(); codes outside 1
    // to 5 fall to equality.
    switch (operatorCode)
    {
        case 1:
            processKernel = chooseKernel<1> (referenceIsInput, once);
            break;
        case 2:
            processKernel = chooseKernel<2> (referenceIsInput, once);
            break;
        case 3:
            processKernel = chooseKernel<3> (referenceIsInput, once);
            break;
        case 4:
            processKernel = chooseKernel<4> (referenceIsInput, once);
            break;
        case 5:
            processKernel = chooseKernel<5> (referenceIsInput, once);
            break;
        default:
            processKernel = chooseKernel<0> (referenceIsInput, once);
            break;
    }
    return true;
}

void UGCompare::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::compareMode)
        operatorCode = event.getCompareMode();
    else if (event.type == EngineEvent::value)
        reference = event.floatValue;
}

// Both inputs are constant, so one comparison of their first samples gives the whole output.
template <int opCode, bool referenceIsInput>
void UGCompare::processOnce (int) noexcept
{
    outputs.writeConstant (0, compare<opCode> (*in0, referenceIsInput ? *in1 : reference));
}

// Example: a = 0.5, b = 0.5000005 under operator 0 gives 1.0, since the difference 5e-7 is within
// 1e-6.
template <int opCode, bool referenceIsInput>
void UGCompare::processBlock (int n) noexcept
{
    const float* a = in0;
    const float* b = in1;
    const float ref = reference;
    float* o = out;
    for (int i = 0; i < n; ++i, a += stride0)
    {
        if constexpr (referenceIsInput)
        {
            o[i] = compare<opCode> (*a, *b);
            // b only advances when it reads input 1; the reference path never touches in1.
            b += stride1;
        }
        else
        {
            o[i] = compare<opCode> (*a, ref);
        }
    }
    in0 = a;
    in1 = b;
    // The output advances one per sample, whatever the input strides.
    out = o + n;
}
