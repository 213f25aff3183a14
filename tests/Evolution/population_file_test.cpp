// The population file: round trip, per-track names, older versions, and
// damaged or foreign files that must change nothing.
#include <bit>
#include <cmath>

#include "Neural/bytestream.h"
#include "plugin_fixture.h"

namespace {

// A population file for the small network (18 weights, 9 inputs).
struct FileSpec {
    std::string name = "EVOLUTION!";
    std::int32_t version = 3;
    std::int32_t generation = 7;
    std::string track = "long";
    std::int32_t savedCount = 3;
    std::int32_t weights = 18;
    std::int32_t entries = 9;
    int genomes = 3;  // genomes actually written
};

std::string BuildFile(const FileSpec& spec) {
    std::string bytes;
    neural::ByteWriter out(bytes);
    WriteAIFileHeader(out, MakeAIFileHeader(spec.name));
    out.Int32(spec.version);
    if (spec.version >= 2) {
        out.Int32(spec.generation);
        out.Int32(static_cast<std::int32_t>(spec.track.size()));
        out.Bytes(spec.track.data(), spec.track.size());
    }
    out.Int32(spec.savedCount);
    out.Int32(spec.weights);
    out.Int32(spec.entries);
    for (int i = 0; i < spec.entries; ++i) {
        out.Float(-static_cast<float>(i));
        out.Float(static_cast<float>(i));
    }
    for (int g = 0; g < spec.genomes; ++g) {
        for (int w = 0; w < spec.weights; ++w)
            out.Float(static_cast<float>(g) + static_cast<float>(w) / 100.0f);
        out.Float(10.0f * static_cast<float>(g));  // mean fitness
        out.Int32(100 + g);                        // identifier
        out.Int32(g + 1);                          // evaluations
        if (spec.version >= 3) {
            out.Float(60.0f + static_cast<float>(g));
            out.Int32(2 * g);
        }
    }
    return bytes;
}

// The file with four bytes replaced, counted back from its end: the last
// genome ends with its weights, fitness, identifier, evaluations, mean lap
// time and laps.
std::string PatchedFromEnd(const std::string& bytes, std::size_t fromEnd, std::uint32_t value) {
    std::string patch;
    neural::ByteWriter(patch).UInt32(value);
    return std::string(bytes).replace(bytes.size() - fromEnd, 4, patch);
}

std::string PatchedFromEnd(const std::string& bytes, std::size_t fromEnd, float value) {
    return PatchedFromEnd(bytes, fromEnd, std::bit_cast<std::uint32_t>(value));
}

class PopulationFile : public PluginTest {};

TEST_F(PopulationFile, PerTrackNamesGoBetweenBaseNameAndExtension) {
    struct Case {
        const char *file, *expected;
    };
    const Case cases[] = {{"ai/Name.nn", "ai/Name_long.nn"},
                          {"ai\\Name.nn", "ai\\Name_long.nn"},
                          {"Name", "Name_long"},
                          {"ai.v2/Name", "ai.v2/Name_long"},
                          {"a.b/c.d.nn", "a.b/c.d_long.nn"}};
    for (const Case& c : cases)
        EXPECT_EQ(PerTrackFileName(c.file, "long"), c.expected) << c.file;
}

TEST_F(PopulationFile, SavedPopulationLoadsBackWithTheNextGeneration) {
    SEvolution* ai = Create(1);
    ASSERT_NE(ai, nullptr);
    auto& population = g_Evolution.m_Population;
    population[1].m_fMeanFitness = 12.5f;
    population[1].m_nEvaluations = 3;
    population[1].m_fMeanLapTime = 71.25f;
    population[1].m_nLaps = 2;
    g_Evolution.m_nGeneration = 5;
    const std::vector<SGenome> saved = population;
    const std::vector<Normalizer> normalizer = ai->m_pNet->GetNormalizer();
    ASSERT_EQ(ai->Serialize("ai/evo.nn", true, true), 1);
    const std::string bytes = ReadFile("ai/evo_long.nn");
    EXPECT_EQ(bytes.size(), 36u + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8 * 9 + 4 * (4 * 18 + 20));
    EXPECT_EQ(bytes.substr(0, 11), std::string("EVOLUTION!\0", 11));

    DestroyAll();
    g_Evolution = SEvolutionState{};
    m_Messages.Clear();
    ai = Create(1);
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(m_Messages.Messages().empty());
    EXPECT_EQ(g_Evolution.m_nGeneration, 6);
    ASSERT_EQ(population.size(), saved.size());
    for (const SGenome& genome : saved) {
        const auto it = std::find_if(population.begin(), population.end(), [&](const SGenome& g) {
            return g.m_nIdentifier == genome.m_nIdentifier;
        });
        ASSERT_NE(it, population.end());
        EXPECT_EQ(it->m_Weights, genome.m_Weights);
        EXPECT_EQ(it->m_fMeanFitness, genome.m_fMeanFitness);
        EXPECT_EQ(it->m_nEvaluations, genome.m_nEvaluations);
        EXPECT_EQ(it->m_fMeanLapTime, genome.m_fMeanLapTime);
        EXPECT_EQ(it->m_nLaps, genome.m_nLaps);
    }
    const std::vector<Normalizer> loaded = ai->m_pNet->GetNormalizer();
    ASSERT_EQ(loaded.size(), normalizer.size());
    EXPECT_EQ(loaded[0].m_fMax, normalizer[0].m_fMax);
}

TEST_F(PopulationFile, ThePerTrackFileIsPreferredToThePlainOne) {
    FileSpec plain;
    plain.generation = 1;
    FileSpec perTrack;
    perTrack.generation = 9;
    WriteFile("ai/evo.nn", BuildFile(plain));
    WriteFile("ai/evo_long.nn", BuildFile(perTrack));
    ASSERT_NE(Create(1), nullptr);
    EXPECT_EQ(g_Evolution.m_nGeneration, 10);
    DestroyAll();
    std::filesystem::remove("ai/evo_long.nn");
    ASSERT_NE(Create(1), nullptr);
    EXPECT_EQ(g_Evolution.m_nGeneration, 2);
}

TEST_F(PopulationFile, EveryVersionLoadsWhatItHolds) {
    struct Case {
        std::int32_t version;
        int generation;
        float lapTime;  // of the genome with identifier 101
    };
    for (const Case c : {Case{1, 0, 0}, Case{2, 8, 0}, Case{3, 8, 61}}) {
        SCOPED_TRACE(c.version);
        FileSpec spec;
        spec.version = c.version;
        WriteFile("ai/evo.nn", BuildFile(spec));
        g_Evolution = SEvolutionState{};
        m_Messages.Clear();
        ASSERT_NE(Create(1), nullptr);
        EXPECT_TRUE(m_Messages.Messages().empty());
        EXPECT_EQ(g_Evolution.m_nGeneration, c.generation);
        const auto& population = g_Evolution.m_Population;
        ASSERT_EQ(population.size(), 4u);  // three from the file, one new
        const auto it = std::find_if(population.begin(), population.end(),
                                     [](const SGenome& g) { return g.m_nIdentifier == 101; });
        ASSERT_NE(it, population.end());
        EXPECT_EQ(it->m_Weights[17], 1.17f);
        EXPECT_EQ(it->m_fMeanLapTime, c.lapTime);
        EXPECT_EQ(it->m_nEvaluations, 2);
        DestroyAll();
    }
}

TEST_F(PopulationFile, ASavedCountAboveThePopulationSizeReadsThePopulationSize) {
    WriteScript(SmallScript(2));
    FileSpec spec;
    WriteFile("ai/evo.nn", BuildFile(spec));
    ASSERT_NE(Create(1), nullptr);
    ASSERT_EQ(g_Evolution.m_Population.size(), 2u);
    EXPECT_TRUE(m_Messages.Messages().empty());
}

TEST_F(PopulationFile, DamagedOrForeignFilesChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* caption;
        const char* text;
    };
    FileSpec wrongName;
    wrongName.name = "NEURAL!";
    FileSpec wrongWeights;
    wrongWeights.weights = 17;
    FileSpec wrongEntries;
    wrongEntries.entries = 8;
    FileSpec hugeTrack;
    hugeTrack.track = std::string(300, 'x');
    FileSpec futureVersion;
    futureVersion.version = 9;
    FileSpec negativeCount;
    negativeCount.savedCount = -1;
    FileSpec fewerGenomes;
    fewerGenomes.genomes = 2;
    const std::string good = BuildFile(FileSpec{});
    const char* damaged = "The Evolution file ai/bad.nn is damaged or was cut short; it is not used.";
    // From the end: laps 4, lap time 8, evaluations 12, fitness 20, the last
    // weight 24; the first normalizer minimum before three genomes of 92
    // bytes and nine pairs.
    const std::size_t firstMinimum = 3 * 92 + 9 * 8;
    const Case cases[] = {
        {"foreign header", BuildFile(wrongName), "Error Dll",
         "This is not a valid Evolution file (wrong file header)"},
        {"short header", good.substr(0, 20), "Error Dll",
         "This is not a valid Evolution file (wrong file header)"},
        {"cut in the counts", good.substr(0, 50), "Error Dll", damaged},
        {"cut in a genome", good.substr(0, good.size() - 1), "Error Dll", damaged},
        {"trailing bytes", good + "x", "Error Dll", damaged},
        {"fewer genomes than saved", BuildFile(fewerGenomes), "Error Dll", damaged},
        {"track name too long", BuildFile(hugeTrack), "Error Dll", damaged},
        {"negative genome count", BuildFile(negativeCount), "Error Dll", damaged},
        {"lap time NaN", PatchedFromEnd(good, 8, NAN), "Error Dll", damaged},
        {"lap time infinite", PatchedFromEnd(good, 8, -INFINITY), "Error Dll", damaged},
        {"lap time beyond int", PatchedFromEnd(good, 8, 2.2e9f), "Error Dll", damaged},
        {"fitness infinite", PatchedFromEnd(good, 20, INFINITY), "Error Dll", damaged},
        {"weight NaN", PatchedFromEnd(good, 24, NAN), "Error Dll", damaged},
        {"normalizer NaN", PatchedFromEnd(good, firstMinimum, NAN), "Error Dll", damaged},
        {"negative evaluations", PatchedFromEnd(good, 12, 0xFFFFFFFFu), "Error Dll", damaged},
        {"negative laps", PatchedFromEnd(good, 4, 0x80000000u), "Error Dll", damaged},
        {"wrong weight count", BuildFile(wrongWeights), "Error", "Wrong number of weights"},
        {"wrong normalizer size", BuildFile(wrongEntries), "Error", "Wrong number of normalizer entries"},
        {"unknown version", BuildFile(futureVersion), "Error Dll",
         "This Evolution file has an unknown format version; it is not used."},
    };
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    g_Evolution.m_nGeneration = 4;
    const std::vector<SGenome> before = g_Evolution.m_Population;
    const std::vector<Normalizer> normalizer = ai->m_pNet->GetNormalizer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("ai/bad.nn", c.bytes);
        m_Messages.Clear();
        EXPECT_EQ(ai->Serialize("ai/bad.nn", false, true), 0);
        ASSERT_EQ(m_Messages.Messages().size(), 1u);
        EXPECT_EQ(m_Messages.Messages()[0].caption, c.caption);
        EXPECT_EQ(m_Messages.Messages()[0].text, c.text);
        EXPECT_EQ(g_Evolution.m_nGeneration, 4);
        ASSERT_EQ(g_Evolution.m_Population.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(g_Evolution.m_Population[i].m_Weights, before[i].m_Weights);
        EXPECT_EQ(ai->m_pNet->GetNormalizer().size(), normalizer.size());
        EXPECT_EQ(ReadFile("ai/bad.nn"), c.bytes);
    }
}

TEST_F(PopulationFile, AnEmptyPopulationIsNeverSaved) {
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    WriteFile("ai/evo.nn", "keep");
    g_Evolution.m_Population.clear();
    EXPECT_EQ(ai->Serialize("ai/evo.nn", true, false), 0);
    EXPECT_EQ(ReadFile("ai/evo.nn"), "keep");
}

}  // namespace
