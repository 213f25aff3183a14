// The binary track file and the side file. Reading runs through one cursor
// that refuses every count or length the bytes left cannot hold, so a
// damaged file never allocates more than its own size. The writers check
// their output by reading it back with the same reader: one set of rules
// decides what a valid file is.
#include "Zandrift/track/trackfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "Zandrift/track/trackid.h"
#include "platform/core/text.h"
#include "platform/math/matrix.h"

namespace trackfile {
namespace {

constexpr std::string_view kMagic("tra\0", 4);
// Starts the key of the track file at the end of a side file.
constexpr std::string_view kSideKeyMagic("zdk1", 4);
constexpr std::size_t kMatrixBytes = 16 * 4;

// Thrown inside the readers; caught where the file name is known. A file
// whose bytes are sound but whose course is out of bounds is not a valid
// track; any other refusal is damage.
struct Refusal {
    std::string reason;
    bool invalidCourse = false;
};

std::string DamagedMessage(std::string_view name, std::string_view reason) {
    return "File " + std::string(name) + " is damaged: " + std::string(reason) + ".\n";
}

// Latin-1 bytes as UTF-8, and back.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::u16string wide;
    for (const char c : bytes)
        wide.push_back(static_cast<unsigned char>(c));
    return platform::Utf16ToUtf8(wide);
}

std::string Utf8ToLatin1(std::string_view text) {
    std::string bytes;
    for (const char16_t c : platform::Utf8ToUtf16(text))
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return bytes;
}

std::string CheckFinite(float value, std::string_view what) {
    if (std::isfinite(value)) return {};
    return "the " + std::string(what) + " is not a finite number";
}

// A cursor over the bytes of a file. Every read names the field it reads so
// that a refusal says where the file went wrong.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_Bytes(bytes) {}

    std::size_t Left() const { return m_Bytes.size() - m_Pos; }
    std::size_t Used() const { return m_Pos; }

    std::string_view Take(std::size_t count, std::string_view what) {
        if (count > Left()) throw Refusal{"it ends inside the " + std::string(what)};
        const std::string_view part = m_Bytes.substr(m_Pos, count);
        m_Pos += count;
        return part;
    }

    std::uint32_t UInt32(std::string_view what) {
        const std::string_view b = Take(4, what);
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
    }
    std::int32_t Int32(std::string_view what) { return static_cast<std::int32_t>(UInt32(what)); }

    // A float the program computes with: NaN and infinities are refused.
    float Number(std::string_view what) {
        const float value = std::bit_cast<float>(UInt32(what));
        Require(CheckFinite(value, what));
        return value;
    }

    math::Matrix Matrix(std::string_view what) {
        math::Matrix matrix;
        for (auto& row : matrix.m) {
            for (float& value : row)
                value = Number(what);
        }
        return matrix;
    }

    // A count of records of at least `bytesEach` bytes each, refused when
    // negative or when the records could not fit in the bytes left.
    std::size_t Count(std::string_view what, std::size_t bytesEach) {
        const std::int32_t count = Int32(what);
        if (count < 0)
            throw Refusal{"the " + std::string(what) + " " + std::to_string(count) + " is negative"};
        if (static_cast<std::size_t>(count) > Left() / bytesEach) {
            throw Refusal{"the " + std::string(what) + " " + std::to_string(count) + " exceeds the file"};
        }
        return static_cast<std::size_t>(count);
    }

    // int32 n, then n bytes of text and a NUL.
    std::string Text(std::string_view what, std::size_t maxLength) {
        const std::int32_t length = Int32(what);
        if (length < 0) throw Refusal{"the length of the " + std::string(what) + " is negative"};
        if (static_cast<std::size_t>(length) > maxLength) {
            throw Refusal{"the " + std::string(what) + " is longer than " + std::to_string(maxLength) +
                          " characters"};
        }
        const std::string_view bytes = Take(static_cast<std::size_t>(length) + 1, what);
        if (bytes.back() != '\0') throw Refusal{"the " + std::string(what) + " lacks its terminating zero"};
        return std::string(bytes.substr(0, bytes.find('\0')));
    }

    std::string Name(std::string_view what) { return Latin1ToUtf8(Text(what, kMaxStringLength)); }

    // int32 size, then the bytes of an image file; size 0 is no image.
    std::string Blob(std::string_view what) {
        const std::int32_t size = Int32(what);
        if (size < 0) throw Refusal{"the size of the " + std::string(what) + " is negative"};
        return std::string(Take(static_cast<std::size_t>(size), what));
    }

    static void Require(const std::string& problem) {
        if (!problem.empty()) throw Refusal{problem};
    }
    static void RequireValidCourse(const std::string& problem) {
        if (!problem.empty()) throw Refusal{problem, true};
    }

private:
    std::string_view m_Bytes;
    std::size_t m_Pos = 0;
};

class Writer {
public:
    void UInt32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<char>(value >> shift & 0xFF));
    }
    void Int32(std::int32_t value) { UInt32(static_cast<std::uint32_t>(value)); }
    void Count(std::size_t count) { Int32(static_cast<std::int32_t>(count)); }
    void Float(float value) { UInt32(std::bit_cast<std::uint32_t>(value)); }
    void Matrix(const math::Matrix& matrix) {
        for (const auto& row : matrix.m) {
            for (const float value : row)
                Float(value);
        }
    }
    void Bytes(std::string_view bytes) { m_Bytes.append(bytes); }
    void Text(std::string_view bytes) {
        Count(bytes.size());
        Bytes(bytes);
        m_Bytes.push_back('\0');
    }
    void Name(std::string_view text) { Text(Utf8ToLatin1(text)); }
    void Blob(std::string_view bytes) {
        Count(bytes.size());
        Bytes(bytes);
    }

    std::string& Result() { return m_Bytes; }

private:
    std::string m_Bytes;
};

std::size_t GridBytes(int gridSize) {
    return static_cast<std::size_t>(gridSize) * static_cast<std::size_t>(gridSize) * kCellBytes;
}

// A cell grid: N x N cells whose heights must be numbers.
std::string ReadCells(Reader& reader, int gridSize, std::string_view what) {
    std::string cells(reader.Take(GridBytes(gridSize), what));
    for (std::size_t offset = 0; offset < cells.size(); offset += kCellBytes) {
        float height;
        std::memcpy(&height, cells.data() + offset, sizeof height);
        if (!std::isfinite(height)) {
            throw Refusal{"a cell height of the " + std::string(what) + " is not a finite number"};
        }
    }
    return cells;
}

// Three image blobs and the two cell grids, as both the side file and the
// track files up to version 17 hold them.
TerrainData ReadTerrainBody(Reader& reader, int gridSize) {
    TerrainData data;
    data.detailImage = reader.Blob("detail texture");
    data.colorImage = reader.Blob("colour texture");
    data.groundImage = reader.Blob("ground texture");
    data.trackCells = ReadCells(reader, gridSize, "track cell grid");
    data.perimeterCells = ReadCells(reader, gridSize, "perimeter cell grid");
    return data;
}

void WriteTerrainBody(Writer& writer, const TerrainData& data) {
    writer.Blob(data.detailImage);
    writer.Blob(data.colorImage);
    writer.Blob(data.groundImage);
    writer.Bytes(data.trackCells);
    writer.Bytes(data.perimeterCells);
}

GateRecord ReadGate(Reader& reader, int version, std::size_t index) {
    GateRecord gate;
    gate.kind = reader.Int32("gates");
    gate.length = reader.Int32("gates");
    gate.height = reader.Int32("gates");
    gate.width = reader.Int32("gates");
    if (version >= 13) {
        gate.rise = reader.Int32("gates");
        gate.shoulder = reader.Int32("gates");
    }
    // Older files used profile row 1 for what is now row 20 at half height.
    if (version < 16 && gate.kind == 1) {
        gate.kind = 20;
        gate.height /= 2;
    }
    Reader::RequireValidCourse(CheckGate(gate, index));
    return gate;
}

void ReadCourse(Reader& reader, TrackFileRecord& record) {
    const std::size_t gateBytes = record.version >= 13 ? 24 : 16;
    const std::size_t count = reader.Count("gate count", gateBytes);
    if (count == 0) throw Refusal{"its course has no gate"};
    record.gates.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        record.gates.push_back(ReadGate(reader, record.version, i));
    reader.Int32("reserved field");
    record.roadColor = reader.UInt32("road colour");
    record.gateLineColor = reader.UInt32("gate-line colour");
    record.groundColor = reader.UInt32("ground colour");
    if (record.version >= 12) record.startHeight = reader.Number("start height");
}

void ReadTerrainBlock(Reader& reader, int version, TrackFileRecord& record) {
    if (version <= 17) {
        record.inlineTerrain = ReadTerrainBody(reader, record.gridSize);
        return;
    }
    record.detailTextureName = reader.Name("detail texture name");
    record.colorTextureName = reader.Name("colour texture name");
    record.groundTextureName = reader.Name("ground texture name");
    record.trackHeightImageName = reader.Name("track height image name");
    record.perimeterHeightImageName = reader.Name("perimeter height image name");
}

void ReadTerrain(Reader& reader, TrackFileRecord& record) {
    record.gridSize = reader.Int32("grid size");
    Reader::Require(CheckGridSize(record.gridSize));
    record.terrainSide = reader.Number("terrain side");
    if (!(record.terrainSide > 0)) throw Refusal{"the terrain side is not positive"};
    record.heightRange = reader.Number("height range");
    ReadTerrainBlock(reader, record.version, record);
}

// Runs one reader step over the start of `bytes`, for the single-field
// functions: the value, or nullopt with the reason.
template <class Step>
auto ReadField(std::string_view bytes, std::size_t& used, std::string* reason, Step step)
    -> std::optional<decltype(step(std::declval<Reader&>()))> {
    Reader reader(bytes);
    try {
        auto value = step(reader);
        used = reader.Used();
        return value;
    } catch (const Refusal& refusal) {
        if (reason) *reason = refusal.reason;
        return std::nullopt;
    }
}

void ReadMeshes(Reader& reader, TrackFileRecord& record) {
    const bool shownFlags = record.version >= 19;
    const std::size_t gateMeshes = reader.Count("gate-mesh count", kMatrixBytes + (shownFlags ? 4 : 0));
    record.gateMeshes.resize(gateMeshes);
    for (GateMeshRecord& mesh : record.gateMeshes) {
        mesh.world = reader.Matrix("gate-mesh matrix");
        if (shownFlags) mesh.shown = reader.Int32("gate-mesh shown flag");
    }
    // The smallest group: an empty name (4 + 1 bytes), flags, priority and
    // a matrix count of 0.
    const std::size_t groups = reader.Count("scene-group count", 5 + 4 + 4 + 4);
    record.sceneGroups.resize(groups);
    for (SceneGroupRecord& group : record.sceneGroups) {
        group.meshName = reader.Name("scene mesh name");
        group.flags = reader.Int32("scene mesh flags");
        group.priority = reader.Number("scene mesh priority");
        group.worlds.resize(reader.Count("scene matrix count", kMatrixBytes));
        for (math::Matrix& world : group.worlds)
            world = reader.Matrix("scene matrix");
    }
}

void ReadTail(Reader& reader, TrackFileRecord& record) {
    const int v = record.version;
    if (v >= 14) record.terrainMode = reader.Int32("terrain mode");
    if (v >= 15) record.startTransform = reader.Matrix("start transform");
    if (v >= 17) record.imageSizeMode = reader.Int32("image size mode");
    if (v >= 22) {
        for (float& height : record.checkHeights)
            height = reader.Number("check heights");
    }
}

void ReadBody(Reader& reader, TrackFileRecord& record) {
    const int v = record.version;
    if (v >= 20) {
        for (std::int32_t& id : record.ids)
            id = reader.Int32("track identifiers");
    }
    record.kind = reader.Int32("track kind");
    if (v >= 21) {
        record.script = reader.Text("script", std::numeric_limits<std::size_t>::max());
    }
    if (record.kind == 1) ReadCourse(reader, record);
    if (v >= 12) record.heightScale = reader.Number("height scale");
    ReadTerrain(reader, record);
    record.gateMeshName = reader.Name("gate mesh name");
    if (v >= 10) record.skyMeshName = reader.Name("sky mesh name");
    if (v >= 20) {
        record.skyTextureName1 = reader.Name("first sky texture name");
        record.skyTextureName2 = reader.Name("second sky texture name");
    }
    if (v >= 11) ReadMeshes(reader, record);
    ReadTail(reader, record);
}

void WriteBody(Writer& w, const TrackFileRecord& record) {
    w.Bytes(kMagic);
    w.Int32(kWriteVersion);
    for (const std::int32_t id : record.ids)
        w.Int32(id);
    w.Int32(record.kind);
    w.Text(record.script.value_or(std::string()));
    if (record.kind == 1) {
        w.Count(record.gates.size());
        for (const GateRecord& g : record.gates) {
            for (const std::int32_t field : {g.kind, g.length, g.height, g.width, g.rise, g.shoulder})
                w.Int32(field);
        }
        w.Int32(0);
        for (const std::uint32_t color : {record.roadColor, record.gateLineColor, record.groundColor})
            w.UInt32(color);
        w.Float(record.startHeight);
    }
    w.Float(record.heightScale);
    w.Int32(record.gridSize);
    w.Float(record.terrainSide);
    w.Float(record.heightRange);
    for (const std::string* name :
         {&record.detailTextureName, &record.colorTextureName, &record.groundTextureName,
          &record.trackHeightImageName, &record.perimeterHeightImageName, &record.gateMeshName,
          &record.skyMeshName, &record.skyTextureName1, &record.skyTextureName2}) {
        w.Name(*name);
    }
    w.Count(record.gateMeshes.size());
    for (const GateMeshRecord& mesh : record.gateMeshes) {
        w.Matrix(mesh.world);
        w.Int32(mesh.shown);
    }
    w.Count(record.sceneGroups.size());
    for (const SceneGroupRecord& group : record.sceneGroups) {
        w.Name(group.meshName);
        w.Int32(group.flags);
        w.Float(group.priority);
        w.Count(group.worlds.size());
        for (const math::Matrix& world : group.worlds)
            w.Matrix(world);
    }
    w.Int32(record.terrainMode);
    w.Matrix(record.startTransform.value_or(math::Matrix{}));
    w.Int32(record.imageSizeMode);
    for (const float height : record.checkHeights)
        w.Float(height);
}

}  // namespace

std::string CheckGridSize(std::int64_t gridSize) {
    const bool powerOfTwo = gridSize > 0 && (gridSize & (gridSize - 1)) == 0;
    if (powerOfTwo && gridSize >= kMinGridSize && gridSize <= kMaxGridSize) return {};
    return "the grid size " + std::to_string(gridSize) + " is not a power of two from " +
           std::to_string(kMinGridSize) + " to " + std::to_string(kMaxGridSize);
}

std::string CheckGate(const GateRecord& gate, std::size_t index) {
    const std::string which = "gate " + std::to_string(index + 1);
    if (gate.kind < kMinProfileKind || gate.kind > kMaxProfileKind) {
        return "the profile kind " + std::to_string(gate.kind) + " of " + which + " is outside " +
               std::to_string(kMinProfileKind) + ".." + std::to_string(kMaxProfileKind);
    }
    if (gate.width <= 0)
        return "the width " + std::to_string(gate.width) + " of " + which + " is not positive";
    const bool turn = gate.kind == kMinProfileKind;
    const std::int32_t heightLimit = turn ? kMaxTurnDegrees : kMaxGateExtent;
    const struct {
        const char* what;
        std::int32_t value, low, high;
    } fields[] = {
        {"width", gate.width, 1, kMaxGateExtent},
        {"length", gate.length, -kMaxGateExtent, kMaxGateExtent},
        {turn ? "turn in degrees" : "height", gate.height, -heightLimit, heightLimit},
        {"rise", gate.rise, -kMaxGateExtent, kMaxGateExtent},
        {"shoulder", gate.shoulder, -kMaxGateExtent, kMaxGateExtent},
    };
    for (const auto& field : fields) {
        if (field.value >= field.low && field.value <= field.high) continue;
        return "the " + std::string(field.what) + " " + std::to_string(field.value) + " of " + which +
               " is outside " + std::to_string(field.low) + ".." + std::to_string(field.high);
    }
    return {};
}

float TurnRadians(std::int32_t degrees) {
    // pi as the trace has always used it.
    constexpr float kTracePi = 3.1415927f;
    return -(static_cast<float>(degrees) * kTracePi) / 180.0f;
}

int TurnSteps(std::int32_t degrees, std::int32_t length, float width) {
    constexpr float kStepLength = 200;
    // More steps than this are not a course (and would overflow an int).
    constexpr float kMostSteps = 1 << 20;
    const float radius = static_cast<float>(length) + width / 2;
    const float steps = std::trunc(radius * std::fabs(TurnRadians(degrees)) / kStepLength) + 1;
    return std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 1.0f, kMostSteps)) : 1;
}

int TerrainImageEdge(int imageSizeMode, int gridSize) {
    switch (imageSizeMode) {
        case 0:
            return std::max(1, static_cast<int>(static_cast<float>(gridSize) * 0.85f));
        case 2:
            return static_cast<int>(static_cast<float>(gridSize) * 1.7f);
        default:
            return gridSize;
    }
}

namespace {

// The work of gate i of a course: its trace steps, and the area its ribbon
// covers in world units (an upper bound).
CourseWork GateWork(const std::vector<GateRecord>& gates, std::size_t i) {
    // Every cross-section reaches at most this far beyond the road and its
    // shoulder: the colour image widens the road by 300 on each side, and
    // terrain mode 2 gives every shoulder at least 300.
    constexpr double kSectionMargin = 600;
    constexpr std::int64_t kProfileSteps = 27;
    // The trace enters a gate at the width and shoulder the gate before left
    // it and changes them steadily to the gate's own.
    const GateRecord& gate = gates[i];
    const GateRecord& before = gates[i == 0 ? 0 : i - 1];
    const double width = std::max(gate.width, before.width);
    const double shoulder = std::max(std::abs(gate.shoulder), std::abs(before.shoulder));
    const double band = width + 2 * (shoulder + kSectionMargin);
    if (gate.kind != kMinProfileKind) return {kProfileSteps, band * std::abs(gate.length)};
    // A turn sweeps the band about a pivot at the inner radius plus half the
    // road: the band times the arc of its middle, plus the fan of its outer
    // half (which also bounds a band reaching past the pivot).
    const double narrow = std::min(gate.width, before.width);
    const double radius = std::max(std::abs(gate.length + narrow / 2), std::abs(gate.length + width / 2));
    const double angle = std::abs(static_cast<double>(TurnRadians(gate.height)));
    return {TurnSteps(gate.height, gate.length, static_cast<float>(before.width)),
            band * (radius + band / 2) * angle};
}

// The area of one image pixel in world units.
double PixelArea(const CourseTerrain& terrain) {
    const double edge = TerrainImageEdge(terrain.imageSizeMode, terrain.gridSize);
    const double pixel = static_cast<double>(terrain.terrainSide) / edge;
    return pixel * pixel;
}

}  // namespace

CourseWork EstimateCourseWork(const std::vector<GateRecord>& gates, const CourseTerrain& terrain) {
    CourseWork total;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const CourseWork gate = GateWork(gates, i);
        total.steps += gate.steps;
        total.pixels += gate.pixels;
    }
    total.pixels /= PixelArea(terrain);
    return total;
}

double RibbonPixelBudget(const CourseTerrain& terrain) {
    const double edge = TerrainImageEdge(terrain.imageSizeMode, terrain.gridSize);
    return std::max(kMaxRibbonCover * edge * edge, kMinRibbonPixels);
}

std::string CheckCourse(const std::vector<GateRecord>& gates, const CourseTerrain& terrain) {
    const double pixelArea = PixelArea(terrain);
    const double budget = RibbonPixelBudget(terrain);
    CourseWork total;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const CourseWork gate = GateWork(gates, i);
        total.steps += gate.steps;
        total.pixels += gate.pixels / pixelArea;
        const std::string which = "gate " + std::to_string(i + 1);
        if (total.steps > kMaxCourseSteps) {
            return "the course takes more than " + std::to_string(kMaxCourseSteps) + " steps to trace by " +
                   which;
        }
        // Not "greater than": a side so small that a pixel's area is 0 gives
        // no number at all.
        if (!(total.pixels <= budget)) {
            return "the road up to " + which + " covers more than " +
                   std::to_string(static_cast<std::int64_t>(budget)) + " pixels of the terrain image";
        }
    }
    return {};
}

LoadCost EstimateLoadCost(const TrackFileRecord& record) {
    const double nodes = static_cast<double>(record.gridSize) * record.gridSize;
    const double edge = TerrainImageEdge(record.imageSizeMode, record.gridSize);
    LoadCost cost;
    cost.terrainBytes = nodes * kTerrainBytesPerNode + edge * edge * kTerrainBytesPerImagePixel;
    cost.meshes = static_cast<std::int64_t>(record.gateMeshes.size());
    for (const SceneGroupRecord& group : record.sceneGroups)
        cost.meshes += static_cast<std::int64_t>(group.worlds.size());
    return cost;
}

std::string CheckLoadCost(const TrackFileRecord& record) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const LoadCost cost = EstimateLoadCost(record);
    if (cost.terrainBytes > kMaxTerrainBytes) {
        const auto mib = [&](double bytes) {
            return std::to_string(static_cast<std::int64_t>(bytes / kMiB));
        };
        return "its terrain of grid " + std::to_string(record.gridSize) + " in image size mode " +
               std::to_string(record.imageSizeMode) + " would take " + mib(cost.terrainBytes) +
               " MiB, more than " + mib(kMaxTerrainBytes) + " MiB";
    }
    if (cost.meshes > kMaxCourseMeshes) {
        return "it places " + std::to_string(cost.meshes) + " meshes, more than " +
               std::to_string(kMaxCourseMeshes);
    }
    return {};
}

namespace {

// A number in a message, in at most six significant digits.
std::string FormatNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The position of a matrix (its row 3) within reach of a terrain square of
// side `side`: one side around the square, kMaxTerrainSide above or below 0.
bool WithinReach(const math::Matrix& m, float side) {
    const auto within = [](float v, float low, float high) { return v >= low && v <= high; };
    return within(m[3][0], -side, 2 * side) && within(m[3][1], -side, 2 * side) &&
           within(m[3][2], -kMaxTerrainSide, kMaxTerrainSide);
}

// A rotation and a translation: the first three rows of unit length at
// right angles, right-handed, and the last column (0, 0, 0, 1).
bool IsRigid(const math::Matrix& m) {
    const auto near = [](float v, float target) { return std::fabs(v - target) <= kRotationTolerance; };
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            if (!near(math::Vec3Dot(math::MatrixRow(m, i), math::MatrixRow(m, j)), i == j ? 1.0f : 0.0f))
                return false;
        }
        if (!near(m[i][3], 0)) return false;
    }
    const math::Vec3 cross = math::Vec3Cross(math::MatrixRow(m, 0), math::MatrixRow(m, 1));
    return math::Vec3Dot(cross, math::MatrixRow(m, 2)) > 0 && near(m[3][3], 1);
}

// A mesh's matrix: no axis longer than kMaxMeshScale, placed within reach.
bool IsPlaceable(const math::Matrix& m, float side) {
    for (int i = 0; i < 3; ++i) {
        if (!(math::Vec3Length(math::MatrixRow(m, i)) <= kMaxMeshScale)) return false;
    }
    return WithinReach(m, side);
}

}  // namespace

std::string CheckPlacement(const TrackFileRecord& record) {
    const float side = record.terrainSide;
    if (!(side <= kMaxTerrainSide)) {
        return "the terrain side " + FormatNumber(side) + " is more than " + FormatNumber(kMaxTerrainSide);
    }
    if (!(std::fabs(record.startHeight) <= kMaxTerrainSide)) {
        return "the start height " + FormatNumber(record.startHeight) + " is out of reach";
    }
    if (record.startTransform) {
        if (!IsRigid(*record.startTransform)) return "the start transform is not a rotation";
        if (!WithinReach(*record.startTransform, side)) return "the start lies out of the terrain's reach";
    }
    for (std::size_t i = 0; i < record.gateMeshes.size(); ++i) {
        if (!IsPlaceable(record.gateMeshes[i].world, side))
            return "gate mesh " + std::to_string(i + 1) + " lies out of the terrain's reach";
    }
    for (const SceneGroupRecord& group : record.sceneGroups) {
        for (const math::Matrix& world : group.worlds) {
            if (!IsPlaceable(world, side))
                return "a mesh of " + group.meshName + " lies out of the terrain's reach";
        }
    }
    return {};
}

std::string InvalidTrackMessage(std::string_view name, std::string_view reason) {
    return "File " + std::string(name) + " is not a valid track: " + std::string(reason) + ".\n";
}

std::optional<std::string> ReadString(std::string_view bytes, std::size_t& used, std::string* reason) {
    return ReadField(bytes, used, reason, [](Reader& r) { return r.Name("string"); });
}

void WriteString(std::string_view text, std::string& out) {
    Writer writer;
    writer.Name(text);
    out += writer.Result();
}

std::optional<std::string> ReadTextureBlob(std::string_view bytes, std::size_t& used, std::string* reason) {
    return ReadField(bytes, used, reason, [](Reader& r) { return r.Blob("texture image"); });
}

void WriteTextureBlob(std::string_view image, std::string& out) {
    Writer writer;
    writer.Blob(image);
    out += writer.Result();
}

std::optional<std::size_t> ReadTerrainSection(std::string_view bytes, int version, TrackFileRecord& record,
                                              std::string_view name, std::string* error) {
    std::size_t used = 0;
    std::string reason;
    const auto read = ReadField(bytes, used, &reason, [&](Reader& r) {
        Reader::Require(CheckGridSize(record.gridSize));
        ReadTerrainBlock(r, version, record);
        return true;
    });
    if (!read) {
        if (error) *error = DamagedMessage(name, reason);
        return std::nullopt;
    }
    return used;
}

void WriteTerrainNames(const TrackFileRecord& record, std::string& out) {
    for (const std::string* name :
         {&record.detailTextureName, &record.colorTextureName, &record.groundTextureName,
          &record.trackHeightImageName, &record.perimeterHeightImageName}) {
        WriteString(*name, out);
    }
}

bool IsBinaryTrackFile(std::string_view bytes) {
    return bytes.substr(0, kMagic.size()) == kMagic;
}

TrackFileResult ReadTrackFile(std::string_view bytes, std::string_view name) {
    TrackFileResult result;
    if (!IsBinaryTrackFile(bytes)) {
        result.error = DamagedMessage(name, "it is not a binary track file");
        return result;
    }
    Reader reader(bytes);
    try {
        reader.Take(kMagic.size(), "magic");
        const std::int32_t version = reader.Int32("version");
        result.record.version = std::min<std::int32_t>(version, kWriteVersion);
        if (version < kOldestVersion) {
            result.status = ReadStatus::TooOld;
            result.error = "File is too old, please reexport";
            return result;
        }
        ReadBody(reader, result.record);
        // The reader has taken no more than the file's own size; what the
        // record would make the track build is checked before it is built.
        const TrackFileRecord& record = result.record;
        Reader::RequireValidCourse(CheckLoadCost(record));
        if (record.kind == 1) {
            Reader::RequireValidCourse(
                CheckCourse(record.gates, {record.gridSize, record.terrainSide, record.imageSizeMode}));
        }
        Reader::RequireValidCourse(CheckPlacement(record));
    } catch (const Refusal& refusal) {
        result.record = TrackFileRecord{};
        result.error = refusal.invalidCourse ? InvalidTrackMessage(name, refusal.reason)
                                             : DamagedMessage(name, refusal.reason);
        return result;
    }
    result.status = ReadStatus::Ok;
    return result;
}

bool WriteTrackFile(const TrackFileRecord& record, std::string_view name, std::string& bytes,
                    std::string* error) {
    Writer writer;
    WriteBody(writer, record);
    const TrackFileResult check = ReadTrackFile(writer.Result(), name);
    if (check.status != ReadStatus::Ok) {
        if (error) *error = check.error;
        return false;
    }
    bytes = std::move(writer.Result());
    return true;
}

SideFileKey SideFileKeyOf(std::string_view trackFileBytes) {
    return {static_cast<std::uint32_t>(trackFileBytes.size()),
            ComputeCRC32(trackFileBytes.data(), trackFileBytes.size())};
}

std::optional<TerrainData> ReadSideFile(std::string_view bytes, int gridSize, const SideFileKey& key,
                                        std::string_view name, std::string* error) {
    try {
        Reader::Require(CheckGridSize(gridSize));
        Reader reader(bytes);
        TerrainData data = ReadTerrainBody(reader, gridSize);
        if (reader.Left() == 0) throw Refusal{"it does not name the track it was made for"};
        if (reader.Take(kSideKeyMagic.size(), "track key") != kSideKeyMagic)
            throw Refusal{"it holds more than its terrain data"};
        const SideFileKey stored{reader.UInt32("track key"), reader.UInt32("track key")};
        if (reader.Left() != 0) throw Refusal{"it holds more than its terrain data"};
        if (stored != key) throw Refusal{"it was made for another track"};
        return data;
    } catch (const Refusal& refusal) {
        if (error) *error = DamagedMessage(name, refusal.reason);
        return std::nullopt;
    }
}

bool WriteSideFile(const TerrainData& data, int gridSize, const SideFileKey& key, std::string_view name,
                   std::string& bytes, std::string* error) {
    Writer writer;
    WriteTerrainBody(writer, data);
    writer.Bytes(kSideKeyMagic);
    writer.UInt32(key.trackLength);
    writer.UInt32(key.trackChecksum);
    if (!ReadSideFile(writer.Result(), gridSize, key, name, error)) return false;
    bytes = std::move(writer.Result());
    return true;
}

}  // namespace trackfile
