/*
 * Writes 16-bit little-endian mono samples into a WAV file and patches its 44-byte header when the
 * module is destroyed. The folder is taken from a process-wide default at construction or given
 * through setFolder(), which builds filePath. configure() opens the file on first use and writes a
 * zeroed header placeholder. process() appends one sample per sample of the sub-block in the
 * chosen mode and counts them, and the destructor seeks back to write the header with that count.
 * beginBlock() and, in mode 2, configure() raise the marker flag that modes 1 and 2 consume.
 */
#include "engine/ugens/UGDbgDump.h"

#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "engine/ugens/UGHelpers.h"

namespace
{
// A function-local static, so the default exists before any module copies it.
std::string& defaultFolder()
{
    static std::string folder;
    return folder;
}

// Example: 44100 with 4 bytes writes 0x44, 0xAC, 0x00, 0x00, low byte first.
void putLittleEndian (unsigned char* dst, uint32_t value, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i)
        dst[i] = static_cast<unsigned char> ((value >> (8 * i)) & 0xffu);
}
} // namespace

// The default is copied here, so a later setDefaultFolder() leaves existing modules unchanged.
UGDbgDump::UGDbgDump() : folder (defaultFolder())
{
    numInputs = 1;
    wantsBlockHooks = true;
    alwaysActive = true;
    active = true;
}

UGDbgDump::~UGDbgDump()
{
    // A module that never opened its file writes no header.
    if (file == nullptr)
        return;
    writeHeader();
    std::fclose (file);
}

void UGDbgDump::setDefaultFolder (const std::string& folderPath) { defaultFolder() = folderPath; }

void UGDbgDump::setFolder (const std::string& folderPath)
{
    folder = folderPath;
    filePath.clear();
    if (folder.empty())
        return;
    // Example: "dumps" and "dumps/" both give "dumps/dbgdump" followed by the index and ".wav",
    // with a single separator.
    const bool hasSeparator = folder.back() == '/';
    filePath = folder + (hasSeparator ? "" : "/") + "dbgdump" + std::to_string (index) + ".wav";
}

void UGDbgDump::bindPorts()
{
    inputs.bind (0, in);
    // Builds filePath from the folder taken at construction; a temporary copy is passed because
    // setFolder() overwrites folder.
    setFolder (std::string (folder));
}

int UGDbgDump::beginBlock() noexcept
{
    markerPending = true;
    return 1;
}

bool UGDbgDump::configure() noexcept
{
    stride = inputs.stride (0);
    // Raising the flag here puts a marker at the start of every sub-block, not only of every
    // engine block.
    if (mode == 2)
        markerPending = true;
    if (file != nullptr)
        return true;
    if (filePath.empty())
        return false;

    // The file is opened at most once. While opening fails, every configure() tries again and
    // returns false.
    file = std::fopen (filePath.c_str(), "wb");
    openFailed.store (file == nullptr);
    if (file == nullptr)
        return false;

    // Placeholder for the header, which the destructor fills in once the length is known.
    const unsigned char placeholder[headerBytes] = {};
    std::fwrite (placeholder, 1, sizeof (placeholder), file);
    return true;
}

// Example: x = 0.5 and g = 1 give 16383 after truncation. x = 1.5 gives 49150, which wraps to
// -16386 through the low 16 bits.
int16_t UGDbgDump::toSample (float x, float g) noexcept
{
    const auto scaled = static_cast<float> (32767.0 * static_cast<double> (x) * static_cast<double> (g));
    const auto wide = static_cast<uint32_t> (truncateSaturating (scaled));
    return static_cast<int16_t> (static_cast<uint16_t> (wide & 0xffffu));
}

void UGDbgDump::process (int n) noexcept
{
    if (file == nullptr)
        return;

    unsigned char bytes[2 * portBufferSize];
    // Caps the sample count at portBufferSize so that bytes cannot overflow; totalSamples counts
    // only what is written.
    const int count = n < portBufferSize ? n : portBufferSize;
    totalSamples += static_cast<uint32_t> (count);

    const auto put = [&bytes] (int i, int16_t v) { putLittleEndian (bytes + 2 * i, static_cast<uint16_t> (v), 2); };

    if (mode == 1 || mode == 2)
    {
        for (int i = 0; i < count; ++i)
        {
            // Only the first sample of the call can carry the marker, 10000; every other sample is
            // -10000, and the flag is cleared after the first sample.
            put (i, static_cast<int16_t> (i == 0 && markerPending ? 10000 : -10000));
            markerPending = false;
        }
    }
    else if (mode == 3)
    {
        int v = 0;
        if (auto* vm = engine->getVoiceManager(); vm != nullptr && vm->getNumVoices() > 0)
        {
            int inUse = 0;
            for (int i = 0; i < vm->getNumVoices(); ++i)
                inUse += vm->isVoiceInUse (i) ? 1 : 0;
            // Integer arithmetic: 3 of 8 slots in use gives 98301 / 8 = 12287.
            v = inUse * 32767 / vm->getNumVoices();
        }
        for (int i = 0; i < count; ++i)
            put (i, static_cast<int16_t> (v));
    }
    else
    {
        // Only mode 0 reads the input, so only this branch advances in.
        for (int i = 0; i < count; ++i, in += stride)
            put (i, toSample (*in, gain));
    }

    std::fwrite (bytes, 2, static_cast<size_t> (count), file);
}

void UGDbgDump::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        gain = event.floatValue;
    else if (event.type == EngineEvent::dumpMode)
        mode = event.getDumpMode();
}

void UGDbgDump::writeHeader() noexcept
{
    // The header always states 44100 Hz: the dump is for looking at, not for exact playback.
    const uint32_t dataSize = 2u * totalSamples;
    unsigned char header[headerBytes] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    // The RIFF size counts the 36 header bytes after this field plus the data. The fields that
    // follow are a 16-byte format chunk, PCM format 1, one channel, the rate, 88200 bytes per
    // second, a 2-byte block and 16 bits.
    putLittleEndian (header + 4, 36u + dataSize, 4);
    putLittleEndian (header + 16, 16u, 4);
    putLittleEndian (header + 20, 1u, 2);
    putLittleEndian (header + 22, 1u, 2);
    putLittleEndian (header + 24, 44100u, 4);
    putLittleEndian (header + 28, 88200u, 4);
    putLittleEndian (header + 32, 2u, 2);
    putLittleEndian (header + 34, 16u, 2);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    putLittleEndian (header + 40, dataSize, 4);

    // The header is written only if the seek back to the start succeeds; otherwise the zeroed
    // placeholder stays.
    if (std::fseek (file, 0, SEEK_SET) == 0)
        std::fwrite (header, 1, sizeof (header), file);
}
