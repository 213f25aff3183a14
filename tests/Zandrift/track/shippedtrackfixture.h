// A headless application in a folder holding what the shipped tracks load:
// the staged track files, models, textures and the skinning effect, copied
// from the install folder the build stages, so a load that wrote anything
// would write into the test's own folder. The application starts without a
// graphics device; a test that loads graphics gives it the recording device.
#pragma once

#include <string>

#include "../app/appfixture.h"
#include "Zandrift/track/dirtbike.h"

// The six courses the build stages, with the number of waypoints each one's
// route resamples to: one per 100 units of its lap (long about 1.3 km, short
// 0.5 km, the others 1 to 1.1 km).
struct SShippedTrack {
    const char* name;
    int waypoints;
};
inline constexpr SShippedTrack kShippedTracks[] = {
    {"long", 1300}, {"short", 526}, {"jumps", 1037}, {"fast", 1110}, {"hills", 994}, {"mixed", 1120},
};

class ShippedTrackTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const char* folder : {"tracks", "models", "textures", "skinning"})
            ASSERT_NO_FATAL_FAILURE(CopyFolder(std::string(ZD_STAGE_DIR) + "/" + folder, folder));
        WriteFile("scripts/test.lua", kCountingScript);
        app.InitApp("scripts/test.lua", "");
        ASSERT_EQ(app.m_pd3dDevice, nullptr);
    }

    void AttachDevice() {
        app.OnCreateDevice(&device);
        app.OnResetDevice();
    }

    // Creates the application's track as the scripts do and loads a shipped
    // track into it through the game's loader.
    void Load(const std::string& name, int loadGraphics) {
        Track().Create(&app, CDirtBike::kKindGates);
        Track().SetDevice(app.m_pd3dDevice);
        ASSERT_EQ(Track().Serialize("tracks/" + name + ".tra", 0, loadGraphics), 1) << Boxes();
    }

    CDirtBike& Track() { return app.m_DirtBike; }

    std::string Boxes() const {
        std::string text;
        for (const platform::MessageRequest& box : boxes.Messages())
            text += box.caption + ": " + box.text + "\n";
        return text;
    }

private:
    static void CopyFolder(const std::string& from, const std::string& to) {
        ASSERT_TRUE(platform::IsDirectory(from)) << from << " is not staged";
        ASSERT_TRUE(platform::MakeDirectories(to));
        for (const std::string& entry : platform::ListDirectory(from + "/*", true)) {
            const std::string source = from + "/" + entry, target = to + "/" + entry;
            if (platform::IsDirectory(source)) {
                CopyFolder(source, target);
                continue;
            }
            std::string bytes;
            ASSERT_TRUE(platform::ReadFileBytes(source, bytes)) << source;
            ASSERT_TRUE(platform::WriteFileAtomic(target, bytes)) << target;
        }
    }
};
