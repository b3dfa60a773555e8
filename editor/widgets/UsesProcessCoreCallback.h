#pragma once

class ProcessCoreCallback;

/** Mix-in of widgets that read facts of the processor (meters, voice count, undo state); the
    widget factory injects the callback. */
class UsesProcessCoreCallback
{
public:
    virtual ~UsesProcessCoreCallback();

    void setProcessCoreCallback (ProcessCoreCallback* callback) noexcept { injectedProcessCoreCallback = callback; }
    /** Null until the factory injected it. */
    ProcessCoreCallback* getProcessCoreCallback() const noexcept { return injectedProcessCoreCallback; }

private:
    ProcessCoreCallback* injectedProcessCoreCallback = nullptr;
};
