/*
 * Tests the debug dump module, which writes its input to a 16-bit mono WAV file named after its
 * index in a chosen folder. The fixture makes a temporary folder the default for every dump and
 * resets the default to empty on teardown. It renders a signal through a dump at index 7, then
 * reads the file back and decodes its little-endian header and samples. Further tests cover the
 * sample conversion, the block and sub-block marker modes, voice activity, and what happens with
 * no folder or an unwritable one.
 */
#include "engine/ugens/UGDbgDump.h"

#include "tests/engine/ugens/UGTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <unistd.h>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
namespace fs = std::filesystem;

constexpr int dumpType = 0;

/** A fresh temporary folder set as the dump folder for the test's modules. */
class UGDbgDumpTest : public ::testing::Test
{
protected:
    TemporaryFolder made { "ugdbgdump" };
    fs::path dir = made.path();

    void SetUp() override
    {
        ASSERT_TRUE (made.isValid());
        UGDbgDump::setDefaultFolder (dir.string());
    }

    // Resetting to an empty default means dumps created after this test get no folder from it.
    void TearDown() override { UGDbgDump::setDefaultFolder ({}); }

    static std::vector<unsigned char> readFile (const fs::path& path)
    {
        std::ifstream file (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    // Reads four bytes at offset as a little-endian unsigned 32-bit word.
    static uint32_t word (const std::vector<unsigned char>& bytes, size_t offset)
    {
        return static_cast<uint32_t> (bytes[offset]) | static_cast<uint32_t> (bytes[offset + 1]) << 8 |
            static_cast<uint32_t> (bytes[offset + 2]) << 16 | static_cast<uint32_t> (bytes[offset + 3]) << 24;
    }

    // Reads sample i of the data, which starts after the 44-byte header, as a little-endian signed
    // 16-bit value.
    static int16_t sampleAt (const std::vector<unsigned char>& bytes, size_t i)
    {
        return static_cast<int16_t> (static_cast<uint16_t> (bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8));
    }

    /** Renders the blocks through a dump at index 7 fed by the signal, with the events first. */
    void dump (std::vector<float> signal, const std::vector<EngineEvent>& events, const std::vector<int>& blocks)
    {
        // The harness lives only inside this call, so it is gone before a test reads the file.
        EngineHarness h;
        h.addSignal (1, std::move (signal));
        addUG<UGDbgDump> (h, dumpType, 7);
        h.connect (1, 0, 7, 0);
        for (const auto& e : events)
            h.send (EngineEvent (e).toOutputChain (7));
        for (const int n : blocks)
            h.renderAll (n);
    }
};
} // namespace

TEST (UGDbgDumpSample, ScalesTruncatesAndWrapsToSixteenBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 x 32767 = 16383.5, which truncates to 16383. 1.5 x 32767 = 49150.5, which truncates to
    // 49150, and the low 16 bits of 49150 read as -16386.
    EXPECT_EQ (UGDbgDump::toSample (0.5f, 1.0f), 16383);
    EXPECT_EQ (UGDbgDump::toSample (-0.5f, 1.0f), -16383);
    EXPECT_EQ (UGDbgDump::toSample (1.5f, 1.0f), -16386);
    EXPECT_EQ (UGDbgDump::toSample (0.25f, 2.0f), 16383);
    // Beyond the 32-bit range the value saturates before its low 16 bits are kept.
    EXPECT_EQ (UGDbgDump::toSample (1e10f, 1.0f), -1);
    // 1e10 saturates to the largest 32-bit int, whose low 16 bits 0xFFFF read as -1. -1e10
    // saturates to the smallest 32-bit int, whose low 16 bits are 0.
    EXPECT_EQ (UGDbgDump::toSample (-1e10f, 1.0f), 0);
    EXPECT_EQ (UGDbgDump::toSample (nan, 1.0f), 0);
    // The scaled value is rounded to float once, not after each product: 32767 times x, rounded,
    // times the gain truncated to -22418 here.
    EXPECT_EQ (UGDbgDump::toSample (-0.971831739f, 0.704025626f), -22419);
}

TEST_F (UGDbgDumpTest, WritesTheInputAndCompletesTheHeader)
{
    const auto signal = makeSignal (1000, [] (int i) { return 0.001f * static_cast<float> (i % 700) - 0.3f; });
    // 1000 samples in blocks of 512 and 488 give 2000 data bytes, so the RIFF size is 36 plus
    // that, 2036. The format chunk declares PCM, mono, 44100 Hz, 88200 bytes a second, 2-byte
    // frames and 16 bits.
    dump (signal, {}, { 512, 488 });

    const auto bytes = readFile (dir / "dbgdump7.wav");
    ASSERT_EQ (bytes.size(), 44u + 2000u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ (word (bytes, 4), 2036u);
    EXPECT_EQ (std::string (bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ (word (bytes, 16), 16u);
    EXPECT_EQ (word (bytes, 20), 1u | 1u << 16);
    EXPECT_EQ (word (bytes, 24), 44100u);
    EXPECT_EQ (word (bytes, 28), 88200u);
    EXPECT_EQ (word (bytes, 32), 2u | 16u << 16);
    EXPECT_EQ (std::string (bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ (word (bytes, 40), 2000u);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ (sampleAt (bytes, i), UGDbgDump::toSample (signal[i], 1.0f)) << "sample " << i;
}

TEST_F (UGDbgDumpTest, MarksEngineBlocksOrSubBlocks)
{
    struct Case
    {
        int mode;
        std::vector<size_t> markers;
    };
    // Two blocks of 512 samples, each cut into two sub-blocks of 256.
    const Case cases[] = { { 1, { 0, 512 } }, { 2, { 0, 256, 512, 768 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // An empty input signal leaves only the mode's pattern: 10000 at each marked sample and
        // -10000 everywhere else.
        dump ({}, { makeDumpModeEvent (c.mode) }, { 512, 512 });
        const auto bytes = readFile (dir / "dbgdump7.wav");
        ASSERT_EQ (bytes.size(), 44u + 2048u);
        for (size_t i = 0; i < 1024; ++i)
        {
            const bool marker = std::find (c.markers.begin(), c.markers.end(), i) != c.markers.end();
            ASSERT_EQ (sampleAt (bytes, i), marker ? 10000 : -10000) << "sample " << i;
        }
    }
}

TEST_F (UGDbgDumpTest, VoiceActivityWithoutVoicesIsZero)
{
    // Mode 3 ignores the 0.9 input and, with no voice manager set, writes 16 zero samples.
    dump ({ 0.9f }, { makeDumpModeEvent (3) }, { 16 });
    const auto bytes = readFile (dir / "dbgdump7.wav");
    ASSERT_EQ (bytes.size(), 44u + 32u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (sampleAt (bytes, i), 0);
}

TEST_F (UGDbgDumpTest, AFolderItCannotWriteIsReportedAndSkipped)
{
    const auto missing = dir / "no" / "such" / "folder";
    {
        EngineHarness h;
        h.addSignal (1, { 0.5f });
        auto* d = addUG<UGDbgDump> (h, dumpType, 3);
        // An explicit folder overrides the default; this one does not exist.
        d->setFolder (missing.string());
        h.connect (1, 0, 3, 0);
        h.renderAll (64);
        h.renderAll (64);
        EXPECT_TRUE (d->hasOpenFailed());
        EXPECT_EQ (d->getFilePath(), (missing / "dbgdump3.wav").string());
    }
    // The failed open is recorded, the intended path is still reported, and the missing folder is
    // not created.
    EXPECT_FALSE (fs::exists (missing));
}

TEST_F (UGDbgDumpTest, WithoutAFolderNothingIsWritten)
{
    // Clearing the default leaves the dump with no folder at all. It reports no path and no
    // failure, and writes no file in the current directory or in the fixture's folder.
    UGDbgDump::setDefaultFolder ({});
    const auto before = fs::current_path();
    {
        EngineHarness h;
        auto* d = addUG<UGDbgDump> (h, dumpType, 4);
        h.renderAll (64);
        EXPECT_TRUE (d->getFilePath().empty());
        EXPECT_FALSE (d->hasOpenFailed());
    }
    EXPECT_FALSE (fs::exists (before / "dbgdump4.wav"));
    EXPECT_TRUE (fs::is_empty (dir));
}
