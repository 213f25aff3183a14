// Loading and saving the track through CDirtBike: what a load puts into the
// track, round trips through the text and binary forms, and that a refused
// file leaves the loaded track exactly as it was.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/trackcolor.h"
#include "Zandrift/track/trackfile.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "tests/Zandrift/track/trackbytes.h"

using trackfile::GateRecord;
using tracktest::RawTrack;
using tracktest::TrackBytes;

namespace {

// A flat closed oval: each 180-degree turn of inner radius 1500 and width
// 2400 closes the loop exactly.
constexpr char kOval[] =
    "1,5000,0,2400,0\n"
    "0,1500,180,2400,0\n"
    "1,5000,0,2400,0\n"
    "0,1500,180,2400,0\n";

void Write(const std::string& name, const std::string& bytes) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) platform::MakeDirectories(name.substr(0, slash));
    ASSERT_TRUE(platform::WriteFileAtomic(name, bytes));
}

std::string Read(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(name, bytes)) << name;
    return bytes;
}

// A track standing alone (no application, no device), as tools and the
// predictor training load it.
class TrackLoadTest : public testing::Test {
protected:
    void SetUp() override {
        dInitODE2(0);
        bike.Create(nullptr, CDirtBike::kKindGates);
    }
    void TearDown() override { bike.Destroy(); }

    std::vector<GateRecord> Gates() const {
        std::vector<GateRecord> gates;
        for (const SGate& g : bike.m_Gates) {
            gates.push_back(
                {g.m_nProfileKind, g.m_nLength, g.m_nHeight, g.m_nWidth, g.m_nRise, g.m_nShoulder});
        }
        return gates;
    }

    platform::MessageRecorder boxes;
    CDirtBike bike;
};

TEST_F(TrackLoadTest, TextThenBinaryThenTextKeepsTheGateList) {
    Write("tracks/oval.tra", kOval);
    ASSERT_EQ(bike.Serialize("tracks/oval.tra", 0, 0), 1);
    const std::vector<GateRecord> gates = Gates();
    ASSERT_EQ(gates.size(), 4u);
    EXPECT_EQ(gates[1], (GateRecord{-1, 1500, 180, 2400, 0, 0}));
    EXPECT_EQ(bike.m_ShortName, "oval");
    EXPECT_EQ(bike.m_bCenterTrack, 1);
    EXPECT_EQ(bike.m_nShadowMode, 0);  // a text track writes no side file
    ASSERT_GE(bike.GetNumWayPoints(), 3);

    ASSERT_EQ(bike.Serialize("tracks/binary.tra", 1, 0), 1)
        << (boxes.Messages().empty() ? "" : boxes.Messages()[0].text);
    CDirtBike other;
    other.Create(nullptr, CDirtBike::kKindGates);
    ASSERT_EQ(other.Serialize("tracks/binary.tra", 0, 0), 1);
    ASSERT_EQ(other.ExportText("tracks/again.tra"), 1);
    other.Destroy();
    EXPECT_EQ(Read("tracks/again.tra"), kOval);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(TrackLoadTest, SavingALoadedTrackAgainWritesTheSameFile) {
    Write("tracks/in.tra", TrackBytes(RawTrack{}, 22));
    ASSERT_EQ(bike.Serialize("tracks/in.tra", 0, 0), 1);
    ASSERT_EQ(bike.Serialize("tracks/first.tra", 1, 0), 1);
    ASSERT_EQ(bike.Serialize("tracks/first.tra", 0, 0), 1);
    ASSERT_EQ(bike.Serialize("tracks/second.tra", 1, 0), 1);
    EXPECT_EQ(Read("tracks/second.tra"), Read("tracks/first.tra"));

    const trackfile::TrackFileResult saved = trackfile::ReadTrackFile(Read("tracks/first.tra"), "first");
    ASSERT_EQ(saved.status, trackfile::ReadStatus::Ok);
    const trackfile::TrackFileRecord& r = saved.record;
    EXPECT_EQ(r.gates,
              (std::vector<GateRecord>{
                  {1, 5000, 300, 2400, 7, 9}, {-1, 1500, 180, 2600, 0, 0}, {3, 4000, 101, 2000, -20, 300}}));
    EXPECT_EQ(r.roadColor, 0xFF102030u);
    EXPECT_EQ(r.gateLineColor, 0x80FFFFFFu);
    EXPECT_EQ(r.groundColor, 0xFF405060u);
    EXPECT_EQ(r.script, RawTrack{}.script);
    EXPECT_EQ(r.gridSize, 16);
    EXPECT_EQ(r.terrainSide, 3200);
    EXPECT_EQ(r.heightScale, 800);
    EXPECT_EQ(r.startHeight, -50);
    EXPECT_EQ(r.terrainMode, 2);
    EXPECT_EQ(r.imageSizeMode, 1);
    EXPECT_EQ(r.ids[9], 20);  // kept from the file; the others are the build's
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r.ids[i], bike.m_UniqueIDs[i]) << i;
    EXPECT_EQ(r.skyMeshName, RawTrack{}.skyMesh);
    EXPECT_EQ(r.perimeterHeightImageName, RawTrack{}.names[4]);
    EXPECT_EQ(r.checkHeights, bike.ComputeCheckHeights());
}

TEST_F(TrackLoadTest, AVersion22LoadFillsTheTrack) {
    Write("tracks/in.tra", TrackBytes(RawTrack{}, 22));
    ASSERT_EQ(bike.Serialize("tracks/in.tra", 0, 0), 1);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(PackARGB(bike.m_RoadColor), 0xFF102030u);
    EXPECT_EQ(PackARGB(bike.m_GateLineColor), 0x80FFFFFFu);
    EXPECT_EQ(bike.m_Script, RawTrack{}.script);
    EXPECT_EQ(bike.m_nGridSize, 16);
    EXPECT_EQ(bike.m_fStartHeight, -50);
    EXPECT_EQ(bike.m_SkyTextureName[1], RawTrack{}.skyTexture2);
    EXPECT_EQ(bike.m_ColorTextureName, "tracks/colour.png");
    EXPECT_EQ(bike.m_bCenterTrack, 0);
    EXPECT_EQ(bike.m_StartTransform[3][0], 1000);
    EXPECT_EQ(bike.m_nShadowMode, 2);
    EXPECT_EQ(bike.m_bLoadGraphics, 0);
    EXPECT_EQ(bike.m_bTerrainDataPresent, 0);  // no side file
    EXPECT_EQ(bike.m_nCurrentGate, 2);
    EXPECT_EQ(bike.m_SideFilePath, "tracks/in.dat");
    // The stored check heights (7 + i) against the flat terrain at -50.
    double mismatch = 0;
    for (int i = 0; i < 100; ++i)
        mismatch += (57.0 + i) * (57.0 + i);
    EXPECT_NEAR(bike.m_fTerrainMismatch, mismatch, mismatch * 1e-5);
}

struct OldCase {
    int version;
    const char* box;  // caption of the box shown, or null
};

TEST_F(TrackLoadTest, OlderVersionsWarnAndKeepTheDefaultsOfWhatTheyLack) {
    for (const OldCase c :
         {OldCase{12, "Warning"}, OldCase{20, "Warning"}, OldCase{21, nullptr}, OldCase{23, nullptr}}) {
        SCOPED_TRACE(c.version);
        boxes.Clear();
        Write("tracks/old.tra", TrackBytes(RawTrack{}, c.version));
        ASSERT_EQ(bike.Serialize("tracks/old.tra", 0, 0), 1);
        if (c.box) {
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages()[0].caption, c.box);
            EXPECT_EQ(boxes.Messages()[0].text, "File is too old, please reexport");
        } else {
            EXPECT_TRUE(boxes.Messages().empty());
        }
    }
    Write("tracks/v12.tra", TrackBytes(RawTrack{}, 12));
    ASSERT_EQ(bike.Serialize("tracks/v12.tra", 0, 0), 1);
    EXPECT_EQ(bike.m_UniqueIDs[9], 0);
    EXPECT_EQ(bike.m_Script, kDefaultTrackScript);
    EXPECT_EQ(bike.m_Gates[0].m_nProfileKind, 20);
    EXPECT_EQ(bike.m_Gates[0].m_nHeight, 150);
    EXPECT_EQ(bike.m_Gates[2].m_nRise, 0);
    EXPECT_EQ(bike.m_SkyTextureName[0], "models/sky/textures/sky00.jpg");
    EXPECT_EQ(bike.m_nTerrainMode, 1);
    EXPECT_EQ(bike.m_bCenterTrack, 1);
    EXPECT_EQ(bike.m_nImageSizeMode, 0);
    EXPECT_EQ(bike.m_bTerrainDataPresent, 1);  // inline
    ASSERT_EQ(bike.m_TrackCells.size(), 256u);
    EXPECT_EQ(bike.m_TrackCells[5].m_fHeight, 1.25f);
    EXPECT_EQ(bike.m_TrackCells[5].m_nShadowHeight, 5);
    EXPECT_EQ(bike.m_PerimeterCells[255].m_fHeight, 1000 + 255 / 4.0f);
}

TEST_F(TrackLoadTest, TheSideFileIsReadWhenItMatchesAndRemadeWhenNot) {
    const std::string track = TrackBytes(RawTrack{}, 19);
    Write("tracks/s.tra", track);
    trackfile::TerrainData data{"", "", "", tracktest::Cells(16, 3), tracktest::Cells(16, 4)};
    std::string side;
    ASSERT_TRUE(trackfile::WriteSideFile(data, 16, trackfile::SideFileKeyOf(track), "s", side));
    Write("tracks/s.dat", side);
    ASSERT_EQ(bike.Serialize("tracks/s.tra", 0, 0), 1);
    EXPECT_EQ(bike.m_bTerrainDataPresent, 1);
    EXPECT_EQ(bike.m_PerimeterCells[0].m_fHeight, 4);
    std::string written;
    bike.WriteTerrainData(nullptr, written);
    EXPECT_EQ(written, side);

    // Short, holding something that is not an image, made for another track
    // file of the same grid, or made before side files named their track: a
    // damaged or foreign cache that the build makes again.
    const std::string notAnImage = std::string("\x04\0\0\0abcd", 8) + side.substr(4);
    RawTrack otherTrack;
    otherTrack.gates[0][1] += 100;
    std::string foreign;
    ASSERT_TRUE(trackfile::WriteSideFile(data, 16, trackfile::SideFileKeyOf(TrackBytes(otherTrack, 19)), "s",
                                         foreign));
    const std::string withoutKey = side.substr(0, side.size() - trackfile::kSideFileKeyBytes);
    for (const std::string& damaged : {side.substr(0, side.size() - 8), notAnImage, foreign, withoutKey}) {
        Write("tracks/s.dat", damaged);
        ASSERT_EQ(bike.Serialize("tracks/s.tra", 0, 0), 1);
        EXPECT_EQ(bike.m_bTerrainDataPresent, 0);
        EXPECT_TRUE(bike.m_TrackCells.empty() || bike.m_TrackCells[0].m_fHeight != 3);
    }
    EXPECT_TRUE(boxes.Messages().empty() || boxes.Messages()[0].caption == "Warning");
}

// Each input is refused: the box names the file, the answer is 0 and the
// track loaded before is untouched.
TEST_F(TrackLoadTest, RefusedFilesLeaveTheLoadedTrackAsItWas) {
    Write("tracks/oval.tra", kOval);
    ASSERT_EQ(bike.Serialize("tracks/oval.tra", 0, 0), 1);
    const std::vector<GateRecord> gates = Gates();
    const int waypoints = bike.GetNumWayPoints();
    const auto ids = bike.m_UniqueIDs;

    const std::string good = TrackBytes(RawTrack{}, 22);
    const auto damaged = [](auto change, int version = 22) {
        RawTrack raw;
        change(raw);
        return TrackBytes(raw, version);
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut in the header", good.substr(0, 30)},
        {"cut in the gates", good.substr(0, 130)},
        {"cut in the names", good.substr(0, 260)},
        {"cut in the check heights", good.substr(0, good.size() - 1)},
        {"huge gate count", damaged([](RawTrack& t) { t.gateCount = 1 << 30; })},
        {"huge scene group count", damaged([](RawTrack& t) { t.groupCount = 1 << 30; })},
        {"grid of 1000", damaged([](RawTrack& t) { t.gridSize = 1000; })},
        {"long name", damaged([](RawTrack& t) { t.gateMesh = std::string(300, 'g'); })},
        {"profile kind 30", damaged([](RawTrack& t) { t.gates[2][0] = 30; })},
        {"NaN height scale", damaged([](RawTrack& t) { t.heightScale = std::nanf(""); })},
        {"inline image that is none", damaged([](RawTrack& t) { t.blobs[0] = "not an image"; }, 17)},
        {"foreign bytes", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
        {"empty", ""},
        {"text with a short header", "***\n1,5000,0,2400\n"},
        {"turn of 2^29 degrees", damaged([](RawTrack& t) { t.gates[1][2] = 1 << 29; })},
        {"road 100000 wide", damaged([](RawTrack& t) { t.gates[0][3] = 100000; })},
        {"grid 4096 in image size mode 2",
         damaged([](RawTrack& t) { t.gridSize = 4096, t.imageSizeMode = 2; })},
        {"start transform near 1e34", damaged([](RawTrack& t) {
             for (auto& row : t.startTransform.m)
                 for (float& v : row)
                     v += 1e34f;
         })},
        {"text with a line that holds no gate", "1,5000,0,2400,0\n1,12000,zz,22000\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        boxes.Clear();
        Write("tracks/bad.tra", bytes);
        EXPECT_EQ(bike.Serialize("tracks/bad.tra", 0, 0), 0);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "Error");
        EXPECT_NE(boxes.Messages()[0].text.find("tracks/bad.tra"), std::string::npos)
            << boxes.Messages()[0].text;
        EXPECT_EQ(Gates(), gates);
        EXPECT_EQ(bike.GetNumWayPoints(), waypoints);
        EXPECT_EQ(bike.m_UniqueIDs, ids);
        EXPECT_EQ(bike.m_TrackFileName, "tracks/oval.tra");
        EXPECT_EQ(bike.m_nGridSize, 512);
    }
}

TEST_F(TrackLoadTest, MissingAndTooOldFilesAnswerZeroAfterTheirBox) {
    Write("tracks/oval.tra", kOval);
    ASSERT_EQ(bike.Serialize("tracks/oval.tra", 0, 0), 1);
    const std::vector<GateRecord> gates = Gates();

    Write("tracks/v8.tra", TrackBytes(RawTrack{}, 8));
    const std::vector<std::tuple<std::function<int()>, std::string>> cases = {
        {[&] { return bike.Serialize("tracks/none.tra", 0, 0); },
         "File tracks/none.tra not found (dirtbike: 2412).\n"},
        {[&] { return bike.LoadText("tracks/none.tra"); },
         "File tracks/none.tra not found (dirtbike: 339).\n"},
        {[&] { return bike.Serialize("tracks/v8.tra", 0, 0); }, "File is too old, please reexport"},
    };
    for (const auto& [load, text] : cases) {
        boxes.Clear();
        EXPECT_EQ(load(), 0) << text;
        ASSERT_EQ(boxes.Messages().size(), 1u) << text;
        EXPECT_EQ(boxes.Messages()[0].caption, "Error");
        EXPECT_EQ(boxes.Messages()[0].text, text);
        EXPECT_EQ(Gates(), gates);
    }
}

TEST_F(TrackLoadTest, ABinaryTrackOfKindTwoHasNoGates) {
    Write("tracks/oval.tra", kOval);
    ASSERT_EQ(bike.Serialize("tracks/oval.tra", 0, 0), 1);
    RawTrack raw;
    raw.kind = 2;
    Write("tracks/images.tra", TrackBytes(raw, 22));
    ASSERT_EQ(bike.Serialize("tracks/images.tra", 0, 0), 1);
    EXPECT_EQ(bike.m_nTrackKind, 2);
    EXPECT_TRUE(bike.m_Gates.empty());
    EXPECT_EQ(bike.m_nCurrentGate, -1);
}

TEST_F(TrackLoadTest, SavingNeedsThreeWaypointsAndTouchesNoFileWithout) {
    ASSERT_LT(bike.GetNumWayPoints(), 3);
    EXPECT_EQ(bike.Serialize("tracks/out.tra", 1, 0), 0);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
    EXPECT_EQ(boxes.Messages()[0].text, "Track has no gate.\n");
    EXPECT_FALSE(platform::FileExists("tracks/out.tra"));
    EXPECT_FALSE(platform::FileExists("tracks/out.dat"));
}

TEST_F(TrackLoadTest, NamesSplitOnEitherSeparator) {
    Write("tracks/sub/My.Track.tra", kOval);
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"tracks\\sub/My.Track.tra", "My.Track", "tracks\\sub/My.Track.dat"},
        {"tracks/sub\\My.Track.tra", "My.Track", "tracks/sub\\My.Track.dat"},
    };
    for (const auto& [name, shortName, sidePath] : cases) {
        ASSERT_EQ(bike.Serialize(name, 0, 0), 1) << name;
        EXPECT_EQ(bike.m_ShortName, shortName);
        EXPECT_EQ(bike.m_SideFilePath, sidePath);
    }
    Write("tracks/plain", kOval);
    ASSERT_EQ(bike.Serialize("tracks/plain", 0, 0), 1);
    EXPECT_EQ(bike.m_ShortName, "plain");
    EXPECT_EQ(bike.m_SideFilePath, "tracks/plain.dat");
}

}  // namespace

namespace {

// The field-by-field readers over an open file: each takes its part and
// leaves the file right after it.
TEST_F(TrackLoadTest, StreamReadersTakeTheirPartOfTheFile) {
    trackfile::TrackFileRecord names;
    names.colorTextureName = "tracks/c.png";
    names.perimeterHeightImageName = "tracks/p.png";
    std::string bytes;
    trackfile::WriteTerrainNames(names, bytes);
    const std::size_t section = bytes.size();
    trackfile::WriteString("models/next.x", bytes);
    const std::string inlineData =
        std::string(12, '\0') + tracktest::Cells(16, 2) + tracktest::Cells(16, 3);  // three empty images
    bytes += inlineData;
    Write("stream.bin", bytes);

    platform::FilePtr file = platform::OpenFile("stream.bin", "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(bike.SkipTerrainData(18, file.get()), 0);
    EXPECT_EQ(bike.m_ColorTextureName, "tracks/c.png");
    EXPECT_EQ(bike.m_PerimeterHeightImageName, "tracks/p.png");
    EXPECT_EQ(std::ftell(file.get()), static_cast<long>(section));

    std::string name;
    bike.ReadTextureName(name, nullptr, file.get(), 0, 0);
    EXPECT_EQ(name, "models/next.x");

    bike.m_nGridSize = 16;
    EXPECT_EQ(bike.ReadTerrainData(17, file.get(), nullptr), 1);
    ASSERT_EQ(bike.m_TrackCells.size(), 256u);
    EXPECT_EQ(bike.m_PerimeterCells[0].m_fHeight, 3);
    EXPECT_EQ(std::ftell(file.get()), static_cast<long>(bytes.size()));
    EXPECT_EQ(bike.ReadTerrainData(17, file.get(), nullptr), 0);  // nothing left: refused
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

}  // namespace
