// The motion predictor: its training examples, its training job and files,
// and a game without one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aihostfixture.h"
#include "platform/core/paths.h"

namespace {

// Samples of a bike riding along +x at 500 units per second (5 per fixed
// step) unless told otherwise; each new segment starts 100000 units further
// on, like a respawn.
STrainingSetSection Section(const std::vector<int>& segments, float speed = 500) {
    STrainingSetSection section;
    section.m_TrackName = "tracks/none.tra";
    float x = 0;
    for (int length : segments) {
        for (int i = 0; i < length; ++i, x += speed / 100) {
            SBikeState s{};
            s.m_vPosition = {x, 0, 0};
            s.m_vYAxis = {-1, 0, 0};
            s.m_vXAxis = {0, 1, 0};
            s.m_vVelocity = {speed, 0, 0};
            section.m_Samples.push_back(s);
        }
        x += 100000;
    }
    return section;
}

TEST(PredictorRows, RunsEndAtRespawnsAndHeadersAndKeepSamplesWithALaterOne) {
    const struct {
        std::vector<std::vector<int>> sections;
        std::size_t rows;
        int crashes;
    } cases[] = {
        {{{100, 100, 400}}, 250, 2},  // short runs give nothing
        {{{400, 200}}, 300, 1},      {{{150}}, 0, 0}, {{{151}}, 1, 0},
        {{{151}, {151}}, 2, 0},  // a header ends a run without a crash
    };
    for (const auto& c : cases) {
        CBikeAIHelper helper;
        helper.SetParameters({0, 0, 0, 0, 1000, 0});  // respawn test: 4000 units per second
        std::vector<STrainingSetSection> sections;
        for (const std::vector<int>& segments : c.sections)
            sections.push_back(Section(segments));
        const CBikeAIHelper::SPredictorRows result = helper.BuildPredictorRows(sections, 150);
        EXPECT_EQ(result.rows.size(), c.rows) << c.sections.size() << " " << c.sections[0].size();
        EXPECT_EQ(result.crashes, c.crashes);
    }
}

TEST(PredictorRows, TargetIsThePositionLaterInTheFrameOfNow) {
    CBikeAIHelper helper;
    helper.SetParameters({0, 0, 0, 0, 0, 0});  // unset P5: a usable default, not "every move is a respawn"
    const CBikeAIHelper::SPredictorRows result = helper.BuildPredictorRows({Section({200})}, 150);
    ASSERT_EQ(result.rows.size(), 50u);
    const CBikeAIHelper::SPredictorRow& row = result.rows[0];
    // 150 steps of 5 units straight ahead, along the frame's Y axis.
    EXPECT_NEAR(row[12], 0.0f, 1e-3f);
    EXPECT_NEAR(row[13], 750.0f, 1e-2f);
    EXPECT_NEAR(row[14], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(row[10], 500.0f);  // speed
    EXPECT_FLOAT_EQ(row[11], 10.0f);   // the constant input
}

class PredictorTest : public AppTest {
protected:
    CBikeAIHelper& Host() { return app.m_BikeAIHelper; }
};

TEST_F(PredictorTest, WithoutAPredictorBikesAreExpectedWhereTheyAre) {
    Host().Create(&app);
    EXPECT_FALSE(Host().HasPredictor());
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_TRUE(boxes.Messages().empty());
    CBike* bike = app.m_pBike[app.CreateBike(0)];
    const math::Vec3 p = bike->PredictPosition();
    const math::Vec3 q = bike->GetPosition();
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

TEST_F(PredictorTest, ANetworkFileWithAnotherWeightCountIsRefused) {
    std::string bytes("NN!\0", 4);
    const std::int32_t head[] = {4, 0, 299};
    bytes.append(reinterpret_cast<const char*>(head), sizeof head);
    bytes.append(std::string(299 * 4 + 4 + 12 * 8, '\0'));
    WriteFile(CBikeAIHelper::kPredictorFile, bytes);
    Host().Create(&app);
    EXPECT_FALSE(Host().HasPredictor());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Wrong number of weights");
}

TEST_F(PredictorTest, ATrainingSetWithoutUsableRunsTrainsNothing) {
    const std::string header = MakeTrainingSetHeader("tracks/none.tra", TrackIDs{});
    std::string shortRuns = header;
    for (const SBikeState& s : Section({150, 150}).m_Samples)  // a respawn halves it
        shortRuns += MakeTrainingSample(s);
    const std::string cases[] = {shortRuns, header, header.substr(0, 7), std::string("\xFF\xFF\xFF\xFF", 4)};
    for (const std::string& set : cases) {
        WriteFile(CBikeAIHelper::kPredictorTrainingSet, set);
        Host().Create(&app);
        EXPECT_TRUE(g_ProgressBars.empty()) << set.size();
        EXPECT_FALSE(Host().HasPredictor());
        EXPECT_FALSE(Host().IsTrainingPredictor());
    }
}

// A training set recorded on a small oval track: the header's track is
// loaded as a race shows it, and what the file says about the track and its
// respawns is told in "Warning" boxes.
class PredictorTrackTest : public PredictorTest {
protected:
    void SetUp() override {
        PredictorTest::SetUp();
        WriteFile("models/gates/gatelarge.x", R"(xof 0303txt 0032
Frame Gate { Mesh { 8;
  -1200;-50;0;, 1200;-50;0;, 1200;50;0;, -1200;50;0;,
  -1200;-50;300;, 1200;-50;300;, 1200;50;300;, -1200;50;300;;
  2; 3;0,2,1;, 3;4,5,6;; } }
)");
        WriteFile("tracks/oval.tra",
                  "1,5000,0,2400,0\n0,1500,180,2400,0\n1,5000,0,2400,0\n0,1500,180,2400,0\n");
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);  // meshes are drawn with it
        StartCounting();
        // The oval's own identifiers, as a recording on it writes them.
        Lua("zd.TerrainCreateDB('tracks/oval.tra')");
        ASSERT_EQ(app.m_DirtBike.GetNumGateObjects(), 1);
        std::copy(app.m_DirtBike.m_UniqueIDs.begin(), app.m_DirtBike.m_UniqueIDs.end(), ovalIDs.begin());
        ASSERT_NE(ovalIDs[4], 0);
        boxes.Clear();
    }

    // A header of the oval with the given identifiers and a ride of
    // `segments` (a respawn between two segments).
    static std::string Recording(const TrackIDs& ids, const std::vector<int>& segments) {
        std::string set = MakeTrainingSetHeader("tracks/oval.tra", ids);
        for (const SBikeState& s : Section(segments).m_Samples)
            set += MakeTrainingSample(s);
        return set;
    }

    // The "Warning" boxes shown (the fixture's track lacks its sky and
    // textures, which other boxes tell).
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const platform::MessageRequest& box : boxes.Messages())
            if (box.caption == "Warning") texts.push_back(box.text);
        return texts;
    }

    TrackIDs ovalIDs{};
};

TEST_F(PredictorTrackTest, TheHeadersTrackIsLoadedWithItsGatesAsARaceShowsIt) {
    Lua("zd.TerrainCreateFlat()");  // another track in the scene
    ASSERT_EQ(app.m_DirtBike.GetNumGateObjects(), 0);
    Host().Create(&app);
    STrainingSetSection section = Section({200});
    section.m_TrackName = "tracks/oval.tra";
    section.m_UniqueIDs = ovalIDs;
    EXPECT_EQ(Host().BuildPredictorRows({section}, 150).rows.size(), 50u);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/oval.tra");
    EXPECT_EQ(app.m_DirtBike.GetNumGateObjects(), 1);  // its gate stands: loaded with graphics
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];  // identifiers that match
}

TEST_F(PredictorTrackTest, DifferingIdentifiersAndRemovedCrashesAreWarnedOf) {
    TrackIDs changed = ovalIDs;
    changed[2] = 0x1234abcd;
    changed[9] = -1;
    // A recording of another version of the oval with one respawn, then one
    // of the oval as it is with two.
    WriteFile(CBikeAIHelper::kPredictorTrainingSet,
              Recording(changed, {200, 200}) + Recording(ovalIDs, {200, 200, 200}));
    Host().Create(&app);
    EXPECT_TRUE(Host().IsTrainingPredictor());  // the warnings do not stop the training

    auto idBox = [&](int i) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "GeneratePredictorBrainFromTrainingSet, unique ID's %d do not match (%x %x).\n", i,
                      static_cast<unsigned>(changed[static_cast<std::size_t>(i)]),
                      static_cast<unsigned>(ovalIDs[static_cast<std::size_t>(i)]));
        return std::string(text);
    };
    const std::vector<std::string> expected = {idBox(2), idBox(9),
                                               "GeneratePredictorBrainFromTrainingSet, Removed 3 crashes.\n"};
    EXPECT_EQ(Warnings(), expected);
}

TEST_F(PredictorTest, ATrainingJobSavesThePredictorThatTheNextCreationLoads) {
    // Two rides, 750 and 450 units ahead after 150 steps.
    std::string set;
    for (float speed : {500.0f, 300.0f}) {
        set += MakeTrainingSetHeader("tracks/none.tra", TrackIDs{});
        for (const SBikeState& s : Section({400}, speed).m_Samples)
            set += MakeTrainingSample(s);
    }
    WriteFile(CBikeAIHelper::kPredictorTrainingSet, set);
    Host().Create(&app);  // no predictor file: trains from the set
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    ASSERT_TRUE(Host().IsTrainingPredictor());
    char text[kProgressTextBytes] = {};
    float progress = 0;
    int calls = 0;
    while (!g_ProgressBars[0].callback(g_ProgressBars[0].data, text, &progress, 1000))
        ++calls;
    EXPECT_GT(calls, 5);  // a million iterations take many frames
    EXPECT_FLOAT_EQ(progress, 1.0f);
    EXPECT_TRUE(Host().HasPredictor());
    std::string ranges;
    ASSERT_TRUE(platform::ReadFileBytes(CBikeAIHelper::kOutputRangeFile, ranges));
    ASSERT_EQ(ranges.size(), 24u);
    float y[2];
    std::memcpy(y, ranges.data() + 8, sizeof y);  // output 2: the distance ahead
    EXPECT_NEAR(y[0], 450.0f, 0.1f);
    EXPECT_NEAR(y[1], 750.0f, 0.1f);
    g_ProgressBars.clear();

    Host().Create(&app);
    EXPECT_TRUE(Host().HasPredictor());
    EXPECT_TRUE(g_ProgressBars.empty());
    SBikeState state = Section({1}).m_Samples[0];
    math::Matrix forward;
    MakeForwardTransform(&forward, {-1, 0, 0}, {500, 0, 0}, {0, 0, 0}, nullptr);
    const std::optional<math::Vec3> predicted = Host().PredictPosition(forward, state);
    ASSERT_TRUE(predicted);
    // Ahead, within the distances the training saw.
    EXPECT_GT(predicted->x, 440.0f);
    EXPECT_LT(predicted->x, 760.0f);
    EXPECT_NEAR(predicted->y, 0.0f, 60.0f);
}

}  // namespace
