#include "tools/trackgen/coursedesign.h"

#include "platform/core/paths.h"
#include "tools/trackassets/gates.h"
#include "tools/trackgen/coursemarkers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace trackgen {

namespace {

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    const auto end = std::min(s.find_first_of(" \t"), s.size());
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

template <typename Number>
bool ParseNumber(std::string_view word, Number& value) {
    if (word.empty()) return false;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// Reads exactly one number from the rest of a header line.
template <typename Number>
std::string HeaderNumber(std::string_view rest, Number& value) {
    if (!ParseNumber(NextWord(rest), value)) return "expects a number";
    if (!Trim(rest).empty()) return "expects a single number";
    return {};
}

// Reads "r g b", three bytes, into an opaque ARGB word.
std::string HeaderColor(std::string_view rest, std::uint32_t& color) {
    std::uint32_t argb = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        int value = -1;
        if (!ParseNumber(NextWord(rest), value) || value < 0 || value > 255)
            return "expects three numbers 0 to 255 (red green blue)";
        argb |= static_cast<std::uint32_t>(value) << shift;
    }
    if (!Trim(rest).empty()) return "expects three numbers 0 to 255 (red green blue)";
    color = argb;
    return {};
}

std::string ParseHeader(std::string_view key, std::string_view rest, CourseDesign& design) {
    if (key == "script") {
        design.script += std::string(Trim(rest)) + "\n";
        return {};
    }
    if (key == "start_height") return HeaderNumber(rest, design.startHeight);
    if (key == "height_scale") {
        std::string why = HeaderNumber(rest, design.heightScale);
        if (why.empty() && !(design.heightScale > 0)) why = "height_scale must be above 0";
        return why;
    }
    if (key == "road_color") return HeaderColor(rest, design.roadColor);
    if (key == "ground_color") return HeaderColor(rest, design.groundColor);
    if (key == "gate_line_color") return HeaderColor(rest, design.gateLineColor);
    if (key == "terrain_mode") {
        std::string why = HeaderNumber(rest, design.terrainMode);
        if (why.empty() && (design.terrainMode < 0 || design.terrainMode > 2))
            why = "terrain_mode must be 0, 1 or 2";
        return why;
    }
    return "unknown setting \"" + std::string(key) + "\"";
}

std::string ParseGate(std::string_view first, std::string_view rest, std::size_t index,
                      trackfile::GateRecord& gate) {
    std::int32_t* const fields[] = {&gate.kind,  &gate.length, &gate.height,
                                    &gate.width, &gate.rise,   &gate.shoulder};
    std::string_view word = first;
    for (std::int32_t* field : fields) {
        if (!ParseNumber(word, *field))
            return "a gate is six whole numbers: kind length height width rise shoulder";
        word = NextWord(rest);
    }
    if (!word.empty()) return "a gate is six whole numbers: kind length height width rise shoulder";
    return trackfile::CheckGate(gate, index);
}

}  // namespace

std::optional<CourseDesign> ParseCourseDesign(std::string_view text, std::string_view name,
                                              std::string& error) {
    CourseDesign design;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        line = Trim(line.substr(0, std::min(line.find('#'), line.size())));
        if (line.empty()) continue;

        std::string_view rest = line;
        const std::string_view first = NextWord(rest);
        std::string why;
        const bool isGate = first.front() == '-' || (first.front() >= '0' && first.front() <= '9');
        if (isGate) {
            trackfile::GateRecord gate;
            why = ParseGate(first, rest, design.gates.size(), gate);
            design.gates.push_back(gate);
        } else if (!design.gates.empty()) {
            why = "settings come before the gates";
        } else {
            why = ParseHeader(first, rest, design);
        }
        if (!why.empty()) {
            error = std::string(name) + ", line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        }
    }
    if (design.gates.empty()) {
        error = std::string(name) + ": no gates";
        return std::nullopt;
    }
    return design;
}

std::vector<CourseSample> WalkCourse(const std::vector<trackfile::GateRecord>& gates) {
    constexpr float kPi = 3.1415927f;
    constexpr float kTurnStep = 200;  // arc length per turn step on the centre line
    constexpr int kProfileSteps = 27;
    constexpr float kMaxTurnSteps = 1 << 20;  // beyond any course; keeps the count an int
    std::vector<CourseSample> samples;
    if (gates.empty()) return samples;

    math::Vec2 position{0, 0}, forward{0, 1};
    float width = static_cast<float>(gates.front().width);
    float shoulder = static_cast<float>(gates.front().shoulder);
    int bend = 0;
    const auto add = [&] { samples.push_back({position, forward, width / 2 + shoulder, width / 2, bend}); };
    add();
    for (const trackfile::GateRecord& gate : gates) {
        const bool turn = gate.kind == -1;
        const float total = -(static_cast<float>(gate.height) * kPi) / 180;
        bend = turn && total != 0 ? (total < 0 ? 1 : -1) : 0;
        const float length = static_cast<float>(gate.length);
        const float turnSteps = std::trunc((length + width / 2) * std::fabs(total) / kTurnStep) + 1;
        const int steps = turn ? static_cast<int>(std::clamp(turnSteps, 1.0f, kMaxTurnSteps)) : kProfileSteps;
        const float divisions = turn ? static_cast<float>(steps) : kProfileSteps + 1;
        const float widthStep = (static_cast<float>(gate.width) - width) / divisions;
        const float shoulderStep = (static_cast<float>(gate.shoulder) - shoulder) / divisions;
        if (!turn)
            width += widthStep, shoulder += shoulderStep;  // a profile gate's first sample is one step in
        const float angle = total / static_cast<float>(steps);
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < steps; ++i) {
            width += widthStep, shoulder += shoulderStep;
            if (turn) {
                // Turn about a pivot beside the centre line, on the side turned to.
                const math::Vec2 right{forward.y, -forward.x};
                const float r = total < 0 ? length + width / 2 : -(length + width / 2);
                const math::Vec2 v{right.x * r, right.y * r};
                position = {position.x + v.x - (v.x * c - v.y * s), position.y + v.y - (v.x * s + v.y * c)};
                forward = {forward.x * c - forward.y * s, forward.x * s + forward.y * c};
            } else {
                position = {position.x + forward.x * length / kProfileSteps,
                            position.y + forward.y * length / kProfileSteps};
            }
            add();
        }
    }
    return samples;
}

trackfile::TrackFileRecord MakeTrackRecord(const CourseDesign& design) {
    trackfile::TrackFileRecord record;
    record.kind = 1;
    record.script = design.script;
    record.gates = design.gates;
    record.startHeight = design.startHeight;
    record.heightScale = design.heightScale;
    record.terrainMode = design.terrainMode;
    record.roadColor = design.roadColor;
    record.groundColor = design.groundColor;
    record.gateLineColor = design.gateLineColor;
    // The start lies where the last gate meets the first.
    const std::int32_t startWidth =
        design.gates.empty() ? 0 : std::max(design.gates.front().width, design.gates.back().width);
    record.gateMeshName = tools::GateModelFor(startWidth).file;

    const std::vector<CourseSample> samples = WalkCourse(design.gates);
    math::Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    math::Vec2 hi{-lo.x, -lo.y};
    for (const CourseSample& sample : samples) {
        lo = {std::min(lo.x, sample.position.x - sample.halfWidth),
              std::min(lo.y, sample.position.y - sample.halfWidth)};
        hi = {std::max(hi.x, sample.position.x + sample.halfWidth),
              std::max(hi.y, sample.position.y + sample.halfWidth)};
    }
    math::Matrix start;  // identity: right +x, forward +y, up +z
    start[3][0] = std::round(record.terrainSide / 2 - (lo.x + hi.x) / 2);
    start[3][1] = std::round(record.terrainSide / 2 - (lo.y + hi.y) / 2);
    start[3][2] = design.startHeight;
    record.startTransform = start;
    record.sceneGroups = MarkerSceneGroups(PlaceCourseMarkers(samples), start);
    return record;
}

bool WriteTrackFiles(std::string_view designFolder, std::string_view installFolder, std::string& error) {
    const std::string tracks = std::string(installFolder) + "/tracks";
    if (!platform::MakeDirectories(tracks)) {
        error = "cannot create the folder " + tracks;
        return false;
    }
    const std::string folder(designFolder);
    for (const std::string& file : platform::ListDirectory(folder + "/*.gates")) {
        const std::string source = folder + "/" + file;
        std::string text, bytes;
        if (!platform::ReadFileBytes(source, text)) {
            error = "cannot read " + source;
            return false;
        }
        const std::optional<CourseDesign> design = ParseCourseDesign(text, source, error);
        if (!design) return false;
        const std::string stem = tracks + "/" + file.substr(0, file.size() - 6);
        const std::string target = stem + ".tra";
        if (!trackfile::WriteTrackFile(MakeTrackRecord(*design), target, bytes, &error)) return false;
        std::string old;
        const bool changed = !platform::ReadFileBytes(target, old) || old != bytes;
        if (!platform::WriteFileAtomic(target, bytes)) {
            error = "cannot write " + target;
            return false;
        }
        // The terrain the game saved beside an older track file belongs to
        // that file: without it the game builds the new one's terrain.
        if (changed) std::remove(platform::ResolvePath(stem + ".dat").c_str());
    }
    return true;
}

}  // namespace trackgen
