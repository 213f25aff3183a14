// The binary track file and the side file as plain data: version-22 round
// trips, refusal of damaged input, and the side file's size checks.
#include "Zandrift/track/trackfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/Zandrift/track/trackbytes.h"

using namespace trackfile;
using tracktest::RawTrack;
using tracktest::TrackBytes;

namespace {

constexpr std::string_view kName = "tracks/bad.tra";

TrackFileRecord Read(const std::string& bytes) {
    TrackFileResult result = ReadTrackFile(bytes, kName);
    EXPECT_EQ(result.status, ReadStatus::Ok) << result.error;
    return result.record;
}

TEST(TrackFileBinary, Version22ReadsEveryFieldAndWritesTheSameBytes) {
    const std::string original = TrackBytes(RawTrack{}, 22);
    const TrackFileRecord record = Read(original);

    EXPECT_EQ(record.version, 22);
    EXPECT_EQ(record.ids[0], 11);
    EXPECT_EQ(record.ids[9], 20);
    ASSERT_EQ(record.gates.size(), 3u);
    EXPECT_EQ(record.gates[0], (GateRecord{1, 5000, 300, 2400, 7, 9}));
    EXPECT_EQ(record.gates[2], (GateRecord{3, 4000, 101, 2000, -20, 300}));
    EXPECT_EQ(record.script, "zd.DirectionalLightSetDirection(1,2,-1)");
    EXPECT_EQ(record.gateLineColor, 0x80FFFFFFu);
    EXPECT_EQ(record.gridSize, 16);
    EXPECT_FALSE(record.inlineTerrain);
    EXPECT_EQ(record.perimeterHeightImageName, "tracks/perimeter.png");
    EXPECT_EQ(record.skyTextureName2, "models/sky/textures/b.jpg");
    ASSERT_EQ(record.gateMeshes.size(), 1u);
    EXPECT_EQ(record.gateMeshes[0].world[3][1], 200);
    EXPECT_EQ(record.gateMeshes[0].shown, 0);
    ASSERT_EQ(record.sceneGroups.size(), 1u);
    EXPECT_EQ(record.sceneGroups[0].worlds.size(), 2u);
    EXPECT_EQ(record.sceneGroups[0].worlds[1][3][2], 6);
    ASSERT_TRUE(record.startTransform);
    EXPECT_EQ((*record.startTransform)[3][0], 1000);
    EXPECT_EQ(record.checkHeights[99], 106);

    std::string written;
    ASSERT_TRUE(WriteTrackFile(record, kName, written));
    EXPECT_EQ(written, original);
}

TEST(TrackFileBinary, KindTwoHasNoCourseAndRoundTrips) {
    RawTrack raw;
    raw.kind = 2;
    const std::string original = TrackBytes(raw, 22);
    const TrackFileRecord record = Read(original);
    EXPECT_TRUE(record.gates.empty());
    EXPECT_EQ(record.roadColor, kDefaultRoadColor);
    EXPECT_EQ(record.startHeight, -100);
    EXPECT_EQ(record.heightScale, 800);
    std::string written;
    ASSERT_TRUE(WriteTrackFile(record, kName, written));
    EXPECT_EQ(written, original);
}

TEST(TrackFileBinary, NamesAreLatin1InTheFileAndUtf8Inside) {
    TrackFileRecord record = Read(TrackBytes(RawTrack{}, 22));
    record.gateMeshName = "models/B\xC3\xBChl.x";  // "Bühl"
    std::string bytes;
    ASSERT_TRUE(WriteTrackFile(record, kName, bytes));
    EXPECT_NE(bytes.find("models/B\xFChl.x"), std::string::npos);
    EXPECT_EQ(Read(bytes).gateMeshName, "models/B\xC3\xBChl.x");
}

TEST(TrackFileBinary, NewerVersionsReadAsTheNewestAndOlderThanNineAreTooOld) {
    EXPECT_EQ(Read(TrackBytes(RawTrack{}, 23)).version, 22);

    const TrackFileResult old = ReadTrackFile(TrackBytes(RawTrack{}, 8), kName);
    EXPECT_EQ(old.status, ReadStatus::TooOld);
    EXPECT_EQ(old.error, "File is too old, please reexport");
}

TEST(TrackFileBinary, EveryTruncationIsRefused) {
    const std::string bytes = TrackBytes(RawTrack{}, 22);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const TrackFileResult result = ReadTrackFile(bytes.substr(0, length), kName);
        ASSERT_EQ(result.status, ReadStatus::Refused) << "length " << length;
        ASSERT_NE(result.error.find(kName), std::string::npos) << result.error;
    }
}

struct DamageCase {
    const char* what;
    std::function<void(RawTrack&)> damage;
    int version;
    const char* message;  // part of the expected message
};

TEST(TrackFileBinary, DamagedFilesAreRefusedWithAMessageNamingTheFile) {
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    const std::vector<DamageCase> cases = {
        {"huge gate count", [](RawTrack& t) { t.gateCount = 0x7FFFFFFF; }, 22,
         "gate count 2147483647 exceeds"},
        {"negative gate count", [](RawTrack& t) { t.gateCount = -1; }, 22, "gate count -1 is negative"},
        {"no gate", [](RawTrack& t) { t.gates.clear(); }, 22, "has no gate"},
        {"huge script", [](RawTrack& t) { t.scriptLength = 0x7FFFFFF0; }, 22, "ends inside the script"},
        {"negative script", [](RawTrack& t) { t.scriptLength = -5; }, 22, "script is negative"},
        {"huge gate-mesh count", [](RawTrack& t) { t.gateMeshCount = 1 << 30; }, 22, "gate-mesh count"},
        {"huge group count", [](RawTrack& t) { t.groupCount = 1 << 28; }, 22, "scene-group count"},
        {"huge matrix count", [](RawTrack& t) { t.matrixCount = 1 << 24; }, 22, "scene matrix count"},
        {"grid not a power of two", [](RawTrack& t) { t.gridSize = 100; }, 22, "grid size 100"},
        {"grid too small", [](RawTrack& t) { t.gridSize = 8; }, 22, "grid size 8"},
        {"grid too large", [](RawTrack& t) { t.gridSize = 8192; }, 22, "grid size 8192"},
        {"negative grid", [](RawTrack& t) { t.gridSize = -16; }, 22, "grid size -16"},
        {"name of 260 characters", [](RawTrack& t) { t.skyMesh = std::string(260, 'a'); }, 22,
         "sky mesh name is longer than 259"},
        {"NaN start height", [](RawTrack& t) { t.startHeight = kNaN; }, 22, "start height is not a finite"},
        {"infinite side", [](RawTrack& t) { t.side = kInf; }, 22, "terrain side is not a finite"},
        {"zero side", [](RawTrack& t) { t.side = 0; }, 22, "terrain side is not positive"},
        {"NaN in a matrix", [](RawTrack& t) { t.startTransform[1][2] = kNaN; }, 22, "start transform"},
        {"NaN check height", [](RawTrack& t) { t.checkHeight = kNaN; }, 22, "check heights"},
        {"NaN priority", [](RawTrack& t) { t.groups[0].priority = kNaN; }, 22, "scene mesh priority"},
        {"NaN cell height", [](RawTrack& t) { t.cellHeight = kNaN; }, 17,
         "cell height of the track cell grid"},
        {"huge inline image", [](RawTrack& t) { t.colorBlobSize = 0x7F000000; }, 17,
         "inside the colour texture"},
        {"negative inline image", [](RawTrack& t) { t.colorBlobSize = -3; }, 17,
         "colour texture is negative"},
    };
    for (const DamageCase& c : cases) {
        RawTrack raw;
        c.damage(raw);
        const std::string bytes = TrackBytes(raw, c.version);
        const TrackFileResult result = ReadTrackFile(bytes, kName);
        EXPECT_EQ(result.status, ReadStatus::Refused) << c.what;
        EXPECT_EQ(result.error.rfind("File tracks/bad.tra is damaged: ", 0), 0u)
            << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.what << ": " << result.error;
    }
}

// Sound bytes holding a course that is out of bounds, gate by gate or as a
// whole (too long to trace, or a road that would paint the terrain images
// over many times): not a valid track, named with the gate.
TEST(TrackFileBinary, CoursesOutOfBoundsAreNotValidTracks) {
    // The fixture's terrain: grid 16 of side 3200, images of 16 x 16 pixels
    // of 200 x 200 units; the gates' ribbon covers some 2700 of them.
    const auto many = [](RawTrack& t) { t.gates.assign(1300, {0, 100, 0, 2400, 0, 0}); };
    const std::vector<DamageCase> cases = {
        {"profile kind 30", [](RawTrack& t) { t.gates[1][0] = 30; }, 22,
         "profile kind 30 of gate 2 is outside"},
        {"profile kind -2", [](RawTrack& t) { t.gates[2][0] = -2; }, 22, "profile kind -2 of gate 3"},
        {"zero width", [](RawTrack& t) { t.gates[0][3] = 0; }, 22, "width 0 of gate 1 is not positive"},
        {"turn of 2^29 degrees", [](RawTrack& t) { t.gates[1][2] = 1 << 29; }, 22,
         "turn in degrees 536870912 of gate 2 is outside -1440..1440"},
        {"turn just past four turns left", [](RawTrack& t) { t.gates[1][2] = -1441; }, 22,
         "turn in degrees -1441 of gate 2"},
        {"road 100000 wide", [](RawTrack& t) { t.gates[0][3] = 100000; }, 22,
         "width 100000 of gate 1 is outside 1..51200"},
        {"shortest length", [](RawTrack& t) { t.gates[2][1] = INT32_MIN; }, 22,
         "length -2147483648 of gate 3 is outside -51200..51200"},
        {"profile height", [](RawTrack& t) { t.gates[0][2] = 51201; }, 22, "height 51201 of gate 1"},
        {"rise", [](RawTrack& t) { t.gates[2][4] = -60000; }, 22, "rise -60000 of gate 3"},
        {"shoulder", [](RawTrack& t) { t.gates[2][5] = INT32_MAX; }, 22, "shoulder 2147483647 of gate 3"},
        {"old version, turn", [](RawTrack& t) { t.gates[1][2] = 7200; }, 12,
         "turn in degrees 7200 of gate 2"},
        {"too many steps to trace", many, 22, "more than 32768 steps to trace by gate 1214"},
        {"road wider than the terrain", [](RawTrack& t) { t.gates[0] = {0, 51200, 0, 51200, 0, 0}; }, 22,
         "the road up to gate 1 covers more than 65536 pixels"},
        {"terrain side of a denormal", [](RawTrack& t) { t.side = 1e-40f; }, 22,
         "the road up to gate 1 covers more than"},
    };
    for (const DamageCase& c : cases) {
        RawTrack raw;
        c.damage(raw);
        const TrackFileResult result = ReadTrackFile(TrackBytes(raw, c.version), kName);
        EXPECT_EQ(result.status, ReadStatus::Refused) << c.what;
        EXPECT_EQ(result.error.rfind("File tracks/bad.tra is not a valid track: ", 0), 0u)
            << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.what << ": " << result.error;
    }
}

// A start transform turned by `degrees` about the vertical, at (1000, 2000).
math::Matrix TurnedStart(float degrees) {
    const float a = degrees * 3.14159265f / 180;
    math::Matrix m = tracktest::Translation(1000, 2000, -50);
    m[0][0] = m[1][1] = std::cos(a);
    m[0][1] = std::sin(a);
    m[1][0] = -std::sin(a);
    return m;
}

// What a track file may make the game spend (its terrain by grid and image
// size mode, the meshes on its course) and where its course may lie (the
// terrain side, a start that is a rotation within the terrain's reach,
// meshes within reach) is checked before anything is built: a track beyond
// either is not a valid track, and the reason names what is too large.
TEST(TrackFileBinary, TracksBeyondTheLoadBudgetOrOutOfReachAreNotValidTracks) {
    const auto meshes = [](int count) {
        return
            [count](RawTrack& t) { t.groups[0].worlds.assign(count - 1, tracktest::Translation(1, 2, 3)); };
    };
    const auto startAt = [](float x, float y) {
        return [x, y](RawTrack& t) { t.startTransform = tracktest::Translation(x, y, -50); };
    };
    struct Case {
        const char* what;
        std::function<void(RawTrack&)> change;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"grid 1024 in image size mode 2",
         [](RawTrack& t) { t.gridSize = 1024, t.imageSizeMode = 2, t.side = 51200; }, ""},
        {"grid 2048", [](RawTrack& t) { t.gridSize = 2048, t.imageSizeMode = 0; },
         "its terrain of grid 2048 in image size mode 0 would take 791 MiB, more than 384 MiB"},
        {"one straight gate, grid 4096, image size mode 2",
         [](RawTrack& t) {
             t.gates = {{0, 5000, 0, 2400, 0, 0}};
             t.gridSize = 4096, t.imageSizeMode = 2;
         },
         "its terrain of grid 4096 in image size mode 2"},
        {"grid 4096, kind 2", [](RawTrack& t) { t.kind = 2, t.gridSize = 4096; }, "its terrain of grid 4096"},
        {"1024 meshes", meshes(1024), ""},
        {"1025 meshes", meshes(1025), "it places 1025 meshes, more than 1024"},
        {"terrain side 16 times the default", [](RawTrack& t) { t.side = 819200; }, ""},
        {"terrain side past that", [](RawTrack& t) { t.side = 819300; },
         "the terrain side 819300 is more than"},
        {"start height of 1e30", [](RawTrack& t) { t.startHeight = 1e30f; }, "the start height 1e+30"},
        {"start turned 30 degrees", [](RawTrack& t) { t.startTransform = TurnedStart(30); }, ""},
        {"start upside down",
         [](RawTrack& t) {
             t.startTransform[0][0] = -1;
             t.startTransform[2][2] = -1;
         },
         ""},
        {"start with entries near 1e34",
         [](RawTrack& t) {
             for (auto& row : t.startTransform.m)
                 for (float& v : row)
                     v = v == 0 ? 3e33f : v * 1e34f;
         },
         "the start transform is not a rotation"},
        {"start scaled twice", [](RawTrack& t) { t.startTransform[0][0] = t.startTransform[1][1] = 2; },
         "the start transform is not a rotation"},
        {"start mirrored", [](RawTrack& t) { t.startTransform[0][0] = -1; },
         "the start transform is not a rotation"},
        {"start projective", [](RawTrack& t) { t.startTransform[2][3] = 1; },
         "the start transform is not a rotation"},
        {"start one side beyond the square", startAt(-3200, 6400), ""},
        {"start farther", startAt(6401, 0), "the start lies out of the terrain's reach"},
        {"start 1e34 away", startAt(1e34f, 1e34f), "the start lies out of the terrain's reach"},
        {"gate mesh far away", [](RawTrack& t) { t.gateMeshes[0] = tracktest::Translation(0, -1e20f, 0); },
         "gate mesh 1 lies out of the terrain's reach"},
        {"scenery scaled 1e34 times", [](RawTrack& t) { t.groups[0].worlds[1][1][1] = 1e34f; },
         "a mesh of models/tree.x lies out of the terrain's reach"},
    };
    for (const Case& c : cases) {
        RawTrack raw;
        c.change(raw);
        const TrackFileResult result = ReadTrackFile(TrackBytes(raw, 22), kName);
        if (*c.message == '\0') {
            EXPECT_EQ(result.status, ReadStatus::Ok) << c.what << ": " << result.error;
            continue;
        }
        EXPECT_EQ(result.status, ReadStatus::Refused) << c.what;
        EXPECT_EQ(result.error.rfind("File tracks/bad.tra is not a valid track: ", 0), 0u)
            << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(TrackFileGates, EveryFieldIsAcceptedUpToItsBoundAndRefusedOnePast) {
    struct Case {
        const char* what;
        GateRecord atBound, pastBound;
    };
    const Case cases[] = {
        {"turn right", {-1, 0, 1440, 2400}, {-1, 0, 1441, 2400}},
        {"turn left", {-1, 0, -1440, 2400}, {-1, 0, -1441, 2400}},
        {"profile height", {5, 0, -51200, 2400}, {5, 0, -51201, 2400}},
        {"length", {0, 51200, 0, 2400}, {0, 51201, 0, 2400}},
        {"backwards", {0, -51200, 0, 2400}, {0, -51201, 0, 2400}},
        {"width", {0, 0, 0, 51200}, {0, 0, 0, 51201}},
        {"narrowest", {0, 0, 0, 1}, {0, 0, 0, 0}},
        {"rise", {0, 0, 0, 2400, 51200}, {0, 0, 0, 2400, 51201}},
        {"shoulder", {0, 0, 0, 2400, 0, -51200}, {0, 0, 0, 2400, 0, -51201}},
        {"kind", {29, 0, 0, 2400}, {30, 0, 0, 2400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckGate(c.atBound, 0), "") << c.what;
        EXPECT_NE(CheckGate(c.pastBound, 0), "") << c.what;
    }
    // A turn's height is an angle; the same number is a fine profile height.
    EXPECT_EQ(CheckGate({0, 0, 5000, 2400}, 0), "");
    EXPECT_NE(CheckGate({-1, 0, 5000, 2400}, 0), "");
}

TEST(TrackFileBinary, ForeignBytesAreNotATrackFile) {
    EXPECT_FALSE(IsBinaryTrackFile("\x89PNG\r\n\x1a\n"));
    EXPECT_FALSE(IsBinaryTrackFile("tra"));
    EXPECT_TRUE(IsBinaryTrackFile(std::string("tra\0", 4)));
    const TrackFileResult result = ReadTrackFile("1,5000,0,2400,0\n", kName);
    EXPECT_EQ(result.status, ReadStatus::Refused);
    EXPECT_NE(result.error.find("not a binary track file"), std::string::npos);
}

TEST(TrackFileBinary, TheWriterRefusesWhatTheReaderWouldRefuse) {
    const TrackFileRecord good = Read(TrackBytes(RawTrack{}, 22));
    const std::vector<std::pair<const char*, std::function<void(TrackFileRecord&)>>> cases = {
        {"grid size", [](TrackFileRecord& r) { r.gridSize = 100; }},
        {"profile kind", [](TrackFileRecord& r) { r.gates[0].kind = 30; }},
        {"name", [](TrackFileRecord& r) { r.groundTextureName = std::string(300, 'g'); }},
        {"no gates", [](TrackFileRecord& r) { r.gates.clear(); }},
    };
    for (const auto& [what, damage] : cases) {
        TrackFileRecord record = good;
        damage(record);
        std::string bytes = "untouched";
        std::string error;
        EXPECT_FALSE(WriteTrackFile(record, "tracks/out.tra", bytes, &error)) << what;
        EXPECT_EQ(bytes, "untouched") << what;
        EXPECT_NE(error.find("tracks/out.tra"), std::string::npos) << what << ": " << error;
    }
}

TerrainData SampleTerrain(int gridSize) {
    return {"detail-image", "", "ground", tracktest::Cells(gridSize, 0), tracktest::Cells(gridSize, 1000)};
}

const SideFileKey kKey = SideFileKeyOf("the bytes of a track file");

TEST(TrackSideFile, WrittenThenReadBackEqual) {
    const TerrainData data = SampleTerrain(32);
    std::string bytes;
    ASSERT_TRUE(WriteSideFile(data, 32, kKey, "tracks/a.dat", bytes));
    EXPECT_EQ(bytes.size(), 3 * 4 + 12 + 6 + 2 * 32 * 32 * 8u + kSideFileKeyBytes);
    std::string error;
    const std::optional<TerrainData> back = ReadSideFile(bytes, 32, kKey, "tracks/a.dat", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->detailImage, "detail-image");
    EXPECT_EQ(back->colorImage, "");
    EXPECT_EQ(back->groundImage, "ground");
    EXPECT_EQ(back->trackCells, data.trackCells);
    EXPECT_EQ(back->perimeterCells, data.perimeterCells);
}

TEST(TrackSideFile, WrongSizesAndBadCellsAreRefused) {
    std::string bytes;
    ASSERT_TRUE(WriteSideFile(SampleTerrain(16), 16, kKey, "tracks/a.dat", bytes));
    TerrainData nan = SampleTerrain(16);
    const float bad = std::numeric_limits<float>::infinity();
    std::memcpy(nan.perimeterCells.data() + 8, &bad, 4);
    std::string nanBytes = bytes;
    nanBytes.replace(nanBytes.size() - kSideFileKeyBytes - nan.perimeterCells.size(),
                     nan.perimeterCells.size(), nan.perimeterCells);
    const std::string body = bytes.substr(0, bytes.size() - kSideFileKeyBytes);
    std::string otherMagic = bytes;
    otherMagic[body.size()] = 'Z';

    const std::vector<std::tuple<const char*, std::string, int, const char*>> cases = {
        {"short", bytes.substr(0, bytes.size() - 1), 16, "ends inside the track key"},
        {"long", bytes + "x", 16, "holds more than its terrain data"},
        {"grid of another size", bytes, 32, "ends inside"},
        {"grid size not a power of two", bytes, 24, "grid size 24"},
        {"infinite cell height", nanBytes, 16, "cell height of the perimeter cell grid"},
        {"empty", "", 16, "ends inside"},
        {"made before side files named their track", body, 16, "does not name the track"},
        {"something else after the cells", otherMagic, 16, "holds more than its terrain data"},
    };
    for (const auto& [what, input, gridSize, message] : cases) {
        std::string error;
        EXPECT_FALSE(ReadSideFile(input, gridSize, kKey, "tracks/a.dat", &error)) << what;
        EXPECT_EQ(error.rfind("File tracks/a.dat is damaged: ", 0), 0u) << what << ": " << error;
        EXPECT_NE(error.find(message), std::string::npos) << what << ": " << error;
    }
    std::string untouched = "x";
    EXPECT_FALSE(WriteSideFile(SampleTerrain(16), 32, kKey, "tracks/a.dat", untouched));
    EXPECT_EQ(untouched, "x");
}

TEST(TrackSideFile, BelongsOnlyToTheTrackFileBytesItWasMadeFor) {
    // Same length, one byte apart: another track of the same size.
    const std::string track = TrackBytes(RawTrack{}, 22);
    std::string other = track;
    other[other.size() - 1] ^= 1;
    ASSERT_EQ(SideFileKeyOf(track).trackLength, SideFileKeyOf(other).trackLength);
    ASSERT_NE(SideFileKeyOf(track), SideFileKeyOf(other));

    std::string bytes;
    ASSERT_TRUE(WriteSideFile(SampleTerrain(16), 16, SideFileKeyOf(track), "tracks/a.dat", bytes));
    EXPECT_TRUE(ReadSideFile(bytes, 16, SideFileKeyOf(track), "tracks/a.dat", nullptr));
    std::string error;
    EXPECT_FALSE(ReadSideFile(bytes, 16, SideFileKeyOf(other), "tracks/a.dat", &error));
    EXPECT_EQ(error, "File tracks/a.dat is damaged: it was made for another track.\n");
}

}  // namespace

namespace {

TEST(TrackFileFields, SingleFieldsReadWhatTheWritersWrite) {
    std::string bytes;
    WriteString("abc", bytes);
    EXPECT_EQ(bytes, std::string("\x03\0\0\0abc\0", 8));
    WriteTextureBlob("img", bytes);
    std::size_t used = 0;
    EXPECT_EQ(ReadString(bytes, used), "abc");
    EXPECT_EQ(used, 8u);
    EXPECT_EQ(ReadTextureBlob(std::string_view(bytes).substr(8), used), "img");
    EXPECT_EQ(used, 7u);

    std::string reason;
    std::string tooLong;
    WriteString(std::string(260, 'a'), tooLong);
    EXPECT_FALSE(ReadString(tooLong, used, &reason));
    EXPECT_NE(reason.find("longer than 259"), std::string::npos);
    EXPECT_FALSE(ReadTextureBlob(std::string_view(bytes).substr(8, 6), used, &reason));
    EXPECT_NE(reason.find("ends inside"), std::string::npos);
}

TEST(TrackFileFields, TerrainSectionOfEitherLayoutReportsTheBytesItTook) {
    TrackFileRecord names;
    names.colorTextureName = "c.png";
    names.perimeterHeightImageName = "p.png";
    std::string bytes;
    WriteTerrainNames(names, bytes);
    TrackFileRecord record;
    EXPECT_EQ(ReadTerrainSection(bytes + "tail", 18, record, "t.tra"), bytes.size());
    EXPECT_EQ(record.colorTextureName, "c.png");
    EXPECT_EQ(record.perimeterHeightImageName, "p.png");

    // Inline terrain data is a side file's body, without its key.
    std::string inlineBytes;
    WriteSideFile(SampleTerrain(16), 16, kKey, "t", inlineBytes);
    inlineBytes.resize(inlineBytes.size() - kSideFileKeyBytes);
    record.gridSize = 16;
    EXPECT_EQ(ReadTerrainSection(inlineBytes, 17, record, "t.tra"), inlineBytes.size());
    ASSERT_TRUE(record.inlineTerrain);
    EXPECT_EQ(record.inlineTerrain->groundImage, "ground");
    std::string error;
    EXPECT_FALSE(ReadTerrainSection(inlineBytes.substr(1), 17, record, "t.tra", &error));
    EXPECT_EQ(error.rfind("File t.tra is damaged", 0), 0u);
}

}  // namespace
