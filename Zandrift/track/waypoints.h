// The waypoint table: every waypoint query of the game and the plug-ins
// (position, direction, width and frame at any index and distance along the
// route), the checkpoint test that moves each bike from checkpoint to
// checkpoint and counts its laps, the lap text of the head-up display and
// the arrow that points at the road ahead.
//
// Waypoints lie 100 units apart; a query (index, distance) walks whole
// segments forward while the distance exceeds 100 and interpolates linearly
// inside the last one. Indices wrap through the track's list, so any index is
// valid; without waypoints the queries answer zero vectors, width 0 and the
// identity frame.
//
// A waypoint's frame has x to the right of travel, y forward and z up. A bike
// passes its next checkpoint once its position lies beyond the checkpoint's
// plane (y > 0 in that frame) and it was tested before since its reset; the
// crossing point interpolated between the two tests decides whether the pass
// was inside the central band (80 % of the width sideways, 0.8 width above
// or below) or outside it. The pass does not need the bike to have been
// behind the plane at the last test: a bike on the inside of a tight turn,
// already past the following planes, advances one checkpoint per step. So a
// bike placed ahead of its next checkpoint passes it on its second step:
// scenes start bikes at or behind waypoint 0.
#pragma once

#include <string>
#include <vector>

#include "Zandrift/track/splittime.h"
#include "Zandrift/track/waypoint.h"
#include "platform/math/types.h"

class CZandrift;
class CMesh;
struct SMeshContainer;
struct SMeshFrame;

// The first frame of a mesh holding a mesh that is not skinned, and that
// mesh; both null when there is none.
const SMeshContainer* FindPlainMeshFrame(const CMesh& mesh, const SMeshFrame** frame);
// The height (maximum z minus minimum z) of a container's vertices in the
// mesh's own coordinates: the checkpoint width of a gate mesh.
float GetContainerHeight(const SMeshContainer& container);

// What a bike keeps for the checkpoint test.
struct SCheckpointState {
    int m_nNextCheckpoint = 0;        // index of the waypoint to pass next
    math::Vec3 m_vPrevious{};         // position in the next checkpoint's frame at the last test
    bool m_bPreviousStored = false;   // false after a reset: the next test only stores
    std::vector<float> m_LapTimes;    // seconds; the last entry is the lap being ridden
    double m_fClock = 0;              // seconds the bike has been updated since its reset
    double m_fLapStartClock = 0;      // the clock when the lap being ridden began
    std::vector<double> m_PassClock;  // the clock at the last pass of each checkpoint
    // Checkpoints passed while riding, inside their central band and outside
    // it: how closely the bike keeps to the course.
    int m_nPassesInside = 0;
    int m_nPassesOutside = 0;

    void Reset() { *this = SCheckpointState(); }
};

// The bike as the waypoint table sees it.
class CCheckpointBike {
public:
    virtual ~CCheckpointBike() = default;
    // The bike's position: the translation of its main physic object's
    // world matrix.
    virtual math::Vec3 GetCheckpointPosition() const = 0;
    virtual SCheckpointState& GetCheckpointState() = 0;
    // The next checkpoint was passed inside its central band (offset 0 at
    // the centre, 1 at the band's border) or outside it (offset above 1).
    virtual void OnCheckpoint(float offset) = 0;
    virtual void OnCheckpointNoReset(float offset) = 0;
    virtual int GetNumber() const = 0;
    virtual std::string GetName() const = 0;
    // Draws the bike's telemetry text; called once per frame for the
    // followed bike.
    virtual void DrawTelemetry() = 0;
};

class CWayPoints;

// The checkpoint and lap bookkeeping of a bike. Passing a checkpoint moves
// the bike on to the following one; passing waypoint 0 ends the lap being
// ridden (event 4 with its time, unless it is the first pass) and starts a
// new one. The bike's events, lap-time file and checkpoint time come from
// the hooks.
class CCheckpointRider : public CCheckpointBike {
public:
    enum EEvent { kEventInside = 0, kEventOutside = 1, kEventLap = 4 };

    SCheckpointState& GetCheckpointState() override { return m_Checkpoint; }
    // Inside: also restarts the checkpoint timer; event 0 while riding.
    void OnCheckpoint(float offset) override { PassCheckpoint(offset, true); }
    // Outside: the timer keeps running; event 1 while riding.
    void OnCheckpointNoReset(float offset) override { PassCheckpoint(offset, false); }

    // The table whose waypoints the bike rides; nothing is counted without one.
    void SetWayPoints(const CWayPoints* wayPoints) { m_pWayPoints = wayPoints; }

    virtual void OnEvent(int /*kind*/, float /*value*/) {}
    virtual void WriteLapTimes() {}
    virtual float GetCheckpointTime() const = 0;
    virtual bool IsRiding() const = 0;

    SCheckpointState m_Checkpoint;
    float m_fCheckpointTimer = 0;

private:
    void PassCheckpoint(float offset, bool inside);

    const CWayPoints* m_pWayPoints = nullptr;
};

class CWayPoints {
public:
    static constexpr float kSpacing = 100;            // distance between waypoints
    static constexpr float kLookAhead = 3000;         // the arrow points 30 waypoints ahead
    static constexpr float kDegenerateOffset = 1000;  // offset of a pass at a checkpoint without width
    static constexpr int kHudControl = 2;             // the dialog's static text of the lap text
    static constexpr int kHudLapLines = 16;
    static constexpr int kMeasureWidth = 1 << 14;  // pixels: room to measure a line unwrapped

    CWayPoints() = default;
    ~CWayPoints() { Release(); }
    CWayPoints(const CWayPoints&) = delete;
    CWayPoints& operator=(const CWayPoints&) = delete;

    void Init(CZandrift* app);
    void Release() { m_bEnabled = 0; }
    bool IsEnabled() const { return m_bEnabled != 0; }
    void SetFixedTarget(int fixed) { m_bFixedTarget = fixed; }
    void SetFollowedBike(CCheckpointBike* bike) { m_pFollowedBike = bike; }

    // ---- Queries (also while not enabled) ------------------------------------------
    int GetNumWayPoints() const;
    math::Vec3 GetWayPointPosition(int index, float distance) const;
    math::Vec3 GetWayPointDirection(int index, float distance) const;
    float GetWayPointWidth(int index, float distance) const;
    void GetWayPointTransform(math::Matrix* out, int index, float distance) const;
    // The bike's position in a frame (multiplied by the frame's inverse);
    // (0, 0, 0) for a frame without inverse.
    math::Vec3 ToGateSpace(const CCheckpointBike& bike, const math::Matrix& frame) const;

    // ---- Per step and per frame -------------------------------------------------------
    // The running lap's time, then the checkpoint test.
    void Update(float dt, CCheckpointBike& bike);
    void CheckGate(CCheckpointBike& bike);
    void UpdateHud();
    void UpdateArrow();
    math::Vec3 GetLookAheadPosition() const;
    // Appends the waypoint of a gate mesh's plain frame.
    void SetGates(CMesh* mesh);
    // The standings of the application's bikes as the followed bike sees them.
    std::string FormatFieldStandings() const;
    // Whether the lap text's control shows the text clear of map mode's map.
    bool FitsBesideMap(const std::string& text) const;

    math::Vec3 m_vFixedTarget{};
    CZandrift* m_pApp = nullptr;
    CMesh* m_pArrowMesh = nullptr;
    CCheckpointBike* m_pFollowedBike = nullptr;
    int m_bFixedTarget = 0;
    int m_bEnabled = 0;

private:
    const CWayPointList* GetList() const;
    // The lap text of a bike on a track of that name, with the standings
    // after its lap line.
    std::string FormatHud(const std::string& trackName, CCheckpointBike& bike,
                          const std::string& standings) const;
    SWayPoint At(int index, float distance) const;
};
