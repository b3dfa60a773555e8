#pragma once

#include "engine/graph/Module.h"

/**
    Attack-decay-sustain-release envelope driven by gate events. Every stage is an exponential
    approach whose coefficient is recomputed at each sub-block; the attack smooths the square root
    of the level so that it starts gently. When it owns its voice it tells the engine when the
    voice starts to release and when its sound has ended.
*/
class UGADSR final : public Module
{
public:
    enum Stage : int
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4,
        sustainChange = 5
    };

    UGADSR() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    /** [audio thread] Makes the voice calls for the last stage change and picks the stage's kernel. */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Types 6, 7, 8, 9, 10, 11, 30 and 31. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Back to idle at level 0; times, level and options stay. */
    void reset() noexcept override;

    int getStage() const noexcept { return stage; }
    float getLastOutput() const noexcept { return lastOutput; }

private:
    struct Curve
    {
        float sampleRate = 44100.0f;
        float value = 0.0f;
        float rootValue = 0.0f;
        float target = 1.0f;
        float coefficient = 0.0f;
        float timeMs = 0.0f;
    };

    enum class Kernel
    {
        zero,
        constant,
        attack,
        decay,
        sustainChange,
        release
    };

    void updateCoefficient() noexcept;
    void gate (bool on) noexcept;
    int runAttack (float* o, int n) noexcept;
    int runTowards (float* o, int n, int length) noexcept;
    int finishDecay (float* o, int n) noexcept;
    int finishRelease (float* o, int n) noexcept;

    float attackMs = 0.0f;
    float decayMs = 0.0f;
    float sustainLevel = 0.0f;
    float releaseMs = 0.0f;
    int stage = idle;
    int previousStage = idle;
    float* out = nullptr;
    Curve curve;
    float lastOutput = 0.0f;
    Kernel kernel = Kernel::zero;
    int stageCounter = 0;
    int attackLength = 0;
    int decayLength = 0;
    int releaseLength = 0;
    int sustainChangeLength = 0;
    bool gateOptionA = false;
    bool gateOptionB = false;
    bool released = true;
};
