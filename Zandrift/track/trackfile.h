// Track files as plain data, without the application or a device: the binary
// track file (".tra", read in every version from 9 on, written as version
// 22), the side file (".dat") with the bulky terrain data, and the older text
// form that lists only the gates.
//
// Every reader checks each count and length against the bytes that are left
// before it allocates anything, and refuses a damaged, truncated or foreign
// file with a message that names the file; nothing it returns can make the
// track code index outside a table or allocate without bound. The writers
// refuse a record that the readers would refuse, so whatever they write
// reads back.
//
// Strings in the files are 8-bit text (Latin-1); inside the program they are
// UTF-8. Characters outside Latin-1 are written as '?'.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/types.h"

namespace trackfile {

// The version the writer writes and the newest layout the reader knows;
// newer files are read as this version.
inline constexpr int kWriteVersion = 22;
// Older files are refused; up to kWarnVersion they load with a warning.
inline constexpr int kOldestVersion = 9;
inline constexpr int kWarnVersion = 20;

// Grid sizes N a file may carry: powers of two in this range. 16 is the
// smallest grid the terrain's 32-node patches still make sense of at all
// (small test tracks), 4096 keeps one cell grid at 128 MiB. A side file
// holds grids of up to this size; what a track may make the game spend
// bounds its grid further (kMaxTerrainBytes).
inline constexpr int kMinGridSize = 16;
inline constexpr int kMaxGridSize = 4096;

// What loading a track may make the game spend. Its terrain takes memory
// and time by the N x N nodes of its grid and the pixels of the image its
// road is drawn into (0.85 N, N or 1.7 N on a side by the image size mode);
// everything else a file sizes is bounded apart: the trace by CheckCourse,
// the meshes placed on the course by kMaxCourseMeshes.
//
// A node costs, by the code: two cell grids (8 bytes each), two light grids
// (24 each), the two height grids of the collision geometry (4 each), four
// N x N images (colour, ground and the two height images: 4 bytes and a
// third more for their mip levels) in memory and again on the device, the
// images the build resamples to N x N, and the side file made in memory
// (24): some 150 bytes. Measured on the 8-core development machine with
// graphics (the headless device), a node took 177 to 183 bytes between
// grids 512, 1024 and 2048; 192 leaves room. An image pixel costs the image
// and its copy.
inline constexpr double kTerrainBytesPerNode = 192;
inline constexpr double kTerrainBytesPerImagePixel = 8;
// The terrain a track may have, by that count. Measured loads with graphics
// (headless, the side file written): a shipped track (grid 512, image size
// mode 0, 49 MiB by the count) in 0.7 s and 180 MB all told; grid 1024 in
// mode 2 (215 MiB) in 2.7 s and 320 MB, and with the longest course and the
// most meshes a file may hold besides in 4 s and 360 MB; grid 2048 (at
// least 790 MiB) in 7 to 8 s and 860 MB, too near what any load may take
// (10 s and 1 GB). So grids up to 1024 load in every image size mode, and
// the shipped tracks could grow to that; larger grids are refused.
inline constexpr double kMaxTerrainBytes = 384.0 * 1024 * 1024;
// Meshes placed on a course (gate meshes and scenery): each one is loaded,
// dropped onto the terrain and given collision geometry, some 2 ms a mesh
// with graphics. The shipped courses place at most 135 (133 markers and the
// two gate meshes the build adds); 1024 take about 2 s more.
inline constexpr std::int64_t kMaxCourseMeshes = 1024;

// Where a course may lie. A terrain square larger than 16 times the default
// is no course (and puts world positions where the physics loses its
// precision). The start and every mesh lie within one terrain side of the
// square (the terrain repeats beyond it, but a road started farther away
// misses its images), at most kMaxTerrainSide above or below 0. The start
// is a rotation: rows of unit length at right angles, right-handed, within
// the tolerance; a mesh's rows are at most kMaxMeshScale long.
inline constexpr float kMaxTerrainSide = 16 * 51200.0f;
inline constexpr float kRotationTolerance = 1e-3f;
inline constexpr float kMaxMeshScale = 1000;

// Strings (names) hold at most this many characters.
inline constexpr int kMaxStringLength = 259;

// Profile kinds of a gate: -1 turn gate, 0 linear ramp, 1..29 table rows.
inline constexpr int kMinProfileKind = -1;
inline constexpr int kMaxProfileKind = 29;

// What one gate may hold. The default terrain square is 51200 units on a
// side: a single gate longer, wider, higher or with wider shoulders than
// the whole square is not part of a course (and its ribbon would cover the
// terrain images many times over at every step). A turn gate turns at most
// four full turns; more only lays the road over itself again.
inline constexpr std::int32_t kMaxGateExtent = 51200;
inline constexpr std::int32_t kMaxTurnDegrees = 4 * 360;

// What a whole course may take to build. The trace walks a turn in steps of
// 200 units of centre line and a profile gate in 27 steps; every step draws
// six triangles into each of the nine smeared passes of the height image
// (and of the colour image with graphics). The shipped courses take about a
// thousand steps, and their road covers a third of the image (as estimated
// by EstimateCourseWork) on any grid. A road that paints the whole image
// over twice is no course, and drawing it would cost more than everything
// else a build of that grid does; 2^15 steps are some 30 km of road. Small
// images (grids of 16 to 128) may always take 2^16 pixels, which cost next
// to nothing.
inline constexpr std::int64_t kMaxCourseSteps = std::int64_t{1} << 15;
inline constexpr double kMaxRibbonCover = 2;
inline constexpr double kMinRibbonPixels = double{1 << 16};

// A terrain cell as stored: float height, int16 shadow height, two bytes of
// flags; kept as raw bytes here.
inline constexpr int kCellBytes = 8;

inline constexpr int kCheckHeightCount = 100;
inline constexpr float kNoCheckHeight = 1e10f;
inline constexpr int kTrackIdCount = 10;

// Default colours as ARGB words: road, gate line, ground.
inline constexpr std::uint32_t kDefaultRoadColor = 0xFFDFD0B5u;
inline constexpr std::uint32_t kDefaultGateLineColor = 0xFFFFFFFFu;
inline constexpr std::uint32_t kDefaultGroundColor = 0xFFB5965Fu;

struct GateRecord {
    std::int32_t kind = 0;
    std::int32_t length = 1000;
    std::int32_t height = 100;
    std::int32_t width = 2400;
    std::int32_t rise = 0;
    std::int32_t shoulder = 0;

    bool operator==(const GateRecord&) const = default;
};

struct GateMeshRecord {
    math::Matrix world;
    std::int32_t shown = 1;
};

// Scene meshes placed on the course, grouped by mesh file: one flags word
// and priority for the group, one world matrix per mesh.
// A group flag of the track's own: its meshes are scenery that bikes pass
// through (course markers), drawn and kept clear of respawns like any other
// scene object, but without collisions.
inline constexpr std::int32_t kSceneGroupPassable = 0x1000;
struct SceneGroupRecord {
    std::string meshName;
    std::int32_t flags = 0;
    float priority = 0;
    std::vector<math::Matrix> worlds;
};

// The bulky terrain data: three image files (empty: no image) and the two
// cell grids of N x N cells, row by row.
struct TerrainData {
    std::string detailImage;
    std::string colorImage;
    std::string groundImage;
    std::string trackCells;
    std::string perimeterCells;
};

// Everything a binary track file holds. The defaults are what a file that
// lacks a field (an older version, a track kind other than 1) stands for.
struct TrackFileRecord {
    int version = kWriteVersion;  // as read, newer versions lowered to kWriteVersion
    std::array<std::int32_t, kTrackIdCount> ids{};
    std::int32_t kind = 1;
    std::optional<std::string> script;  // 8-bit Lua text; none before version 21
    std::vector<GateRecord> gates;      // track kind 1 only
    std::uint32_t roadColor = kDefaultRoadColor;
    std::uint32_t gateLineColor = kDefaultGateLineColor;
    std::uint32_t groundColor = kDefaultGroundColor;
    float startHeight = -100;
    float heightScale = 1000;
    std::int32_t gridSize = 512;
    float terrainSide = 51200;
    float heightRange = 1;

    // Versions up to 17 carry the terrain data inline; later ones name the
    // images and keep the data in the side file.
    std::optional<TerrainData> inlineTerrain;
    std::string detailTextureName = "textures/detail.jpg";
    std::string colorTextureName;
    std::string groundTextureName;
    std::string trackHeightImageName;
    std::string perimeterHeightImageName;

    std::string gateMeshName = "models/gates/gatelarge.x";
    std::string skyMeshName = "models/sky/sky.x";
    std::string skyTextureName1 = "models/sky/textures/sky00.jpg";
    std::string skyTextureName2 = "models/sky/textures/sky01.jpg";
    std::vector<GateMeshRecord> gateMeshes;
    std::vector<SceneGroupRecord> sceneGroups;
    std::int32_t terrainMode = 1;
    std::optional<math::Matrix> startTransform;  // none: centre the course
    std::int32_t imageSizeMode = 0;
    std::array<float, kCheckHeightCount> checkHeights = FilledCheckHeights();

    static std::array<float, kCheckHeightCount> FilledCheckHeights() {
        std::array<float, kCheckHeightCount> heights;
        heights.fill(kNoCheckHeight);
        return heights;
    }
};

enum class ReadStatus {
    Ok,       // the record is complete
    TooOld,   // a binary track file older than kOldestVersion
    Refused,  // damaged, truncated, foreign or out of bounds: see the error
};

struct TrackFileResult {
    ReadStatus status = ReadStatus::Refused;
    TrackFileRecord record;
    std::string error;  // a message naming the file, ending in a line break
};

// True when the bytes start with the binary track file's magic "tra" and
// its NUL; other files are read as the text form.
bool IsBinaryTrackFile(std::string_view bytes);

// Reads a whole binary track file; `name` is the file name the messages use.
// Trailing bytes after the last field are ignored (files of newer versions
// may carry more).
TrackFileResult ReadTrackFile(std::string_view bytes, std::string_view name);

// The record as a version-22 file. False, with a message in `error`, when the
// record holds what a reader would refuse (a bad grid size, a gate out of
// bounds, an over-long name, a wrong cell grid size); `bytes` is then left as
// it was.
// `name` is the file name the message uses.
bool WriteTrackFile(const TrackFileRecord& record, std::string_view name, std::string& bytes,
                    std::string* error = nullptr);

// What ties a side file to the track file it was made for: the length and
// CRC-32 of the track file's bytes. A side file made for other bytes (of
// another track, or of this track before it was changed) does not belong.
struct SideFileKey {
    std::uint32_t trackLength = 0;
    std::uint32_t trackChecksum = 0;

    bool operator==(const SideFileKey&) const = default;
};
SideFileKey SideFileKeyOf(std::string_view trackFileBytes);
// The bytes the key takes at the end of a side file.
inline constexpr std::size_t kSideFileKeyBytes = 12;

// The side file of a track with grid size N: exactly three image blobs, two
// grids of N x N cells and the key of the track file ("zdk1", then the
// length and the checksum). A side file that ends after the cells (made
// before side files carried a key) or whose key differs from `key` is
// refused like a damaged one: it is a cache, and the track makes its
// terrain data again.
std::optional<TerrainData> ReadSideFile(std::string_view bytes, int gridSize, const SideFileKey& key,
                                        std::string_view name, std::string* error);
bool WriteSideFile(const TerrainData& data, int gridSize, const SideFileKey& key, std::string_view name,
                   std::string& bytes, std::string* error = nullptr);

// Single fields at the start of `bytes`, for code that reads a file field by
// field. Each answers the value and sets `used` to the bytes it took, or
// answers nullopt with the reason (without a file name) when the field is
// damaged or cut off. A string is int32 n, n characters and a NUL; a
// texture blob is int32 size and the bytes of an image file (empty: none).
std::optional<std::string> ReadString(std::string_view bytes, std::size_t& used,
                                      std::string* reason = nullptr);
void WriteString(std::string_view text, std::string& out);
std::optional<std::string> ReadTextureBlob(std::string_view bytes, std::size_t& used,
                                           std::string* reason = nullptr);
void WriteTextureBlob(std::string_view image, std::string& out);

// The terrain data section of a track file of the version at the start of
// `bytes`, for a track of record.gridSize: the inline data (up to version 17)
// or the five names go into `record`. Answers the bytes it took, or nullopt
// with a message naming the file.
std::optional<std::size_t> ReadTerrainSection(std::string_view bytes, int version, TrackFileRecord& record,
                                              std::string_view name, std::string* error = nullptr);
// The five names of the terrain data section, as version 18 on writes them.
void WriteTerrainNames(const TrackFileRecord& record, std::string& out);

// The text form. With the header (a first line starting with '*' and holding
// at least five '*'), lines are "kind+1,length*10,height,width*10" with the
// height * 10 unless the gate is a turn gate; without it,
// "kind+1,length,height,width,ignored"; blank lines are skipped. The list
// ends at the end of the text or at a line starting with '*'. A text without
// gates, with a short header, with a line that holds no gate (the message
// gives its number, counted from 1), with a gate out of bounds or a course
// beyond CheckCourse (on the text form's 512 grid of side 51200) is refused.
struct TextTrackResult {
    bool ok = false;
    std::vector<GateRecord> gates;
    std::string error;
};
TextTrackResult ParseTextTrack(std::string_view text, std::string_view name);

// The gates in the text form without the header, one
// "kind+1,length,height,width,0" line each.
std::string FormatTextTrack(const std::vector<GateRecord>& gates);

// Checks shared by the readers and the writers; each answers an empty text
// when the value is acceptable, else the reason (without the file name).
std::string CheckGridSize(std::int64_t gridSize);
std::string CheckGate(const GateRecord& gate, std::size_t index);

// The terrain square and images a course is built into.
struct CourseTerrain {
    int gridSize = 512;
    float terrainSide = 51200;
    int imageSizeMode = 0;
};

// The work of building a course, from its gates alone: the steps of its
// trace, and the pixels its ribbon covers in one pass over one terrain image
// (an upper bound: pixels outside the image, and the closing segment back to
// the start, which the image's edges clip to a few images' worth, are not
// counted apart). The gates must have passed CheckGate.
struct CourseWork {
    std::int64_t steps = 0;
    double pixels = 0;
};
CourseWork EstimateCourseWork(const std::vector<GateRecord>& gates, const CourseTerrain& terrain);
// The pixels the ribbon may cover in one pass: kMaxRibbonCover images, and
// at least kMinRibbonPixels.
double RibbonPixelBudget(const CourseTerrain& terrain);

// Checks the work of building a course as a whole before anything is
// built: at most kMaxCourseSteps steps and RibbonPixelBudget pixels. The
// reason names the gate where the course goes past a bound. The gates must
// have passed CheckGate.
std::string CheckCourse(const std::vector<GateRecord>& gates, const CourseTerrain& terrain);

// The cost of loading a track, from the fields of its file alone: the
// bytes its terrain takes by the model above, and the meshes placed on its
// course.
struct LoadCost {
    double terrainBytes = 0;
    std::int64_t meshes = 0;
};
LoadCost EstimateLoadCost(const TrackFileRecord& record);

// Checks the cost of loading a track before anything of it is made: at
// most kMaxTerrainBytes of terrain and kMaxCourseMeshes meshes. The reason
// names what is too large.
std::string CheckLoadCost(const TrackFileRecord& record);

// Checks where the course lies: the terrain side, the start transform and
// start height, and every mesh matrix (see kMaxTerrainSide).
std::string CheckPlacement(const TrackFileRecord& record);

// "File <name> is not a valid track: <reason>.\n", the message of a course
// that is refused.
std::string InvalidTrackMessage(std::string_view name, std::string_view reason);

// The turn of a turn gate of `degrees` (positive to the right) in radians
// as the trace turns (negative to the right), and the number of steps the
// trace takes for it when it enters the gate at road width `width`: one per
// 200 units of centre line at the inner radius `length` plus half the
// width, at least one.
float TurnRadians(std::int32_t degrees);
int TurnSteps(std::int32_t degrees, std::int32_t length, float width);

// Edge of the square image a course's ribbon is drawn into: 0.85 N, N or
// 1.7 N by the image size mode; any other mode draws at N.
int TerrainImageEdge(int imageSizeMode, int gridSize);

}  // namespace trackfile
