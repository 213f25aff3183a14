#include "fake_host.h"

#include "oval_track.h"

SFakeHostState g_Fake;

namespace {

oval::Point Query(int wayPoint, float distance) {
    if (g_Fake.m_bFixedPoint) return {g_Fake.m_vFixedPoint, {0, 1, 0}};
    return oval::AtWayPoint(wayPoint, distance);
}

void GetWayPointTransform(SAIMatrix* out, int wayPoint, float distance) {
    *out = oval::Frame(Query(wayPoint, distance));
}
void GetWayPointPosition(SAIVector3* out, int wayPoint, float distance) {
    *out = Query(wayPoint, distance).position;
}
void GetWayPointDirection(SAIVector3* out, int wayPoint, float distance) {
    *out = Query(wayPoint, distance).direction;
}
float GetWayPointWidth(int, float) {
    return 300.0f;
}
void ImmediateDrawVertex(SAIVector3, float, std::uint32_t) {
    ++g_Fake.m_nVertices;
}
void ImmediateDrawLine(SAIVector3, SAIVector3, std::uint32_t) {
    ++g_Fake.m_nLines;
}
void ImmediateDrawText(const char* text) {
    g_Fake.m_Texts.emplace_back(text);
}
void ImmediateDrawRectangle(float, float, float, float, float, std::uint32_t) {}
float TerrainGetHeight(float x, float y) {
    g_Fake.m_GroundQueries.push_back({x, y});
    return g_Fake.m_fGroundHeight;
}
int TrackCreate(const char* name, int graphics) {
    g_Fake.m_TrackCreates.push_back(std::string(name) + ":" + std::to_string(graphics));
    return 1;
}
int TrackGetUniqueID(int i) {
    return g_Fake.m_UniqueIDs[static_cast<std::size_t>(i)];
}
const char* TrackGetShortName() {
    return g_Fake.m_ShortName.c_str();
}
const char* TrackGetFileName() {
    return "tracks/long.tra";
}
void GetForwardTransform(SAIMatrix* out, const SAIVector3* yAxis, const SAIVector3* velocity,
                         const SAIVector3* position) {
    *out = oval::ForwardTransform(*yAxis, *velocity, *position);
}
int GetAIVersion() {
    return 3;
}
void AddProgressBar(AIProgressJob job, void* data, int steps, int) {
    if (job == nullptr) {
        if (!g_Fake.m_Jobs.empty()) g_Fake.m_Jobs.pop_back();
        return;
    }
    g_Fake.m_Jobs.push_back({job, data, steps});
}
void ProfilerStart(int) {}
void ProfilerStop(int) {}
void GetOtherBikesInfo(AIHandle, std::vector<SOtherBikeInfo>& bikes) {
    ++g_Fake.m_nOtherBikeQueries;
    bikes = g_Fake.m_OtherBikes;
}

}  // namespace

const SHostFunctions& FakeHostFunctions() {
    static const SHostFunctions host{
        GetWayPointTransform, GetWayPointPosition, GetWayPointDirection, GetWayPointWidth,
        ImmediateDrawVertex,  ImmediateDrawLine,   ImmediateDrawText,    ImmediateDrawRectangle,
        TerrainGetHeight,     TrackCreate,         TrackGetUniqueID,     TrackGetShortName,
        TrackGetFileName,     GetForwardTransform, GetAIVersion,         AddProgressBar,
        ProfilerStart,        ProfilerStop,        GetOtherBikesInfo};
    return host;
}

void ResetFakeHost() {
    g_Fake = SFakeHostState{};
    SetHostFunctionsForTesting(&FakeHostFunctions());
}

std::vector<std::string> RunFakeJobs(int steps) {
    std::vector<std::string> texts;
    while (!g_Fake.m_Jobs.empty()) {
        const SFakeJob job = g_Fake.m_Jobs.front();
        g_Fake.m_Jobs.erase(g_Fake.m_Jobs.begin());
        for (int calls = 0; calls < 10000000; ++calls) {
            char text[kProgressTextSize] = {};
            float progress = 0;
            const int done = job.job(job.data, text, &progress, steps);
            if (text[0] != '\0' && (texts.empty() || texts.back() != text)) texts.emplace_back(text);
            if (done) break;
        }
    }
    return texts;
}
