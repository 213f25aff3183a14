// The application on a small headless device, for the race programs of
// bench/ that run a scene script of their own.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "platform/gfx/gl_device.h"

// The application on a headless device (64 x 64 unless asked otherwise),
// its keyboard fed by hand.
class CHeadlessApp {
public:
    ~CHeadlessApp() { Stop(); }

    // The application with its start script run (InitApp, before the scene);
    // null (with *error set) when there is no device.
    CZandrift* Create(const char* script, const std::string& globals, std::string* error, int width = 64,
                      int height = 64) {
        m_pDevice = gfx::CreateHeadlessDevice(width, height, error);
        if (!m_pDevice) return nullptr;
        m_pApp = std::make_unique<CZandrift>();
        m_pApp->GetInput().Create(input::Keyboard::Source::Manual);
        m_pApp->m_Draw.Init(m_pApp.get(), CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
        m_pApp->InitApp(script, globals.c_str());
        return m_pApp.get();
    }

    // The scene made on the device.
    void StartScene() {
        m_pApp->OnCreateDevice(m_pDevice.get());
        m_pApp->OnResetDevice();
    }

    // True when the scene has the given number of computer riders on a track
    // with waypoints; else false, with *error saying what it made.
    bool HasRiders(int riders, std::string* error) const {
        const int made = m_pApp->m_pComputerBike.GetSize();
        const int wayPoints = m_pApp->m_WayPoints.GetNumWayPoints();
        if (made == riders && wayPoints > 0) return true;
        *error = "the scene made " + std::to_string(made) + " computer riders on " +
                 std::to_string(wayPoints) + " waypoints";
        return false;
    }

    // The scene and the application released, before the device they drew with.
    void Stop() {
        if (!m_pApp) return;
        m_pApp->OnLostDevice();
        m_pApp->OnDestroyDevice();
        m_pApp.reset();
    }

    CZandrift& App() const { return *m_pApp; }
    gfx::Device& Device() const { return *m_pDevice; }

private:
    std::unique_ptr<gfx::Device> m_pDevice;
    std::unique_ptr<CZandrift> m_pApp;
};
