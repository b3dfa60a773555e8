// Feeds truncated and bit-flipped state blocks, preset files, bank files and VST program and bank
// files to the processor core. Whatever is refused must leave the current state exactly as it was;
// nothing may crash or read outside its input. The generator is seeded, so a failure repeats.

#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/util/ModifiedFlag.h"
#include "storage/library/FileSystem.h"
#include "storage/presets/StateBlob.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace core_testing;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Counts change notifications from the document state; the fuzz tests take an unchanged count to
// mean the input was refused.
struct ChangeCounter : Broadcaster::Listener
{
    void changed (Broadcaster*) override { ++count; }
    int count = 0;
};

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Builds a minimal VST file: a zeroed header of 60 bytes (program) or 160 bytes (bank) starting
// with 12 magic bytes, the chunk size big-endian at offset 56 or 156, then the chunk. A 300-byte
// chunk puts 00 00 01 2C there.
Bytes vstFile (bool bank, const Bytes& chunk)
{
    Bytes bytes (bank ? 160u : 60u, 0);
    const char* magic = bank ? "CcnK\0\0\0\0FBCh" : "CcnK\0\0\0\0FPCh";
    std::copy (magic, magic + 12, bytes.begin());
    const auto size = static_cast<std::uint32_t> (chunk.size());
    const size_t at = bank ? 156u : 56u;
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t> (size >> (24 - 8 * i));
    bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

/** Cuts the input at a random length, or flips one to eight random bits, or both. */
Bytes mutate (const Bytes& input, std::mt19937& random)
{
    Bytes out = input;
    // Kind 0 only cuts, 1 only flips and 2 does both. A cut keeps at most size - 1 bytes, so it
    // always shortens the input, and an empty input comes back unchanged.
    const int kind = std::uniform_int_distribution<int> (0, 2) (random);

    if (kind != 1 && ! out.empty())
        out.resize (std::uniform_int_distribution<size_t> (0, out.size() - 1) (random));

    if (kind != 0 && ! out.empty())
    {
        // Flips land in the first bytes more often, where the headers and lengths are.
        const int flips = std::uniform_int_distribution<int> (1, 8) (random);
        for (int f = 0; f < flips; ++f)
        {
            // Half of the flips are limited to the first 200 bytes, or to the whole input when it
            // is shorter.
            const size_t limit = std::uniform_int_distribution<int> (0, 1) (random) == 0
                ? std::min<size_t> (out.size(), 200)
                : out.size();
            const auto at = std::uniform_int_distribution<size_t> (0, limit - 1) (random);
            out[at] ^= static_cast<std::uint8_t> (1u << std::uniform_int_distribution<int> (0, 7) (random));
        }
    }
    return out;
}

class StateFuzzTest : public testing::Test
{
protected:
    // Parameter i gets 0.125 × (i mod 8), e.g. 0.875 for i = 7 and 0 for i = 8. The document is
    // named and given one link, and that state is kept as the reference.
    void SetUp() override
    {
        core = std::make_unique<TestCore>();
        core->getDocumentState().addListener (&changes);
        for (int i = 0; i < core->getNumParameters(); ++i)
            core->setValue (i, 0, 0.125f * static_cast<float> (i % 8));
        core->getDocumentState().getAttributes().setName ("reference");
        core->getMidiPrograms()->setLink (11, "eleven", "[Fact]/11");
        core->getStateInformation (reference);
    }

    void TearDown() override { core->getDocumentState().removeListener (&changes); }

    /** Returns to the reference state after an input that loaded. */
    void backToReference()
    {
        core->setStateInformation (reference.getData(), static_cast<int> (reference.getSize()));
        core->getModifiedFlag()->setModified (true); // so that the same URL loads again
    }

    // The written state as text; equal strings mean the whole written state matched.
    juce::String currentState()
    {
        juce::MemoryBlock block;
        core->getStateInformation (block);
        return block.toString();
    }

    std::unique_ptr<TestCore> core;
    ChangeCounter changes;
    juce::MemoryBlock reference;
};
} // namespace

TEST_F (StateFuzzTest, BrokenStateBlocksAreRefusedAndChangeNothing)
{
    // The bank seed holds three copies of the reference program, with CurrentProgram 1.
    auto bank = juce::parseXML ("<Bank CurrentProgram=\"1\"/>");
    for (int i = 0; i < 3; ++i)
        bank->addChildElement (
            presets::readStateBlob (reference.getData(), static_cast<int> (reference.getSize())).release());
    juce::MemoryBlock bankBlock;
    presets::writeStateBlob (*bank, bankBlock);
    const Bytes seeds[] = { toBytes (reference), toBytes (bankBlock) };

    // Restores the reference once, so expected is in the same form that every later comparison
    // sees after backToReference.
    backToReference();
    const auto expected = currentState();
    // A fixed seed makes each case number repeat on every run.
    std::mt19937 random (20261213);
    int refused = 0;
    const int cases = 2000;

    for (int n = 0; n < cases; ++n)
    {
        // Even cases mutate the program block and odd cases the bank block.
        const auto input = mutate (seeds[n % 2], random);
        const int before = changes.count;
        core->setStateInformation (input.data(), static_cast<int> (input.size()));
        ASSERT_FALSE (core->isSuspended()) << n;

        // No change notification means the input was refused, and then the state must be
        // byte-for-byte the reference.
        if (changes.count == before)
        {
            ++refused;
            ASSERT_EQ (currentState(), expected) << "case " << n;
        }
        else
        {
            // What loads is a whole preset, never a broken one that left a fresh document behind.
            ASSERT_NE (core->getDocumentState().getAttributes().getName(), "untitled preset") << "case " << n;
            backToReference();
            ASSERT_EQ (currentState(), expected);
        }
    }
    EXPECT_GT (refused, cases / 2) << "most broken blocks are refused";
}

TEST_F (StateFuzzTest, BrokenPresetBankAndVstFilesAreRefusedAndChangeNothing)
{
    const auto program = presets::readStateBlob (reference.getData(), static_cast<int> (reference.getSize()));
    juce::XmlElement bank ("Bank");
    bank.addChildElement (new juce::XmlElement (*program));
    bank.addChildElement (new juce::XmlElement (*program));
    juce::MemoryBlock programBlock, bankBlock;
    presets::writeStateBlob (*program, programBlock);
    presets::writeStateBlob (bank, bankBlock);
    const auto programText = program->toString().toStdString();
    const auto bankText = bank.toString().toStdString();

    struct Seed
    {
        const char* file;
        const char* url;
        Bytes bytes;
    };
    // Each seed is written to its file under [User]/fuzz and loaded by its URL; bank URLs end in
    // the program index, and one.fxb is a bank file that wraps a single program's blob.
    const Seed seeds[] = {
        { "fuzz.xml", "[User]/fuzz/fuzz.xml", Bytes (programText.begin(), programText.end()) },
        { "bank.xml", "[UsBk]/fuzz/bank.xml/2", Bytes (bankText.begin(), bankText.end()) },
        { "p.fxp", "[UsFp]/fuzz/p.fxp", vstFile (false, toBytes (programBlock)) },
        { "b.fxb", "[UsFb]/fuzz/b.fxb/1", vstFile (true, toBytes (bankBlock)) },
        { "one.fxb", "[UsFb]/fuzz/one.fxb/0", vstFile (true, toBytes (programBlock)) },
    };

    backToReference();
    const auto expected = currentState();
    const auto folder = filesystem::toFile (core->getFileSystem().resolve ("[User]/fuzz"));
    folder.createDirectory();
    std::mt19937 random (4242);
    int refused = 0;
    const int cases = 1500;

    for (int n = 0; n < cases; ++n)
    {
        const auto& seed = seeds[static_cast<size_t> (n) % std::size (seeds)];
        const auto input = mutate (seed.bytes, random);
        // Overwrites the seed's file every case, so each load reads only this case's bytes.
        ASSERT_TRUE (folder.getChildFile (seed.file).replaceWithData (input.data(), input.size()));

        const int before = changes.count;
        core->loadPreset (seed.url);
        ASSERT_FALSE (core->isSuspended()) << n;

        if (changes.count == before)
        {
            ++refused;
            ASSERT_EQ (currentState(), expected) << "case " << n << " " << seed.url;
        }
        else
        {
            ASSERT_NE (core->getDocumentState().getAttributes().getName(), "untitled preset")
                << "case " << n << " " << seed.url;
            backToReference();
        }
    }
    EXPECT_GT (refused, cases / 2);
    // Removes the fuzz folder so its files do not remain in the library.
    folder.deleteRecursively();
}
