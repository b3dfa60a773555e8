// The whole processor's output against committed values: every golden scene (ProcessorScenes.h)
// is rendered from a new processor and its output hash compared with ProcessorHashes.txt beside
// this file. A change of the sound by one bit of one sample fails here, so an optimisation that
// passes kept the sound exactly.
//
// CTest runs each scene once per SIMD level, with PELLIN_SIMD_LEVEL set to scalar, sse2, avx2 or
// avx512 (the tests' names end in the level); a level this machine's processor lacks is skipped
// and says so. All levels must give the same hashes. Run by hand without the variable, the
// executable tests the level the engine picks for itself.
//
// After a deliberate change of the sound, regenerate the expected values and commit them with the
// change, saying in the commit why the sound changed:
//     <build>/tests/processor/processor_golden_tests --regenerate
// renders every scene and rewrites ProcessorHashes.txt in the source tree.

#include "engine/ugens/UGNoise.h"
#include "tests/processor/golden/ProcessorScenes.h"
#include "tests/support/TemporaryHome.h"
#if __has_include("engine/simd/SimdLevel.h")
# include "engine/simd/SimdLevel.h"
#endif

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace processor_scenes
{
// Failure messages name the scene instead of dumping its bytes.
void PrintTo (const Scene& scene, std::ostream* out) { *out << scene.name; }
} // namespace processor_scenes

namespace
{
namespace ps = processor_scenes;

const char* const hashesFile = PELLIN_GOLDEN_HASHES_FILE;
const char* const regenerateFlag = "--regenerate";

std::string hex (uint64_t hash)
{
    char text[17];
    std::snprintf (text, sizeof text, "%016llx", static_cast<unsigned long long> (hash));
    return text;
}

/** The committed hashes by scene name; empty when the file cannot be read. */
std::map<std::string, std::string> readExpected()
{
    std::map<std::string, std::string> expected;
    std::ifstream in (hashesFile);
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name, hash;
        if (fields >> name >> hash)
            expected[name] = hash;
    }
    return expected;
}

int regenerate()
{
    std::ofstream out (hashesFile);
    out << "# Output hashes of the whole processor over the golden scenes of\n"
           "# tests/processor/golden/ProcessorScenes.cpp, one scene a line: its name, then the 64-bit\n"
           "# FNV-1a hash of its output. Written by processor_golden_tests "
        << regenerateFlag << "; do not edit by hand.\n";
    for (const auto& scene : ps::goldenScenes())
    {
        const auto line = std::string (scene.name) + " " + hex (ps::renderHash (scene));
        out << line << "\n";
        std::printf ("%s\n", line.c_str());
    }
    out.close();
    if (! out)
    {
        std::fprintf (stderr, "Could not write %s.\n", hashesFile);
        return 1;
    }
    std::printf ("Wrote %s.\n", hashesFile);
    return 0;
}

#if __has_include("engine/simd/SimdLevel.h")
/** Skips a test when PELLIN_SIMD_LEVEL asks for a level this machine's processor lacks, and
    checks that the engine took the level asked for. */
class SimdLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* requested = std::getenv ("PELLIN_SIMD_LEVEL");
        if (requested == nullptr || *requested == 0)
            return;
        const auto level = parseSimdLevel (requested);
        ASSERT_TRUE (level.has_value()) << "PELLIN_SIMD_LEVEL=" << requested
                                        << " names no SIMD level (scalar, sse2, avx2, avx512)";
        if (*level > cpuSimdLevel())
            GTEST_SKIP() << "This machine's processor has no " << requested << " (its widest level is "
                         << simdLevelName (cpuSimdLevel()) << "), so that code cannot run here.";
        ASSERT_EQ (activeSimdLevel(), *level) << "the engine did not take PELLIN_SIMD_LEVEL=" << requested;
    }
};
#else
// Until the engine has a SIMD switch, the variable changes nothing; the feature sets of the
// levels are asked of the processor here, so that the same levels are skipped.
bool machineHas (const std::string& level)
{
# if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (level == "sse2")
        return __builtin_cpu_supports ("sse2");
    if (level == "avx2")
        return avx2;
    if (level == "avx512")
        return avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
# endif
    return level == "scalar";
}

/** Skips a test when PELLIN_SIMD_LEVEL asks for a level this machine's processor lacks. */
class SimdLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* requested = std::getenv ("PELLIN_SIMD_LEVEL");
        if (requested == nullptr || *requested == 0)
            return;
        const std::string level = requested;
        ASSERT_TRUE (level == "scalar" || level == "sse2" || level == "avx2" || level == "avx512")
            << "PELLIN_SIMD_LEVEL=" << level << " names no SIMD level (scalar, sse2, avx2, avx512)";
        if (! machineHas (level))
            GTEST_SKIP() << "This machine's processor has no " << level << ", so that code cannot run here.";
    }
};
#endif

class GoldenOutput : public SimdLevelTest, public ::testing::WithParamInterface<ps::Scene>
{};

TEST_P (GoldenOutput, OutputHashIsTheCommittedOne)
{
    const auto& scene = GetParam();
    const auto expected = readExpected();
    const auto found = expected.find (scene.name);
    ASSERT_NE (found, expected.end()) << hashesFile << " has no hash for " << scene.name
                                      << "; a new scene needs processor_golden_tests " << regenerateFlag;
    EXPECT_EQ (hex (ps::renderHash (scene)), found->second)
        << "The processor's output changed. If the change of sound is meant, run processor_golden_tests "
        << regenerateFlag << " and commit " << hashesFile << " with the change.";
}

INSTANTIATE_TEST_SUITE_P (Scenes, GoldenOutput, ::testing::ValuesIn (ps::goldenScenes()),
                          [] (const ::testing::TestParamInfo<ps::Scene>& scene) { return scene.param.name; });

using GoldenScenes = SimdLevelTest;

TEST_F (GoldenScenes, TheExpectedValuesNameExactlyTheScenes)
{
    std::set<std::string> names;
    for (const auto& scene : ps::goldenScenes())
        names.insert (scene.name);
    std::set<std::string> listed;
    for (const auto& [name, hash] : readExpected())
        listed.insert (name);
    EXPECT_EQ (listed, names) << "in " << hashesFile;
}

TEST_F (GoldenScenes, ASceneRepeatsWhateverRanBeforeIt)
{
    // A busy scene: its random LFO takes noise seeds, and its grains draw from the shared generator.
    const auto& scene = ps::goldenScenes()[2];
    const auto first = ps::renderHash (scene);
    for (int i = 0; i < 3; ++i)
        juce::Random::getSystemRandom().nextInt();
    const UGNoise takesASeed;
    EXPECT_EQ (ps::renderHash (scene), first);
}
} // namespace

int main (int argc, char** argv)
{
    // The processor writes settings and a log; they go to a home of this process's own.
    const TemporaryHome home ("pellin-golden");
    if (! home.isValid())
        return 1;

    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], regenerateFlag) == 0)
            return regenerate();
    return RUN_ALL_TESTS();
}
