#pragma once

#include "engine/graph/Module.h"

/**
    Sum of four inputs. configure picks one of fifteen block kernels by which inputs are constant:
    the constant ones are summed once per call, so the per-sample loop adds only the others.
*/
class UG4Add final : public Module
{
public:
    UG4Add() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}

private:
    using ProcessKernel = void (UG4Add::*) (int) noexcept;

    void processNothing (int n) noexcept;
    void processSumOnce (int n) noexcept;
    template <int constantMask>
    void processBlock (int n) noexcept;

    const float* in[4] = {};
    int strides[4] = { 1, 1, 1, 1 };
    float* out = nullptr;
    ProcessKernel processKernel = &UG4Add::processNothing;
};
