// A kinematic point standing in for a bike in the checkpoint tests.
#pragma once

#include <string>
#include <vector>

#include "Zandrift/track/waypoints.h"
#include "platform/math/types.h"

// A kinematic point standing in for a bike: it is where the test puts it and
// records what the checkpoint bookkeeping reports.
class TestBike : public CCheckpointRider {
public:
    struct Event {
        int kind;
        float value;
        int next;  // the next-checkpoint index when the event came
    };

    math::Vec3 GetCheckpointPosition() const override { return m_Position; }
    int GetNumber() const override { return 3; }
    std::string GetName() const override { return "Ann"; }
    void DrawTelemetry() override { ++m_nTelemetry; }
    void OnEvent(int kind, float value) override {
        m_Events.push_back({kind, value, m_Checkpoint.m_nNextCheckpoint});
    }
    void WriteLapTimes() override { ++m_nLapWrites; }
    float GetCheckpointTime() const override { return 30; }
    bool IsRiding() const override { return m_bRiding; }

    std::vector<Event> EventsOf(int kind) const {
        std::vector<Event> found;
        for (const Event& e : m_Events)
            if (e.kind == kind) found.push_back(e);
        return found;
    }

    math::Vec3 m_Position{};
    std::vector<Event> m_Events;
    int m_nLapWrites = 0;
    int m_nTelemetry = 0;
    bool m_bRiding = true;
};
