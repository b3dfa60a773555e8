/*
 * Sums four inputs. configure builds a four-bit mask of which inputs are constant and uses it to
 * pick a kernel. All-silent inputs skip the output, and all-constant inputs write one value.
 * Otherwise the templated block kernel folds the constant inputs into one sum per call and loops
 * only over the others. tick always adds all four and steps each input by its stride.
 */
#include "engine/ugens/UG4Add.h"

#include "engine/ugens/BlockKernels.h"
#include "engine/ugens/UGHelpers.h"

UG4Add::UG4Add() noexcept
{
    numInputs = 4;
    numOutputs = 1;
}

void UG4Add::bindPorts()
{
    for (int i = 0; i < 4; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, out);
}

bool UG4Add::configure() noexcept
{
    // Bit i set: input i is constant for this sub-block.
    int mask = 0;
    bool allZero = true;
    bool anyChanging = false;
    for (int i = 0; i < 4; ++i)
    {
        strides[i] = inputs.stride (i);
        mask |= inputs.isConstant (i) ? (1 << i) : 0;
        allZero = allZero && inputs.isZero (i);
        anyChanging = anyChanging || inputs.isChanging (i);
    }

    // Indexed by the mask; there is no entry 15 because all-constant inputs take processSumOnce.
    // For example, inputs 0 and 2 constant give mask 5 and processBlock<5>.
    static constexpr ProcessKernel blockKernels[15] = {
        &UG4Add::processBlock<0>,  &UG4Add::processBlock<1>,  &UG4Add::processBlock<2>,  &UG4Add::processBlock<3>,
        &UG4Add::processBlock<4>,  &UG4Add::processBlock<5>,  &UG4Add::processBlock<6>,  &UG4Add::processBlock<7>,
        &UG4Add::processBlock<8>,  &UG4Add::processBlock<9>,  &UG4Add::processBlock<10>, &UG4Add::processBlock<11>,
        &UG4Add::processBlock<12>, &UG4Add::processBlock<13>, &UG4Add::processBlock<14>,
    };

    // Checked before the mask, so silence on all four inputs takes precedence over every other
    // case.
    if (allZero)
    {
        outputs.setZero (0);
        processKernel = &UG4Add::processNothing;
    }
    else if (mask == 15)
    {
        outputs.setConstant (0);
        processKernel = &UG4Add::processSumOnce;
    }
    else
    {
        processKernel = blockKernels[mask];
    }

    if (anyChanging)
        outputs.setChanging (0);
    return true;
}

void UG4Add::processNothing (int) noexcept { outputs.skip (0); }

void UG4Add::processSumOnce (int) noexcept { outputs.writeConstant (0, *in[0] + *in[1] + *in[2] + *in[3]); }

template <int constantMask>
void UG4Add::processBlock (int n) noexcept
{
    constexpr auto isConstant = [] (int i) { return (constantMask & (1 << i)) != 0; };
    constexpr int numConstant =
        (constantMask & 1) + ((constantMask >> 1) & 1) + ((constantMask >> 2) & 1) + ((constantMask >> 3) & 1);

    // The constant inputs are added in input order before the loop; per sample the others are
    // added in input order, and the two partial sums meet last.
    float constantSum = 0.0f;
    bool first = true;
    for (int i = 0; i < 4; ++i)
    {
        if (! isConstant (i))
            continue;
        constantSum = first ? *in[i] : constantSum + *in[i];
        first = false;
    }

    if constexpr (numConstant == 3)
    {
        // One per-sample input: the shared element-wise kernel adds the constant sum to it.
        constexpr int varying = isConstant (0) ? isConstant (1) ? isConstant (2) ? 3 : 2 : 1 : 0;
        blockKernels::addConstant (out, in[varying], constantSum, n);
        in[varying] += n;
        out += n;
        return;
    }

    const float* p0 = in[0];
    const float* p1 = in[1];
    const float* p2 = in[2];
    const float* p3 = in[3];
    float* o = out;

    // addTerm moves each non-constant pointer on by one element per sample; constant pointers stay
    // put so the next call reads the same value.
    for (int k = 0; k < n; ++k)
    {
        float sum = 0.0f;
        bool firstTerm = true;
        const auto addTerm = [&] (const float*& p, int i) {
            if (isConstant (i))
                return;
            sum = firstTerm ? *p : sum + *p;
            firstTerm = false;
            ++p;
        };
        addTerm (p0, 0);
        addTerm (p1, 1);
        addTerm (p2, 2);
        addTerm (p3, 3);
        // With no constant input the sum is stored as it is, without adding a zero to it.
        o[k] = numConstant == 0 ? sum : constantSum + sum;
    }

    in[0] = p0;
    in[1] = p1;
    in[2] = p2;
    in[3] = p3;
    out = o + n;
}

void UG4Add::tick() noexcept
{
    *out++ = *in[0] + *in[1] + *in[2] + *in[3] + tickOffset;
    // Unlike the block kernels, each input here steps by its configured stride.
    for (int i = 0; i < 4; ++i)
        in[i] += strides[i];
}
