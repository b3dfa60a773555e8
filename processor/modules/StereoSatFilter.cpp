#include "processor/modules/StereoSatFilter.h"

#include "engine/graph/AudioEngine.h"
#include "processor/modules/FastRoot.h"
#include "processor/modules/ProductModules.h"

#include <algorithm>
#include <cmath>

StereoSatFilter::StereoSatFilter() noexcept
{
    numInputs = 4;
    numOutputs = 2;
    wantsSampleRate = true;
}

void StereoSatFilter::bindPorts()
{
    for (int i = 0; i < 4; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool StereoSatFilter::configure() noexcept
{
    for (int i = 0; i < 4; ++i)
        stride[i] = inputs.stride (i);
    if (engine != nullptr)
        toFrequency = engine->getPitchFunction();
    return true;
}

void StereoSatFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    piOverRate = 3.14159265f / rate;
    clearState();
}

void StereoSatFilter::reset() noexcept { clearState(); }

void StereoSatFilter::clearState() noexcept
{
    left = Channel {};
    right = Channel {};
    gliding = false;
    glidePos = glideTarget;
    glideDelta = 0.0f;
    cachedCutoff = -100.0f;
}

void StereoSatFilter::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::filterType)
        return;

    switch (event.getFilterType())
    {
        case 0:
            selected = Output::lowPass;
            glideTarget = 0.0f;
            glideDelta = -glideStep;
            break;
        case 1:
            selected = Output::highPass;
            glideTarget = 2.0f;
            glideDelta = glideStep;
            break;
        case 2:
            selected = Output::bandPass;
            glideTarget = 1.0f;
            glideDelta = glidePos <= 1.0f ? glideStep : -glideStep;
            break;
        default:
            return;
    }
    gliding = true;
}

float StereoSatFilter::coefficientFor (float cutoff, float previous) noexcept
{
    if (std::fabs (cutoff - cachedCutoff) <= 0.00004f)
        return previous;

    cachedCutoff = cutoff;
    float f = toFrequency (cutoff);
    if (f < 10.0f)
        f = 10.0f;
    const float fMax = 0.499f * sampleRate;
    if (f > fMax)
        f = fMax;

    // The first terms of tan y: close enough below the clamp at 0.499 of the rate, and far
    // cheaper than the library call when the cutoff is modulated.
    const float y = f * piOverRate;
    const float y2 = y * y;
    const float y3 = y2 * y;
    const float y5 = y3 * y2;
    return y + y3 * 0.333333343f + y5 * 0.13333334f;
}

inline void StereoSatFilter::Channel::tick (float x, float t, float e, float hShared) noexcept
{
    const float a = gPrev;
    const float h = hShared;
    const float l = h * (s1 + a * (x - s2));
    const float m = l > 0.0f ? 1.0f : -1.0f;

    const float o = -2.0f * a * h;
    const float u = 1.0f - t;
    const float v = 1.84089005f - 2.0f * t;

    const float w = o * m * u - m - l * (o * v - 1.0f);
    const float A = o * (o * v - 2.0f);
    const float C = l * (l * v - 2.0f * m * u);

    // r = m sqrt(q) through the fast power of two. q has no negative values in the filter's
    // working range, but a state driven far outside it must not turn into NaN: a root that does
    // not exist is replaced by the vertex of the parabola.
    const float q = w * w - A * C;
    const float r = q > 1.0e-30f ? m * fastRoot (q) : 0.0f;

    // The two forms of the same root; each avoids the cancellation the other suffers.
    const float d = m * w > 0.0f ? (r + w) / A : C / (w - r);

    hp = h * ((x - s2) - a * s1 - 2.0f * d);
    const float z1New = z1 + e * hp;
    bp = d + t * (z1 + z1New);
    const float z2New = z2 + e * (z1 + z1New);
    lp = z2 + z2New;

    z1 = z1New + 1.0e-8f;
    z2 = z2New + 1.0e-8f;
    s1 = 2.0f * z1;
    s2 = 2.0f * z2;
    gPrev = e;
}

float StereoSatFilter::outputOf (const Channel& c) noexcept
{
    if (! gliding)
        return selected == Output::lowPass ? c.lp : (selected == Output::highPass ? c.hp : c.bp);

    const float p = glidePos;
    return p <= 1.0f ? c.lp + p * (c.bp - c.lp) : c.bp + (p - 1.0f) * (c.hp - c.bp);
}

template <int Count>
void StereoSatFilter::runTogether (StereoSatFilter* const* filters, int n) noexcept
{
    // Cursors and channel states as locals: the output stores cannot touch them, so they need
    // not be reloaded after every sample.
    struct Work
    {
        const float* xl;
        const float* xr;
        const float* cutoff;
        const float* resonance;
        int s0, s1, s2, s3;
        float* outL;
        float* outR;
        Channel l, r;
    };
    Work work[static_cast<size_t> (Count)];
    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        work[g] = { f.in[0],     f.in[1],     f.in[2],   f.in[3],    f.stride[0], f.stride[1],
                    f.stride[2], f.stride[3], f.outLeft, f.outRight, f.left,      f.right };
    }

    for (int i = 0; i < n; ++i)
    {
        for (int g = 0; g < Count; ++g)
        {
            auto& f = *filters[g];
            auto& w = work[g];
            const float e = f.coefficientFor (*w.cutoff, w.l.gPrev);
            const float t = *w.resonance;
            // Both channels always carry the same previous coefficient.
            const float h = 1.0f / (1.0f + w.l.gPrev * w.l.gPrev);
            w.l.tick (*w.xl, t, e, h);
            w.r.tick (*w.xr, t, e, h);

            bool finished = false;
            if (f.gliding)
            {
                f.glidePos += f.glideDelta;
                finished = f.glideDelta > 0.0f ? f.glidePos >= f.glideTarget : f.glidePos <= f.glideTarget;
                if (finished)
                    f.glidePos = f.glideTarget;
            }

            *w.outL++ = f.outputOf (w.l);
            *w.outR++ = f.outputOf (w.r);

            if (finished)
            {
                f.glideDelta = 0.0f;
                f.gliding = false;
            }

            w.xl += w.s0;
            w.xr += w.s1;
            w.cutoff += w.s2;
            w.resonance += w.s3;
        }
    }

    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        f.left = work[g].l;
        f.right = work[g].r;
        f.outLeft = work[g].outL;
        f.outRight = work[g].outR;
    }
}

void StereoSatFilter::process (int n) noexcept
{
    StereoSatFilter* self = this;
    runTogether<1> (&self, n);
}

int StereoSatFilter::getBatchKey() const noexcept { return productModule::stereoSatFilter; }

void StereoSatFilter::processBatch (Module* const* modules, int count, int n) noexcept
{
    constexpr int most = 5;
    StereoSatFilter* filters[most];
    for (int first = 0; first < count; first += most)
    {
        const int size = std::min (most, count - first);
        for (int g = 0; g < size; ++g)
            filters[g] = static_cast<StereoSatFilter*> (modules[first + g]);
        switch (size)
        {
            case 1:
                runTogether<1> (filters, n);
                break;
            case 2:
                runTogether<2> (filters, n);
                break;
            case 3:
                runTogether<3> (filters, n);
                break;
            case 4:
                runTogether<4> (filters, n);
                break;
            default:
                runTogether<5> (filters, n);
                break;
        }
    }
}
