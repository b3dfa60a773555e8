#include "engine/ugens/UGLFO.h"

UGLFO::UGLFO() noexcept
{
    numInputs = 1;
    numOutputs = 1;
    setShape (triangle);
}

void UGLFO::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
    setShape (triangle);
}

bool UGLFO::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isZero (0))
        outputs.setZero (0);
    else if (inputs.isConstant (0))
        outputs.setConstant (0);
    return true;
}

void UGLFO::setShape (int shape) noexcept
{
    switch (shape)
    {
        case saw:
            processKernel = &UGLFO::processShape<saw>;
            tickKernel = &UGLFO::tickShape<saw>;
            break;
        case sine:
            processKernel = &UGLFO::processShape<sine>;
            tickKernel = &UGLFO::tickShape<sine>;
            break;
        case triangle:
            processKernel = &UGLFO::processShape<triangle>;
            tickKernel = &UGLFO::tickShape<triangle>;
            break;
        case square:
            processKernel = &UGLFO::processShape<square>;
            tickKernel = &UGLFO::tickShape<square>;
            break;
        default:
            break;
    }
}

void UGLFO::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::waveform)
        setShape (event.getWaveform());
}

template <int shape>
void UGLFO::processShape (int n) noexcept
{
    float y = lastValue;
    const float* x = in;
    float* o = out;
    for (int i = 0; i < n; ++i, x += stride)
    {
        y = shapeSample<shape> (*x, y);
        o[i] = y;
    }
    lastValue = y;
    in = x;
    out = o + n;
}

template <int shape>
void UGLFO::tickShape() noexcept
{
    lastValue = shapeSample<shape> (*in, lastValue);
    *out++ = lastValue;
    in += stride;
}
