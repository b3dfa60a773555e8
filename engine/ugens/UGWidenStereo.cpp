/*
 * Widens or narrows a stereo pair in mid/side form. Input 0 is left, 1 is right and 2 is the
 * width, to which a value event adds a stored offset. Each sample, the mid (left plus right) is
 * scaled by midScale and the side (right minus left) by the width times that scale. process
 * advances the input and output pointers and stores them back, so each call continues where the
 * previous one ended.
 */
#include "engine/ugens/UGWidenStereo.h"

namespace
{
// Width 1 gives 0.5 and leaves the pair unchanged, and width 0 gives mono (l+r)/2. Width 3 gives
// 0.25, so left becomes l - 0.5r, where a fixed 0.5 would give 2l - r.
float midScale (float w) noexcept { return w + 1.0f < 2.0f ? 0.5f : 1.0f / (w + 1.0f); }
} // namespace

UGWidenStereo::UGWidenStereo() noexcept
{
    numInputs = 3;
    numOutputs = 2;
}

void UGWidenStereo::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    inputs.bind (2, in2);
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

bool UGWidenStereo::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    stride2 = inputs.stride (2);
    // The outputs are flagged zero only when both the left and right inputs are zero; the width
    // alone cannot make sound.
    if (inputs.isZero (0) && inputs.isZero (1))
    {
        outputs.setZero (0);
        outputs.setZero (1);
    }
    if (inputs.isChanging (0) || inputs.isChanging (1))
    {
        outputs.setChanging (0);
        outputs.setChanging (1);
    }
    return true;
}

void UGWidenStereo::process (int n) noexcept
{
    if (inputs.isZero (0) && inputs.isZero (1))
    {
        outputs.skip (0);
        outputs.skip (1);
        return;
    }

    const float* l = in0;
    const float* r = in1;
    float* left = out0;
    float* right = out1;

    // With a constant width, both scales are computed once per sub-block and in2 is not advanced.
    if (inputs.isConstant (2))
    {
        const float w = *in2 + widthOffset;
        const float e = midScale (w);
        const float s = w * e;
        for (int i = 0; i < n; ++i)
        {
            const float mid = e * (*l + *r);
            const float side = s * (*r - *l);
            *left++ = mid - side;
            *right++ = mid + side;
            l += stride0;
            r += stride1;
        }
    }
    else
    {
        const float* width = in2;
        for (int i = 0; i < n; ++i)
        {
            const float w = *width + widthOffset;
            width += stride2;
            const float e = midScale (w);
            const float mid = e * (*l + *r);
            const float side = w * e * (*r - *l);
            *left++ = mid - side;
            *right++ = mid + side;
            l += stride0;
            r += stride1;
        }
        in2 = width;
    }

    in0 = l;
    in1 = r;
    out0 = left;
    out1 = right;
}

void UGWidenStereo::handleEvent (const EngineEvent& event) noexcept
{
    // The offset stays in effect until the next value event and is added to every width sample.
    if (event.type == EngineEvent::value)
        widthOffset = event.floatValue;
}
