// The host functions as a plug-in reaches them: by name from the main
// program, with whatever values the plug-in passes.
#include <string>
#include <vector>

#include "aihostfixture.h"
#include "platform/core/dynlib.h"

namespace {

template <typename F>
F Host(const char* name) {
    std::string error;
    auto f = reinterpret_cast<F>(platform::DynamicLibrary::MainProgramSymbol(name, &error));
    EXPECT_NE(f, nullptr) << error;
    return f;
}

int Job(void*, char*, float*, int) {
    return 1;
}

class HostExportsTest : public AppTest {};

TEST_F(HostExportsTest, EveryHostFunctionIsExportedByName) {
    for (const char* name : kHostFunctionNames)
        EXPECT_NE(platform::DynamicLibrary::MainProgramSymbol(name), nullptr) << name;
    EXPECT_EQ(Host<aihost::GetAIVersion>("GetAIVersion")(), 3);
}

TEST_F(HostExportsTest, OutOfRangeValuesAnswerZeroOrDoNothing) {
    for (int i = 0; i < kNumUniqueIDs; ++i)
        app.m_DirtBike.m_UniqueIDs[static_cast<std::size_t>(i)] = 100 + i;
    const auto uniqueID = Host<aihost::TrackGetUniqueID>("TrackGetUniqueID");
    const struct {
        int index;
        int expected;
    } ids[] = {{0, 100}, {9, 109}, {-1, 0}, {10, 0}, {1 << 30, 0}, {-(1 << 30), 0}};
    for (const auto& c : ids)
        EXPECT_EQ(uniqueID(c.index), c.expected) << c.index;

    // Profiler slots outside the table are ignored.
    for (int slot : {-1, 20, 1000}) {
        Host<aihost::ProfilerStart>("ProfilerStart")(slot);
        Host<aihost::ProfilerStop>("ProfilerStop")(slot);
    }

    // A removal from an empty queue does nothing; otherwise it drops the last job.
    const auto addJob = Host<aihost::AddProgressBar>("AddProgressBar");
    addJob(nullptr, nullptr, 1, 0);
    EXPECT_TRUE(g_ProgressBars.empty());
    addJob(Job, nullptr, 1, 0);
    addJob(Job, nullptr, 1, 1);
    addJob(nullptr, nullptr, 1, 0);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_ProgressBars[0].show, 0);

    // A track without waypoints: zeros and the identity frame, no division.
    SAIVector3 p{1, 2, 3};
    Host<aihost::GetWayPointPosition>("GetWayPointPosition")(&p, 5, 250.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    Host<aihost::GetWayPointDirection>("GetWayPointDirection")(&p, -3, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(Host<aihost::GetWayPointWidth>("GetWayPointWidth")(7, 1.0f), 0.0f);
    SAIMatrix m{};
    Host<aihost::GetWayPointTransform>("GetWayPointTransform")(&m, 2, 10.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);

    // Null pointers from a careless plug-in.
    Host<aihost::GetForwardTransform>("GetForwardTransform")(&m, nullptr, nullptr, nullptr);
    EXPECT_EQ(m.m[1][1], 1.0f);
    Host<aihost::ImmediateDrawText>("ImmediateDrawText")(nullptr);
    EXPECT_EQ(Host<aihost::TrackCreate>("TrackCreate")(nullptr, 0), 0);
}

TEST_F(HostExportsTest, UnloadingThePluginsDropsTheJobsTheyQueued) {
    app.m_BikeAIHelper.Create(&app);
    AddProgressBar(Job, nullptr, 1, 0, &app);  // the game's own job stays
    Host<aihost::AddProgressBar>("AddProgressBar")(Job, nullptr, 1, 1);
    ASSERT_EQ(g_ProgressBars.size(), 2u);
    app.m_BikeAIHelper.Release();
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_ProgressBars[0].owner, &app);
}

TEST_F(HostExportsTest, OtherBikesLeaveOutOnlyTheCallersBike) {
    app.CreateBike(0);
    auto* computer = static_cast<CComputerBike*>(app.m_pBike[app.CreateBike(1)]);
    app.CreateBike(0);
    int token = 0;
    computer->m_pAI = &token;  // an AI handle without a plug-in behind it
    const auto others = Host<aihost::GetOtherBikesInfo>("GetOtherBikesInfo");
    std::vector<SOtherBikeInfo> bikes(5);
    others(&token, bikes);
    EXPECT_EQ(bikes.size(), 2u);
    int stranger = 0;
    others(&stranger, bikes);
    EXPECT_EQ(bikes.size(), 3u);
    computer->m_pAI = nullptr;
}

}  // namespace
