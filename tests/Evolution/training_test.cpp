// Training sets: reading, the input job, population training and jobs whose
// AI is gone.
#include <cmath>
#include <cstring>

#include "Neural/bytestream.h"
#include "plugin_fixture.h"

namespace {

using testing::HasSubstr;

class TrainingSetWriter {
public:
    TrainingSetWriter& Header(const std::string& track, int firstID = 0) {
        m_out.Int32(static_cast<std::int32_t>(track.size() + 1));
        m_out.Bytes(track.c_str(), track.size() + 1);
        m_out.Int32(1);
        for (int i = 0; i < 10; ++i)
            m_out.Int32(firstID + i);
        return *this;
    }
    TrainingSetWriter& Samples(int count) {
        for (int i = 0; i < count; ++i) {
            SBikeState s{};
            s.m_nNextWayPoint = i % 50;
            s.m_vPosition = {static_cast<float>(10 * i), -2000, 0};
            s.m_vXAxis = {0, -1, 0};
            s.m_vYAxis = {-1, 0, 0};
            s.m_vVelocity = {static_cast<float>(100 + i), 0, 0};
            s.m_fSteering = (i % 3 - 1) * 0.5f;
            s.m_fThrottle = -0.5f;
            Sample(s);
        }
        return *this;
    }
    TrainingSetWriter& Sample(const SBikeState& s) {
        unsigned char raw[100];
        std::memcpy(raw, &s, sizeof raw);
        m_out.Int32(0);
        m_out.Bytes(raw, sizeof raw);
        return *this;
    }
    TrainingSetWriter& Raw(const std::string& bytes) {
        m_out.Bytes(bytes.data(), bytes.size());
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    neural::ByteWriter m_out{m_bytes};
};

class Training : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        std::filesystem::create_directories("trainingset");
    }
};

// Each recording's header starts an entry; a header without samples leaves
// none. (A cut chunk refuses the whole file: UnusableFilesQueueNothing.)
TEST_F(Training, ReadingKeepsEntriesWithSamples) {
    TrainingSetWriter set;
    set.Header("tracks/a.tra").Header("tracks/b.tra").Samples(3).Header("tracks/c.tra").Samples(2);
    WriteFile("trainingset/t.sav", set.Bytes());
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->ReadTrainingSetAndQueue("trainingset/t.sav"));
    const auto& entries = g_TrainingSet.m_Entries;
    ASSERT_EQ(entries.size(), 2u);  // the header without samples left no entry
    EXPECT_EQ(entries[0].m_TrackName, "tracks/b.tra");
    EXPECT_EQ(entries[0].m_nNumSamples, 3);
    EXPECT_EQ(entries[1].m_TrackName, "tracks/c.tra");
    EXPECT_EQ(g_TrainingSet.Total(), 5);
    EXPECT_EQ(g_Fake.m_Jobs.size(), 1u);

    // The same file again is not read again (it is gone) but queues again.
    std::filesystem::remove("trainingset/t.sav");
    ASSERT_TRUE(ai->ReadTrainingSetAndQueue("trainingset/t.sav"));
    EXPECT_EQ(g_Fake.m_Jobs.size(), 2u);
}

// A training set that cannot be used is refused with one box that names the
// file and why; nothing of it is kept and no job is queued.
TEST_F(Training, UnusableFilesQueueNothing) {
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    TrainingSetWriter empty;
    empty.Header("tracks/a.tra");
    WriteFile("trainingset/empty.sav", empty.Bytes());
    TrainingSetWriter absurd;
    absurd.Raw(std::string("\xff\xff\xff\x7f", 4)).Samples(2);  // a header claiming 2 GB
    WriteFile("trainingset/absurd.sav", absurd.Bytes());
    // A value that is not a number in any sample damages the whole file.
    SBikeState nan{};
    nan.m_vVelocity.x = NAN;
    SBikeState infinite{};
    infinite.m_fReserved = -INFINITY;
    WriteFile("trainingset/nan.sav",
              TrainingSetWriter().Header("tracks/a.tra").Samples(2).Sample(nan).Bytes());
    WriteFile("trainingset/inf.sav", TrainingSetWriter().Header("tracks/a.tra").Sample(infinite).Bytes());
    // A recording cut short (a write stopped half-way, a copy cut off): its
    // whole samples are not used either.
    const std::string whole = TrainingSetWriter().Header("tracks/a.tra").Samples(3).Bytes();
    const std::size_t header = TrainingSetWriter().Header("tracks/a.tra").Bytes().size();
    WriteFile("trainingset/cutsample.sav", whole.substr(0, whole.size() - 30));
    WriteFile("trainingset/cuttag.sav", whole + std::string(2, '\0'));
    WriteFile("trainingset/cutheader.sav", whole + whole.substr(0, 20));
    std::filesystem::create_directories("trainingset/folder.sav");
    struct Case {
        const char* file;
        std::string text;
    };
    const std::string cutSample =
        "The Training Set file trainingset/cutsample.sav is cut off: the file ends inside "
        "the sample at byte " +
        std::to_string(header + 2 * 104) + ".";
    const std::string cutTag =
        "The Training Set file trainingset/cuttag.sav is cut off: the file ends inside the "
        "chunk tag at byte " +
        std::to_string(whole.size()) + ".";
    const std::string cutHeader =
        "The Training Set file trainingset/cutheader.sav is cut off: the file ends inside "
        "the header at byte " +
        std::to_string(whole.size()) + ".";
    const Case cases[] = {
        {"trainingset/missing.sav",
         "Could not open Training Set file trainingset/missing.sav: No such file or directory."},
        {"trainingset/folder.sav",
         "Could not open Training Set file trainingset/folder.sav: Is a directory."},
        {"trainingset/empty.sav", "The Training Set file trainingset/empty.sav holds no samples."},
        {"trainingset/absurd.sav",
         "The Training Set file trainingset/absurd.sav is cut off: the file ends inside the header at byte "
         "0."},
        {"trainingset/cutsample.sav", cutSample},
        {"trainingset/cuttag.sav", cutTag},
        {"trainingset/cutheader.sav", cutHeader},
        {"trainingset/nan.sav",
         "The Training Set file trainingset/nan.sav is damaged: a sample holds a value that is not a "
         "number."},
        {"trainingset/inf.sav", "The Training Set file trainingset/inf.sav is damaged"},
    };
    for (const Case& c : cases) {
        m_Messages.Clear();
        ai->GenerateAIFromTrainingSet(c.file);
        ASSERT_EQ(m_Messages.Messages().size(), 1u) << c.file;
        EXPECT_EQ(m_Messages.Messages()[0].caption, "Error Dll");
        EXPECT_THAT(m_Messages.Messages()[0].text, HasSubstr(c.text));
        EXPECT_TRUE(g_Fake.m_Jobs.empty());
        EXPECT_EQ(g_TrainingSet.Total(), 0);
        EXPECT_EQ(ai->CanAIBeOptimisedUsingGA(), 1);
    }
}

TEST_F(Training, InputJobLoadsTracksWarnsOnForeignIdentifiersAndInstallsRanges) {
    TrainingSetWriter set;
    set.Header("tracks/b.tra", 0).Samples(3).Header("tracks/c.tra", 5).Samples(4);
    WriteFile("trainingset/t.sav", set.Bytes());
    g_Fake.m_UniqueIDs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SNeural base;  // the plain AI base: its own training iterations
    WriteFile("ai/neural.lua", NeuralScript());
    ASSERT_TRUE(base.CreateAI("ai/base.nn", 0));
    base.GenerateAIFromTrainingSet("trainingset/t.sav");
    const std::vector<std::string> texts = RunFakeJobs(2);
    EXPECT_EQ(texts.front(), "Processing Training Set...\ntracks/b.tra");
    EXPECT_EQ(texts.back(), "Processing Training Set...\ntracks/c.tra");
    EXPECT_EQ(g_Fake.m_TrackCreates, (std::vector<std::string>{"tracks/b.tra:0", "tracks/c.tra:0", ":1"}));
    // Track c's identifiers are 5..14, the loaded track's 0..9: all differ.
    int warnings = 0;
    for (const auto& message : m_Messages.Messages())
        warnings += message.caption == "Warning";
    EXPECT_EQ(warnings, 10);
    EXPECT_EQ(base.CanAIBeOptimisedUsingGA(), 0);
    const std::vector<Normalizer> ranges = base.m_pNet->GetNormalizer();
    ASSERT_EQ(ranges.size(), 9u);
    EXPECT_EQ(ranges[6].m_fMin, 100.0f);  // the speed input
    EXPECT_EQ(ranges[6].m_fMax, 103.0f);

    // With K = N/4, four steps train and save the network.
    g_TrainingParameters = {40, 10, 0.1f, 0.1f};
    for (int i = 0; i < 3; ++i)
        base.UpdateAI();
    EXPECT_EQ(base.CanAIBeOptimisedUsingGA(), 0);
    base.UpdateAI();
    EXPECT_EQ(base.CanAIBeOptimisedUsingGA(), 1);
    EXPECT_TRUE(std::filesystem::exists("ai/base.nn"));
    base.Release();
}

TEST_F(Training, PopulationTrainingGivesEachHalfItsSamples) {
    TrainingSetWriter set;
    set.Header("tracks/b.tra").Samples(8);
    WriteFile("trainingset/t.sav", set.Bytes());
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    ai->GenerateAIFromTrainingSet("trainingset/t.sav");
    ASSERT_EQ(g_Fake.m_Jobs.size(), 5u);  // the input job and one per genome
    const std::vector<std::string> texts = RunFakeJobs(7);
    const std::vector<std::string> expected = {
        "Processing Training Set...\ntracks/b.tra", "R BP SubIA 0 (0,4)\nai/evo.nn",
        "R BP SubIA 1 (4,8)\nai/evo.nn", "R BP SubIA 2 (0,8)\nai/evo.nn", "R BP SubIA 3 (0,8)\nai/evo.nn"};
    EXPECT_EQ(texts, expected);
    const auto& population = g_Evolution.m_Population;
    ASSERT_EQ(population.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(population[static_cast<std::size_t>(k)].m_nIdentifier, k);
        EXPECT_EQ(population[static_cast<std::size_t>(k)].m_nEvaluations, 0);
    }
    EXPECT_NE(population[0].m_Weights, population[1].m_Weights);
    EXPECT_TRUE(std::filesystem::exists("ai/evo.nn"));
    EXPECT_EQ(ai->CanAIBeOptimisedUsingGA(), 1);
    EXPECT_NE(ai->m_nRole, SEvolution::kNone);
}

TEST_F(Training, SmallSetsAndSingleNetworks) {
    struct Case {
        int population, single, samples;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // Fewer samples than half the population: empty slices use the whole set.
        {4,
         0,
         1,
         {"R BP SubIA 0 (0,1)\nai/evo.nn", "R BP SubIA 1 (0,1)\nai/evo.nn", "R BP SubIA 2 (0,1)\nai/evo.nn",
          "R BP SubIA 3 (0,1)\nai/evo.nn"}},
        {1, 0, 5, {"R BP SubIA 0 (0,5)\nai/evo.nn"}},
        {3, 1, 5, {"R BP SubIA 0 (0,5)\nai/evo.nn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population * 10 + c.single);
        TrainingSetWriter set;
        set.Header("tracks/b.tra").Samples(c.samples);
        WriteFile("trainingset/t.sav", set.Bytes());
        WriteScript(SmallScript(c.population, 0, "0, 1", "0.3, 0.4", c.single));
        g_Evolution = SEvolutionState{};
        SEvolution* ai = Create(0);
        ASSERT_NE(ai, nullptr);
        ai->GenerateAIFromTrainingSet("trainingset/t.sav");
        std::vector<std::string> texts = RunFakeJobs(7);
        std::erase_if(texts, [](const std::string& t) { return t.starts_with("Processing"); });
        EXPECT_EQ(texts, c.texts);
        if (c.single) {
            for (const SGenome& g : g_Evolution.m_Population) {
                EXPECT_EQ(g.m_nIdentifier, 0);
                EXPECT_EQ(g.m_Weights, g_Evolution.m_Population.front().m_Weights);
            }
        }
        DestroyAll();
    }
}

TEST_F(Training, JobsOfADestroyedAIFinishWithoutTouchingIt) {
    TrainingSetWriter set;
    set.Header("tracks/b.tra").Samples(8);
    WriteFile("trainingset/t.sav", set.Bytes());
    SEvolution* keep = Create(0);
    SEvolution* gone = Create(0);
    ASSERT_TRUE(keep && gone);
    gone->GenerateAIFromTrainingSet("trainingset/t.sav");
    ASSERT_EQ(g_Fake.m_Jobs.size(), 5u);
    Destroy(gone);
    EXPECT_TRUE(RunFakeJobs(3).empty());
    // The other AI may now train from another set.
    TrainingSetWriter other;
    other.Header("tracks/c.tra").Samples(2);
    WriteFile("trainingset/u.sav", other.Bytes());
    m_Messages.Clear();
    keep->GenerateAIFromTrainingSet("trainingset/u.sav");
    for (const auto& message : m_Messages.Messages())
        ADD_FAILURE() << message.caption << ": " << message.text;
    EXPECT_EQ(g_TrainingSet.Total(), 2);
}

TEST_F(Training, ReleasingAnAIKeepsTheOthersInputJobsPending) {
    TrainingSetWriter set;
    set.Header("tracks/b.tra").Samples(8);
    WriteFile("trainingset/t.sav", set.Bytes());
    SEvolution* trainer = Create(0);
    SEvolution* second = Create(0);
    SEvolution* third = Create(0);
    ASSERT_TRUE(trainer && second && third);
    trainer->GenerateAIFromTrainingSet("trainingset/t.sav");  // input job and four training jobs
    ASSERT_TRUE(second->ReadTrainingSetAndQueue("trainingset/t.sav"));
    ASSERT_TRUE(third->ReadTrainingSetAndQueue("trainingset/t.sav"));
    Destroy(trainer);
    EXPECT_EQ(g_TrainingSet.m_nPendingJobs, 2);
    RunFakeJobs(100);
    // The game's own track comes back once, after the last input job.
    EXPECT_EQ(g_Fake.m_TrackCreates, (std::vector<std::string>{"tracks/b.tra:0", "tracks/b.tra:0", ":1"}));
    EXPECT_EQ(g_TrainingSet.m_nPendingJobs, 0);
}

TEST_F(Training, AnotherSetIsRefusedWhileOneIsInUse) {
    TrainingSetWriter set;
    set.Header("tracks/b.tra").Samples(8);
    WriteFile("trainingset/t.sav", set.Bytes());
    WriteFile("trainingset/u.sav", set.Bytes());
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    ai->GenerateAIFromTrainingSet("trainingset/t.sav");
    const std::size_t jobs = g_Fake.m_Jobs.size();
    ai->GenerateAIFromTrainingSet("trainingset/u.sav");
    ASSERT_EQ(m_Messages.Messages().size(), 1u);
    EXPECT_EQ(m_Messages.Messages()[0].caption, "Error Dll");
    EXPECT_EQ(g_Fake.m_Jobs.size(), jobs);
    EXPECT_EQ(g_TrainingSet.m_FileName, "trainingset/t.sav");
}

}  // namespace

namespace {

TEST_F(Training, JobTextsFitTheHostsBufferWhateverTheFileName) {
    TrainingSetWriter set;
    set.Header(std::string(400, 't')).Samples(4);
    WriteFile("trainingset/t.sav", set.Bytes());
    const std::string longName = "ai/" + std::string(300, 'x') + ".nn";
    SEvolution* ai = Create(0, longName.c_str());
    ASSERT_NE(ai, nullptr);
    ai->GenerateAIFromTrainingSet("trainingset/t.sav");
    const std::vector<std::string> texts = RunFakeJobs(1);
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts)
        EXPECT_LT(text.size(), kProgressTextSize);
    EXPECT_EQ(g_TrainingSet.m_Entries.at(0).m_TrackName.size(), 259u);
}

}  // namespace
