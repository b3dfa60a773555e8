/*
 * Checks the routines that move a chunk between per-filter rows and interleaved lanes, and the one
 * that gathers a port into a row. Rows hold one array of samples per filter; lanes hold one array
 * of wideLanes values per sample. Each routine is run in its 16-wide AVX-512 form when the level
 * under test is 16 wide, and in its SSE form otherwise. Every test starts from fresh Buffers whose
 * row values encode lane and sample, and whose other slots hold the untouched marker, so a
 * misplaced or stray write shows up.
 */
#include "processor/modules/satfilter/LaneTransposes.h"
#include "tests/processor/modules/satfilter/LaneTesting.h"

#include <memory>

using namespace satfilter;
using namespace satfilter_testing;

namespace
{

/** Rows of a chunk, each value naming its row and sample, and lanes with room for a chunk. */
struct Buffers
{
    // Rows are indexed [lane][sample] and lanes [sample][lane], each aligned to 64 bytes, the
    // width of an AVX-512 register.
    alignas (64) float rows[wideLanes][wideChunk];
    alignas (64) float lanes[wideChunk][wideLanes];
    // Both pointer arrays point at the same rows: the const one serves as the source of the
    // row-to-lane transpose, the writable one as the destination of the lane-to-row transpose.
    const float* rowPointers[wideLanes];
    float* writableRows[wideLanes];

    Buffers()
    {
        for (int k = 0; k < wideLanes; ++k)
        {
            const auto lane = static_cast<size_t> (k);
            for (int i = 0; i < wideChunk; ++i)
                rows[lane][static_cast<size_t> (i)] = valueAt (k, i);
            rowPointers[lane] = writableRows[lane] = rows[lane];
        }
        // Slots the transpose does not write keep the untouched marker.
        for (auto& sample : lanes)
            for (auto& v : sample)
                v = untouched;
    }

    // For example, lane 3 sample 7 holds 3007. Values stay distinct while a chunk has fewer than
    // 1000 samples.
    static float valueAt (int lane, int i) { return static_cast<float> (1000 * lane + i); }
};

// Walks the chunk 16 samples a block, so n = 17 takes two blocks starting at 0 and 16. Only the
// first n samples are checked afterwards.
__attribute__ ((target ("avx512f"))) void toLanes16 (Buffers& b, int n)
{
    for (int first = 0; first < n; first += 16)
        transposeBlock (b.rowPointers, b.lanes, first);
}

// Unlike the forward block, this one is also given lanes and n, so it can leave absent filters'
// rows and samples past the chunk's end alone.
__attribute__ ((target ("avx512f"))) void toRows16 (Buffers& b, int lanes, int n)
{
    for (int first = 0; first < n; first += 16)
        transposeBlockToRows (b.lanes, b.writableRows, lanes, first, n);
}

// Calls gatherPort from a function compiled for AVX-512.
__attribute__ ((target ("avx512f"))) void gather16 (const float* in, int stride, float* out, int n)
{
    gatherPort (in, stride, out, n);
}

class LaneTransposesTest : public EveryLevel
{
protected:
    void SetUp() override
    {
        EveryLevel::SetUp();
        // At width 1 none of these routines is used, so the test is skipped.
        if (width() == 1)
            GTEST_SKIP() << "the scalar filter reads its ports directly";
    }
};
SATFILTER_EVERY_LEVEL (LaneTransposesTest);

// The sizes sit on both sides of multiples of 4 and 16, so partial vectors and partial blocks at
// the tail are exercised.
const int sizes[] { 1, 3, 4, 5, 15, 16, 17, 100, 127, 128 };
} // namespace

TEST_P (LaneTransposesTest, RowsBecomeLanesSampleBySample)
{
    for (int n : sizes)
    {
        SCOPED_TRACE (testing::Message() << n << " samples");
        // Allocated anew for each size, so no earlier run's writes remain.
        const auto b = std::make_unique<Buffers>();
        // Widths 4 and 8 both take the SSE path.
        if (width() == 16)
            toLanes16 (*b, n);
        else
            transposeRowsSse (b->rowPointers, &b->lanes[0][0], n);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < wideLanes; ++k)
                ASSERT_EQ (b->lanes[static_cast<size_t> (i)][static_cast<size_t> (k)], Buffers::valueAt (k, i))
                    << "sample " << i << ", lane " << k;
    }
}

TEST_P (LaneTransposesTest, LanesBecomeRowsEndingAfterTheChunk)
{
    // Only the lanes of the filters present, and no row written past the chunk's end.
    for (int lanes : { 2, 6, 10, 16 })
        for (int n : sizes)
        {
            SCOPED_TRACE (testing::Message() << lanes << " lanes, " << n << " samples");
            const auto b = std::make_unique<Buffers>();
            for (int i = 0; i < wideChunk; ++i)
                for (int k = 0; k < wideLanes; ++k)
                {
                    // The lanes carry negated values, so a result cannot be mistaken for a row's
                    // initial pattern.
                    b->lanes[static_cast<size_t> (i)][static_cast<size_t> (k)] = -Buffers::valueAt (k, i);
                    b->rows[static_cast<size_t> (k)][static_cast<size_t> (i)] = untouched;
                }
            if (width() == 16)
                toRows16 (*b, lanes, n);
            else
                transposeToRowsSse (&b->lanes[0][0], b->writableRows, lanes, n);
            // With lanes = 6 and n = 17, rows 0 to 5 must hold samples 0 to 16 and every other
            // slot must still be untouched.
            for (int k = 0; k < wideLanes; ++k)
                for (int i = 0; i < wideChunk; ++i)
                    ASSERT_EQ (b->rows[static_cast<size_t> (k)][static_cast<size_t> (i)],
                               k < lanes && i < n ? -Buffers::valueAt (k, i) : untouched)
                        << "lane " << k << ", sample " << i;
        }
}

TEST_P (LaneTransposesTest, PortsAreGatheredIntoRows)
{
    // A port read sample by sample, or a constant (stride 0) repeated.
    alignas (64) float port[wideChunk + 16];
    // Values run -7, -6.5, -6, …, so each sample of the port is distinct.
    for (int i = 0; i < wideChunk + 16; ++i)
        port[i] = 0.5f * static_cast<float> (i) - 7.0f;
    for (int stride : { 0, 1 })
        for (int n : sizes)
        {
            SCOPED_TRACE (testing::Message() << "stride " << stride << ", " << n << " samples");
            alignas (64) float row[wideChunk];
            std::fill (row, row + wideChunk, untouched);
            if (width() == 16)
                gather16 (port + 3 * stride, stride, row, n);
            else
                gatherPortSse (port + 3 * stride, stride, row, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (row[i], port[3 * stride + i * stride]) << i;
        }
}
