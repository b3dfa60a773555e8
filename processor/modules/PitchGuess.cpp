/*
 * Gathers input into a 256-sample buffer at 44.1 kHz, copied directly or through the polyphase
 * resampler when the host rate differs. Each full buffer goes to the pitch tracker, whose
 * frequency becomes a MIDI note. The note is written on the output sample that completed the
 * block, with zeros on every other sample, and is published through the meter's peak field.
 * setSampleRate ends in reset(), so the resampler's output is pointed back at the buffer after any
 * rate change.
 */
#include "processor/modules/PitchGuess.h"

#include "engine/graph/Buffers.h"
#include "processor/modules/ProductModules.h"

#include <algorithm>
#include <cmath>

PitchGuess::PitchGuess()
{
    numInputs = 1;
    numOutputs = 1;
    wantsSampleRate = true;
    reset();
}

void PitchGuess::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool PitchGuess::configure() noexcept
{
    stride = inputs.stride (0);
    return true;
}

void PitchGuess::setSampleRate (float rate)
{
    const int r = static_cast<int> (rate);
    // The rate is truncated to an int first, so only an exact 44100 skips the resampler.
    resampling = r != analysisRate;
    if (resampling)
        resampler.setRates (r, analysisRate, 32);
    reset();
}

void PitchGuess::reset() noexcept
{
    lastNote = 0.0f;
    meter.peak.store (0.0f);
    fill = 0;
    resampler.reset();
    resampler.setOutput (analysisBuffer);
    resampler.setNumOutputSamples (analysisBlock);
    tracker.reset();
}

void PitchGuess::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == productMessage::historyLength)
        tracker.setHistoryLength (event.intValue);
}

void PitchGuess::analyse() noexcept
{
    const float f = tracker.process (analysisBlock, analysisBuffer);
    if (f > 0.0f)
    {
        // For example, 440 Hz gives 69 and 880 Hz gives 81.
        lastNote = 12.0f * std::log2 (f / 440.0f) + 69.0f;
        meter.peak.store (lastNote);
    }
    else
    {
        // lastNote keeps the previous note, so the output still carries it on this block's last
        // sample while the meter shows 0.
        meter.peak.store (0.0f);
    }
}

void PitchGuess::process (int n) noexcept
{
    if (resampling)
    {
        processResampled (n);
        return;
    }

    // Whole stretches up to the end of the analysis block at a time; every stretch is read
    // before its outputs are written, as sample by sample would.
    const float* x = in;
    int i = 0;
    while (i < n)
    {
        // For example, with fill 200 and 128 samples left, the stretch is 56 samples.
        const int length = std::min (n - i, analysisBlock - fill);
        float* into = analysisBuffer + fill;
        // For any stride other than 1, the stretch is filled with the current input value.
        if (stride == 1)
            std::copy (x, x + length, into);
        else
            std::fill (into, into + length, *x);
        x += stride * length;
        fill += length;
        i += length;

        std::fill (out, out + length, 0.0f);
        out += length;
        if (fill == analysisBlock)
        {
            fill = 0;
            analyse();
            // out has already moved past the stretch, so out[-1] is the sample that completed the
            // block.
            out[-1] = lastNote;
        }
    }
}

void PitchGuess::processResampled (int n) noexcept
{
    float block[portBufferSize];
    const float* x = in;
    for (int i = 0; i < n; ++i, x += stride)
        block[i] = *x;

    resampler.setInput (block);
    resampler.setNumInputSamples (n);
    std::fill (out, out + n, 0.0f);

    // Each analysis block completed inside this sub-block marks the input sample whose arrival
    // made its last resampled sample.
    while (resampler.getNumInputSamples() > 0)
    {
        resampler.process();
        // Output left unfilled means all the input went in without completing a block.
        if (resampler.getNumOutputSamples() > 0)
            break;

        const int consumed = n - resampler.getNumInputSamples();
        analyse();
        resampler.setOutput (analysisBuffer);
        resampler.setNumOutputSamples (analysisBlock);
        // For example, with n = 64 and 20 inputs left, consumed is 44 and the note lands on sample
        // 43.
        out[consumed > 0 ? consumed - 1 : 0] = lastNote;
    }
    out += n;
}
