#pragma once

#include "engine/graph/Module.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

/**
    A debugging sink: writes its input, block markers or the voice activity as 16-bit mono PCM into
    "dbgdump<index>.wav" inside a folder it is given, and completes the WAV header when it is
    destroyed. It writes nothing at all until a folder is set. It does buffered file output on the
    audio thread, so it belongs in diagnostic graphs only, never in the product's.

    Modes: 0 the input times the gain; 1 a marker at the first sample of every engine block; 2 a
    marker at the first sample of every sub-block; 3 the share of voice slots in use.
*/
class UGDbgDump final : public Module
{
public:
    UGDbgDump();
    ~UGDbgDump() override;

    /** [not audio thread] The folder that modules created from now on write into; empty (the
        default) means they write nothing. */
    static void setDefaultFolder (const std::string& folder);
    /** [not audio thread] Before the engine starts: this module's folder; empty turns it off. */
    void setFolder (const std::string& folder);
    /** The file this module writes, empty without a folder. */
    const std::string& getFilePath() const noexcept { return filePath; }
    /** Any thread: the last attempt to open the file failed (the module is skipped meanwhile). */
    bool hasOpenFailed() const noexcept { return openFailed.load(); }

    void bindPorts() override;
    /** [audio thread] */
    int beginBlock() noexcept override;
    /** [audio thread] Opens the file on first use; false while it cannot be opened. */
    bool configure() noexcept override;
    /** [audio thread] Writes n samples to the file. */
    void process (int n) noexcept override;
    /** [audio thread] Type 12 sets the gain, type 32 the mode. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The 16-bit sample that mode 0 writes for x: the value saturates to the 32-bit range and its
        low 16 bits are kept, so values beyond the 16-bit range wrap. */
    static int16_t toSample (float x, float gain) noexcept;

private:
    static constexpr int headerBytes = 44;
    void writeHeader() noexcept;

    const float* in = nullptr;
    int stride = 1;
    std::FILE* file = nullptr;
    uint32_t totalSamples = 0;
    float gain = 1.0f;
    int32_t mode = 0;
    bool markerPending = true;
    std::string folder;
    std::string filePath;
    std::atomic<bool> openFailed { false };
};
