// The shipped courses as authored: a gate list in plain text (one file per
// course, "<name>.gates") and its conversion into a binary track file.
//
// A .gates file holds header lines "start_height <z>", "terrain_mode <0..2>",
// "height_scale <s>", "road_color <r g b>", "ground_color <r g b>",
// "gate_line_color <r g b>" (bytes 0..255) and "script <one line of the
// track's Lua script>" (repeatable; lines are joined with line breaks), then
// one gate per line "kind length height width rise shoulder". '#' starts a
// comment; blank lines are ignored. Header lines may not follow the first
// gate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/track/trackfile.h"
#include "platform/math/types.h"

namespace trackgen {

// The colours a course is painted in unless its design says otherwise: a
// light packed-dirt road on grass, so the road reads at a glance from the
// saddle and from above. The gate line (drawn across the road where every
// gate begins) takes the road's colour, so gates leave no stripes that
// could be taken for a start line.
inline constexpr std::uint32_t kCourseRoadColor = 0xFFD6C4A0u;
inline constexpr std::uint32_t kCourseGroundColor = 0xFF548034u;

struct CourseDesign {
    float startHeight = 0;
    int terrainMode = 1;
    float heightScale = 1000;
    std::uint32_t roadColor = kCourseRoadColor;  // ARGB words
    std::uint32_t groundColor = kCourseGroundColor;
    std::uint32_t gateLineColor = kCourseRoadColor;
    std::string script;
    std::vector<trackfile::GateRecord> gates;
};

// Parses a .gates text; `name` names it in messages. On failure answers
// nullopt and a message "<name>, line <n>: <reason>".
std::optional<CourseDesign> ParseCourseDesign(std::string_view text, std::string_view name,
                                              std::string& error);

// One sample of the centre line seen from above.
struct CourseSample {
    math::Vec2 position;
    math::Vec2 forward;   // unit heading
    float halfWidth;      // half the road plus the shoulder: the ground the course takes
    float roadHalfWidth;  // half the road alone
    int turn;             // the sample ends a step of a bend: 1 turning right, -1 left; else 0
};

// The centre line from a start at the origin heading +y, sampled as the
// track trace samples it (a turn step per 200 units of arc, 27 samples a
// profile gate), first and last sample included. Heights are not followed.
std::vector<CourseSample> WalkCourse(const std::vector<trackfile::GateRecord>& gates);

// The binary track file record of a course: kind 1, the design's gates,
// header values, colours and script, the default meshes and textures, a
// start transform (heading +y at the start height) that puts the middle of
// the ground the course takes at the middle of the terrain square, and the
// course markers (PlaceCourseMarkers) as scene objects.
trackfile::TrackFileRecord MakeTrackRecord(const CourseDesign& design);

// Writes "tracks/<name>.tra" under `installFolder` for every "<name>.gates"
// of `designFolder` (atomically, making the folder when missing). On the
// first failure answers false with a message naming the file.
bool WriteTrackFiles(std::string_view designFolder, std::string_view installFolder, std::string& error);

}  // namespace trackgen
