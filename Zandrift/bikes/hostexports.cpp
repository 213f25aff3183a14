// The nineteen host functions the game's executable exports for its AI
// plug-ins (and, through the linker's dynamic list, nothing else). Each is a
// thin entry point over the application object. Plug-ins are not trusted to
// pass sensible values: without an application every query answers zero,
// identifier indices outside the table answer 0, profiler slots outside the
// table and removals from an empty job queue do nothing.
#include <cstring>

#include "Neural/AIInterface.h"
#include "Zandrift/app/profiler.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"

namespace {

math::Vec3 FromAI(const SAIVector3& v) {
    return {v.x, v.y, v.z};
}

SAIVector3 ToAI(const math::Vec3& v) {
    return {v.x, v.y, v.z};
}

void CopyMatrix(SAIMatrix* out, const math::Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = m[r][c];
}

CZandrift* App() {
    return g_pZandrift;
}

}  // namespace

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

// A namespace of their own keeps the game's C++ functions of the same names
// (AddProgressBar) apart; the exported names are the plain C names.
namespace hostexports {

HOST_EXPORT void GetWayPointTransform(SAIMatrix* out, int wayPoint, float distance) {
    math::Matrix m;
    if (CZandrift* app = App()) app->m_WayPoints.GetWayPointTransform(&m, wayPoint, distance);
    if (out) CopyMatrix(out, m);
}

HOST_EXPORT void GetWayPointPosition(SAIVector3* out, int wayPoint, float distance) {
    CZandrift* app = App();
    if (out) *out = app ? ToAI(app->m_WayPoints.GetWayPointPosition(wayPoint, distance)) : SAIVector3{};
}

HOST_EXPORT void GetWayPointDirection(SAIVector3* out, int wayPoint, float distance) {
    CZandrift* app = App();
    if (out) *out = app ? ToAI(app->m_WayPoints.GetWayPointDirection(wayPoint, distance)) : SAIVector3{};
}

HOST_EXPORT float GetWayPointWidth(int wayPoint, float distance) {
    CZandrift* app = App();
    return app ? app->m_WayPoints.GetWayPointWidth(wayPoint, distance) : 0.0f;
}

HOST_EXPORT void ImmediateDrawVertex(SAIVector3 position, float size, std::uint32_t colour) {
    if (CZandrift* app = App()) app->m_Draw.DrawVertex(FromAI(position), size, colour);
}

HOST_EXPORT void ImmediateDrawLine(SAIVector3 a, SAIVector3 b, std::uint32_t colour) {
    if (CZandrift* app = App()) app->m_Draw.DrawLine(FromAI(a), FromAI(b), colour);
}

HOST_EXPORT void ImmediateDrawText(const char* text) {
    CZandrift* app = App();
    if (app && text) app->m_Draw.AddText(text);
}

HOST_EXPORT void ImmediateDrawRectangle(float x, float y, float w, float h, float z, std::uint32_t colour) {
    if (CZandrift* app = App()) app->m_Draw.DrawRectangle(x, y, w, h, z, colour, nullptr, false, true);
}

HOST_EXPORT float TerrainGetHeight(float x, float y) {
    CZandrift* app = App();
    return app ? app->m_DirtBike.GetHeight(x, y) : 0.0f;
}

HOST_EXPORT int TrackCreate(const char* trackFile, int loadGraphics) {
    CZandrift* app = App();
    return app && trackFile ? app->m_BikeAIHelper.LoadTrack(trackFile, loadGraphics) : 0;
}

HOST_EXPORT int TrackGetUniqueID(int i) {
    CZandrift* app = App();
    if (!app || i < 0 || i >= kNumUniqueIDs) return 0;
    return app->m_DirtBike.m_UniqueIDs[static_cast<std::size_t>(i)];
}

HOST_EXPORT const char* TrackGetShortName() {
    CZandrift* app = App();
    return app ? app->m_DirtBike.m_ShortName.c_str() : "";
}

HOST_EXPORT const char* TrackGetFileName() {
    CZandrift* app = App();
    return app ? app->m_DirtBike.m_TrackFileName.c_str() : "";
}

HOST_EXPORT void GetForwardTransform(SAIMatrix* out, const SAIVector3* yAxis, const SAIVector3* velocity,
                                     const SAIVector3* position) {
    if (!out) return;
    math::Matrix m;
    if (yAxis && velocity && position)
        MakeForwardTransform(&m, FromAI(*yAxis), FromAI(*velocity), FromAI(*position), nullptr);
    CopyMatrix(out, m);
}

HOST_EXPORT int GetAIVersion() {
    return kAIInterfaceVersion;
}

HOST_EXPORT void AddProgressBar(AIProgressJob job, void* data, int steps, int showText) {
    // The host owns the plug-ins' jobs: unloading the plug-ins drops them.
    CZandrift* app = App();
    ::AddProgressBar(job, data, steps, showText, app ? &app->m_BikeAIHelper : nullptr);
}

HOST_EXPORT void ProfilerStart(int slot) {
    ProfilerStartSlot(slot);
}

HOST_EXPORT void ProfilerStop(int slot) {
    ProfilerStopSlot(slot);
}

HOST_EXPORT void GetOtherBikesInfo(AIHandle ai, std::vector<SOtherBikeInfo>& bikes) {
    bikes.clear();
    CZandrift* app = App();
    if (!app) return;
    for (int i = 0; i < app->m_pBike.GetSize(); ++i) {
        CBike* bike = app->m_pBike[i];
        if (!bike) continue;
        if (bike->IsComputer() && static_cast<CComputerBike*>(bike)->m_pAI == ai) continue;
        bikes.push_back({ToAI(bike->GetPosition()), ToAI(bike->GetVelocity())});
    }
}

}  // namespace hostexports
