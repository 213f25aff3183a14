// The shadow scene (scenes/shadowscene.lua: ten swaying skinned posts over a
// flat ground) run by the application object on a headless OpenGL device,
// frame by frame as the framework runs it. The scene's ground receives the
// projected shadows through a CGroundShadowReceiver, and the view comes from
// the scene's g_Camera global (there is no camera object yet).
#pragma once

#include <memory>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "groundreceiver.h"

// Copies the scene script and models (from `sceneFolder`) under "scenes/",
// and the skinning effect and shaders (from `dataFolder`) under "skinning/",
// into the current folder. False, with the file named in `error`, when one
// cannot be copied.
bool StageShadowScene(const std::string& sceneFolder, const std::string& dataFolder, std::string* error);

class CShadowScene {
public:
    static constexpr int kWidth = 1024, kHeight = 768;
    static constexpr float kFrameTime = 0.01f;

    CShadowScene() = default;
    ~CShadowScene();
    CShadowScene(const CShadowScene&) = delete;
    CShadowScene& operator=(const CShadowScene&) = delete;

    // Starts the staged scene with the skinning method asked for (the
    // command line's g_nSkinningMethod). False, with the reason, when there
    // is no headless device or the scene did not build its posts.
    bool Start(int skinningMethod, std::string* error);
    // One frame of kFrameTime as the framework runs it: move, render, present.
    void Frame();

    CZandrift& App() { return *m_pApp; }
    gfx::Device& Device() { return *m_pDevice; }
    CGroundShadowReceiver& Receiver() { return *m_pReceiver; }
    // The view times the projection the scene is drawn with.
    math::Matrix ViewProjection() const;

private:
    std::unique_ptr<gfx::Device> m_pDevice;
    std::unique_ptr<CZandrift> m_pApp;
    std::unique_ptr<CGroundShadowReceiver> m_pReceiver;
    double m_fTime = 0;
};
