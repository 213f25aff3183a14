// The shipped courses: their design files parse (and malformed ones are
// refused with the line), the design's own centre-line walk agrees with the
// track trace, and every shipped course closes on its start, stays inside
// the terrain square, never runs over itself and is staged as the binary
// track file its design describes.
#include "tools/trackgen/coursedesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "Zandrift/track/dirtbike.h"
#include "platform/core/paths.h"
#include "platform/math/vector.h"
#include "tools/trackassets/gates.h"

namespace {

using trackfile::GateRecord;

const std::string kCourseDir = std::string(ZD_SOURCE_DIR) + "/tools/trackgen/tracks";

TEST(CourseDesign, ReadsSettingsScriptAndGates) {
    std::string error;
    const auto design = trackgen::ParseCourseDesign(
        "# a course\n"
        "start_height -250.5\r\n"
        "terrain_mode 2\n"
        "height_scale 800\n"
        "road_color 200 190 170\n"
        "ground_color 60 110 40  # grass\n"
        "script zd.DirectionalLightSetColor(1,1,1)\n"
        "script zd.DirectionalLightSetDirection(1,2,-1)  # the sun\n"
        "\n"
        "0 5000 0 2400 0 600   # straight\n"
        "-1 1500 -90 3000 120 0\n",
        "test.gates", error);
    ASSERT_TRUE(design) << error;
    EXPECT_EQ(design->startHeight, -250.5f);
    EXPECT_EQ(design->terrainMode, 2);
    EXPECT_EQ(design->heightScale, 800.0f);
    EXPECT_EQ(design->roadColor, 0xFFC8BEAAu);
    EXPECT_EQ(design->groundColor, 0xFF3C6E28u);
    EXPECT_EQ(design->gateLineColor, trackgen::kCourseRoadColor) << "not given: the default";
    EXPECT_EQ(design->script,
              "zd.DirectionalLightSetColor(1,1,1)\nzd.DirectionalLightSetDirection(1,2,-1)\n");
    EXPECT_EQ(design->gates,
              (std::vector<GateRecord>{{0, 5000, 0, 2400, 0, 600}, {-1, 1500, -90, 3000, 120, 0}}));
}

TEST(CourseDesign, RefusesMalformedLinesNamingThem) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "test.gates: no gates"},
        {"# only a comment\nstart_height 0\n", "test.gates: no gates"},
        {"start_hieght 0\n0 1000 0 2400 0 0\n", "line 1: unknown setting \"start_hieght\""},
        {"start_height low\n", "line 1: expects a number"},
        {"start_height 0 1\n", "line 1: expects a single number"},
        {"terrain_mode 3\n", "line 1: terrain_mode must be 0, 1 or 2"},
        {"height_scale 0\n", "line 1: height_scale must be above 0"},
        {"road_color 200 190\n", "line 1: expects three numbers 0 to 255"},
        {"ground_color 60 110 40 255\n", "line 1: expects three numbers 0 to 255"},
        {"gate_line_color 256 0 0\n", "line 1: expects three numbers 0 to 255"},
        {"road_color -1 0 0\n", "line 1: expects three numbers 0 to 255"},
        {"road_color grey\n", "line 1: expects three numbers 0 to 255"},
        {"0 1000 0 2400 0 0\n0 1000 0 2400 0\n", "line 2: a gate is six whole numbers"},
        {"0 1000 0 2400 0 0 7\n", "line 1: a gate is six whole numbers"},
        {"0 1000 0.5 2400 0 0\n", "line 1: a gate is six whole numbers"},
        {"0 1000 0 0 0 0\n", "line 1: the width 0 of gate 1 is not positive"},
        {"0 1000 0 2400 0 0\n30 1000 0 2400 0 0\n", "line 2: the profile kind 30 of gate 2"},
        {"-2 1000 0 2400 0 0\n", "line 1: the profile kind -2 of gate 1"},
        {"0 1000 0 2400 0 0\nstart_height 0\n", "line 2: settings come before the gates"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(trackgen::ParseCourseDesign(c.text, "test.gates", error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(error.rfind("test.gates", 0), 0u) << error;
    }
}

TEST(CourseDesign, WalkTurnsAboutAPivotBesideTheRoad) {
    // A turn's centre line runs at length + width / 2 from its pivot.
    struct Case {
        int degrees;
        math::Vec2 end, forward;
    };
    const float r = 1500 + 2400 / 2.0f;
    const Case cases[] = {
        {90, {r, r}, {1, 0}},
        {-90, {-r, r}, {-1, 0}},
        {180, {2 * r, 0}, {0, -1}},
        {0, {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        const auto samples = trackgen::WalkCourse({{-1, 1500, c.degrees, 2400, 0, 0}});
        ASSERT_GE(samples.size(), 2u);
        EXPECT_NEAR(samples.back().position.x, c.end.x, 0.5f) << c.degrees;
        EXPECT_NEAR(samples.back().position.y, c.end.y, 0.5f) << c.degrees;
        EXPECT_NEAR(samples.back().forward.x, c.forward.x, 1e-5f) << c.degrees;
        EXPECT_NEAR(samples.back().forward.y, c.forward.y, 1e-5f) << c.degrees;
    }
    // A profile gate goes straight ahead by its length in 27 samples and
    // reaches its width at the last one.
    const auto straight = trackgen::WalkCourse({{0, 2700, 0, 2400, 0, 0}, {5, 2700, 300, 3000, 0, 200}});
    ASSERT_EQ(straight.size(), 1u + 27 + 27);
    EXPECT_NEAR(straight[27].position.y, 2700, 0.01f);
    EXPECT_NEAR(straight.back().position.y, 5400, 0.01f);
    EXPECT_NEAR(straight.back().halfWidth, 1500 + 200, 0.01f);

    // A turn of any radius a file can hold walks in a bounded number of steps.
    const auto huge = trackgen::WalkCourse({{-1, 2147483647, 360, 2400, 0, 0}});
    EXPECT_GT(huge.size(), 1000u);
    EXPECT_LE(huge.size(), (1u << 20) + 1);
}

struct Course {
    std::string name;
    trackgen::CourseDesign design;
};

std::vector<Course> ShippedCourses() {
    std::vector<Course> courses;
    for (const std::string& file : platform::ListDirectory(kCourseDir + "/*.gates")) {
        std::string text, error;
        EXPECT_TRUE(platform::ReadFileBytes(kCourseDir + "/" + file, text)) << file;
        const auto design = trackgen::ParseCourseDesign(text, file, error);
        EXPECT_TRUE(design) << error;
        if (design) courses.push_back({file.substr(0, file.size() - 6), *design});
    }
    return courses;
}

TEST(ShippedTracks, AreTheSixCourses) {
    std::vector<std::string> names;
    for (const Course& course : ShippedCourses())
        names.push_back(course.name);
    EXPECT_EQ(names, (std::vector<std::string>{"fast", "hills", "jumps", "long", "mixed", "short"}));
}

// Runs the track's waypoint trace over the record's gates from its start.
void Trace(CDirtBike& track, const trackfile::TrackFileRecord& record) {
    for (const GateRecord& g : record.gates) {
        SGate& gate = track.m_Gates.emplace_back();
        gate.m_nProfileKind = g.kind, gate.m_nLength = g.length, gate.m_nHeight = g.height;
        gate.m_nWidth = g.width, gate.m_nRise = g.rise, gate.m_nShoulder = g.shoulder;
    }
    track.m_StartTransform = *record.startTransform;
    track.m_fStartHeight = record.startHeight;
    track.m_nBuildMode = 0;
    track.m_bGrowBox = 1;
    track.BuildTerrain();
}

TEST(ShippedTracks, CloseOnTheStartInsideTheTerrainWithoutRunningOverThemselves) {
    for (const Course& course : ShippedCourses()) {
        SCOPED_TRACE(course.name);
        const trackfile::TrackFileRecord record = trackgen::MakeTrackRecord(course.design);
        CDirtBike track;
        Trace(track, record);
        // The trace appends the start after the last gate's samples.
        const int n = track.GetNumWayPoints() - 1;
        ASSERT_GT(n, 100);
        const SWayPoint& start = track.GetWayPoint(0);
        const SWayPoint& end = track.GetWayPoint(n - 1);
        EXPECT_LT(std::hypot(end.m_Position.x - start.m_Position.x, end.m_Position.y - start.m_Position.y), 5)
            << "the lap ends where it starts";
        EXPECT_NEAR(end.m_Position.z, start.m_Position.z, 1) << "and at the start's height";
        EXPECT_GT(math::Vec3Dot(end.m_Direction, start.m_Direction), 0.99999f) << "heading the start's way";

        // The design's own walk (which placed the start) follows the trace.
        const std::vector<trackgen::CourseSample> walk = trackgen::WalkCourse(course.design.gates);
        ASSERT_EQ(static_cast<int>(walk.size()), n);
        float worst = 0;
        for (int i = 0; i < n; ++i) {
            const math::Vec3 p = track.GetWayPoint(i).m_Position;
            worst = std::max(worst, std::hypot(p.x - start.m_Position.x - walk[i].position.x,
                                               p.y - start.m_Position.y - walk[i].position.y));
        }
        EXPECT_LT(worst, 2) << "the walk and the trace part";

        // Road and shoulders stay inside the terrain square with room.
        const float side = record.terrainSide;
        for (int i = 0; i < n; ++i) {
            const math::Vec3 p = track.GetWayPoint(i).m_Position;
            const float reach = walk[i].halfWidth + 300;
            ASSERT_TRUE(p.x - reach > 0 && p.x + reach < side && p.y - reach > 0 && p.y + reach < side)
                << "waypoint " << i << " at " << p.x << ", " << p.y;
        }

        // Parts of the lap that are far apart along the road are far apart
        // on the ground too: at least a road and a half between centre
        // lines. A bend of radius r turning less than half round keeps its
        // ends 2/pi of their distance along it apart, so only pairs farther
        // apart along the road than pi/2 times the clearance are compared.
        std::vector<float> along(n, 0);
        for (int i = 1; i < n; ++i)
            along[i] = along[i - 1] + math::Vec3Length(track.GetWayPoint(i).m_Position -
                                                       track.GetWayPoint(i - 1).m_Position);
        const float lap = along[n - 1];
        float closest = 1e30f;
        for (int i = 0; i < n; i += 2) {
            for (int j = i + 1; j < n; j += 2) {
                const float clearance =
                    1.5f * std::max(track.GetWayPoint(i).m_fWidth, track.GetWayPoint(j).m_fWidth);
                const float apart = std::min(along[j] - along[i], lap - (along[j] - along[i]));
                if (apart < std::numbers::pi_v<float> / 2 * clearance) continue;
                const math::Vec3 d = track.GetWayPoint(i).m_Position - track.GetWayPoint(j).m_Position;
                closest = std::min(closest, std::hypot(d.x, d.y) - clearance);
            }
        }
        EXPECT_GE(closest, 0) << "the course comes too near itself";
    }
}

TEST(ShippedTracks, StagedFilesHoldTheirDesigns) {
    for (const Course& course : ShippedCourses()) {
        SCOPED_TRACE(course.name);
        const std::string path = std::string(ZD_STAGE_DIR) + "/tracks/" + course.name + ".tra";
        std::string bytes, expected;
        ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
        ASSERT_TRUE(trackfile::WriteTrackFile(trackgen::MakeTrackRecord(course.design), path, expected));
        EXPECT_TRUE(bytes == expected) << "the staged file is stale";

        const trackfile::TrackFileResult read = trackfile::ReadTrackFile(bytes, path);
        ASSERT_EQ(read.status, trackfile::ReadStatus::Ok) << read.error;
        EXPECT_EQ(read.record.version, trackfile::kWriteVersion);
        EXPECT_EQ(read.record.kind, 1);
        EXPECT_EQ(read.record.gates, course.design.gates);
        EXPECT_EQ(read.record.startHeight, course.design.startHeight);
        EXPECT_EQ(read.record.terrainMode, course.design.terrainMode);
        EXPECT_EQ(read.record.script, course.design.script);
        EXPECT_FALSE(course.design.script.empty()) << "each course lights itself";
        EXPECT_EQ(read.record.roadColor, course.design.roadColor);
        EXPECT_EQ(read.record.groundColor, course.design.groundColor);
        EXPECT_EQ(read.record.gateLineColor, course.design.gateLineColor);
        // The start gate's posts stand clear of the road where the last
        // gate meets the first.
        const auto gate =
            std::find_if(std::begin(tools::kGateModels), std::end(tools::kGateModels),
                         [&](const tools::GateModel& g) { return read.record.gateMeshName == g.file; });
        ASSERT_NE(gate, std::end(tools::kGateModels)) << read.record.gateMeshName;
        EXPECT_GE(gate->roadWidth, course.design.gates.front().width);
        EXPECT_GE(gate->roadWidth, course.design.gates.back().width);
        EXPECT_EQ(read.record.skyMeshName, "models/sky/sky.x");
    }
}

TEST(ShippedTracks, WriterReportsAFaultyDesign) {
    ASSERT_TRUE(platform::MakeDirectories("designs"));
    ASSERT_TRUE(platform::WriteFileAtomic("designs/good.gates", "0 5000 0 2400 0 0\n"));
    ASSERT_TRUE(platform::WriteFileAtomic("designs/zbad.gates", "0 5000 0 2400 0\n"));
    std::string error;
    EXPECT_FALSE(trackgen::WriteTrackFiles("designs", "install", error));
    EXPECT_NE(error.find("zbad.gates, line 1"), std::string::npos) << error;
    EXPECT_TRUE(platform::FileExists("install/tracks/good.tra"));
    EXPECT_FALSE(platform::FileExists("install/tracks/zbad.tra"));
}

// Writing a track file again leaves the terrain the game saved beside it
// (its side file) when the file is unchanged, and drops it when the course
// changed: the saved terrain belongs to the old course.
TEST(ShippedTracks, WriterDropsTheSideFileOfAChangedTrackOnly) {
    ASSERT_TRUE(platform::MakeDirectories("sides/designs"));
    const std::string design = "sides/designs/loop.gates", side = "sides/install/tracks/loop.dat";
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomic(design, "0 5000 0 2400 0 0\n"));
    ASSERT_TRUE(trackgen::WriteTrackFiles("sides/designs", "sides/install", error)) << error;
    ASSERT_TRUE(platform::WriteFileAtomic(side, "terrain"));

    ASSERT_TRUE(trackgen::WriteTrackFiles("sides/designs", "sides/install", error)) << error;
    EXPECT_TRUE(platform::FileExists(side)) << "unchanged: the saved terrain still fits";

    ASSERT_TRUE(platform::WriteFileAtomic(design, "ground_color 10 120 20\n0 5000 0 2400 0 0\n"));
    ASSERT_TRUE(trackgen::WriteTrackFiles("sides/designs", "sides/install", error)) << error;
    EXPECT_FALSE(platform::FileExists(side)) << "changed: the saved terrain is the old one's";
    EXPECT_TRUE(platform::FileExists("sides/install/tracks/loop.tra"));
}

}  // namespace
