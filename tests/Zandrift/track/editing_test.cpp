#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "platform/core/messages.h"
#include "platform/core/rand.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/texturefile.h"
#include "platform/math/math.h"

namespace {

// A track with four profile gates (lengths 1000, 2000, 3000, 4000) and a
// turn gate last; gate i has height 10 x (i + 1).
class GateEditTest : public ::testing::Test {
protected:
    CDirtBike track;

    void SetUp() override {
        track.m_StartTransform = math::MatrixTranslation(100, 200, -100);
        for (int i = 0; i < 5; ++i) {
            SGate gate;
            gate.m_nProfileKind = i == 4 ? SGate::kTurn : i;
            gate.m_nLength = 1000 * (i + 1);
            gate.m_nHeight = 10 * (i + 1);
            track.m_Gates.push_back(gate);
        }
    }

    std::vector<int> Selected() const {
        std::vector<int> selected;
        for (int i = 0; i < static_cast<int>(track.m_Gates.size()); ++i)
            if (track.m_Gates[i].IsSelected()) selected.push_back(i);
        return selected;
    }
    void Select(std::initializer_list<int> gates) {
        for (int i : gates)
            track.m_Gates[i].m_nFlags |= SGate::kSelected;
    }
    std::vector<int> Lengths() const {
        std::vector<int> lengths;
        for (const SGate& g : track.m_Gates)
            lengths.push_back(g.m_nLength);
        return lengths;
    }
};

TEST_F(GateEditTest, SelectNextAndPreviousWrapAroundTheCourse) {
    const struct {
        std::vector<int> selected;
        int step;
        int expected;
    } cases[] = {
        {{4}, 1, 0},  {{0}, -1, 4},   {{2}, 1, 3},
        {{2}, -1, 1}, {{}, 1, 1},      // none selected: from the first gate
        {{}, -1, 4},  {{1, 3}, 1, 2},  // from the first selected gate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected, step " << c.step);
        track.DeselectAllGates();
        for (int i : c.selected)
            track.m_Gates[i].m_nFlags |= SGate::kSelected;
        c.step > 0 ? track.SelectNextGate() : track.SelectPreviousGate();
        EXPECT_EQ(track.m_nCurrentGate, c.expected);
        EXPECT_EQ(Selected(), std::vector<int>{c.expected});
    }
}

TEST_F(GateEditTest, FindSelectAllAndDeselectAll) {
    track.FindSelectedGate();
    EXPECT_EQ(track.m_nCurrentGate, 0);
    Select({3});
    track.FindSelectedGate();
    EXPECT_EQ(track.m_nCurrentGate, 3);
    track.SelectAllGates();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    track.DeselectAllGates();
    EXPECT_TRUE(Selected().empty());
}

TEST_F(GateEditTest, DuplicateInsertsACopyAfterTheSelectedGateAndSelectsIt) {
    Select({1});
    track.m_Gates[1].m_PhysicObject.m_pObject = std::make_unique<CPhysicObject>();
    track.DuplicateGate();
    EXPECT_EQ(Lengths(), (std::vector<int>{1000, 2000, 2000, 3000, 4000, 5000}));
    EXPECT_EQ(track.m_nCurrentGate, 2);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(track.m_Gates[2].m_nHeight, track.m_Gates[1].m_nHeight);
    EXPECT_EQ(track.m_Gates[1].m_PhysicObject.Get(), nullptr);
    EXPECT_EQ(track.m_Gates[2].m_PhysicObject.Get(), nullptr);
}

TEST_F(GateEditTest, DeleteRemovesTheSelectedGatesAndNeverLeavesTheCourseEmpty) {
    Select({1, 3});
    track.DeleteSelectedGates();
    EXPECT_EQ(Lengths(), (std::vector<int>{1000, 3000, 5000}));
    EXPECT_EQ(track.m_nCurrentGate, 0);

    track.SelectAllGates();
    track.DeleteSelectedGates();
    ASSERT_EQ(track.m_Gates.size(), 1u);
    const SGate& gate = track.m_Gates[0];
    EXPECT_EQ(gate.m_nLength, SGate{}.m_nLength);
    EXPECT_EQ(gate.m_nWidth, SGate{}.m_nWidth);
    EXPECT_TRUE(gate.IsSelected());
    EXPECT_EQ(track.m_nCurrentGate, 0);
    EXPECT_EQ(gate.m_BuildFrame[3][0], 100);
    EXPECT_EQ(gate.m_BuildFrame[3][2], -100);
}

TEST_F(GateEditTest, CopyGivesTheCurrentGatesValueToEverySelectedGate) {
    const struct {
        const char* name;
        void (CDirtBike::*copy)();
        std::int32_t SGate::*field;
        int current;
        std::vector<int> selected;
        std::vector<int> expected;  // the field of every gate afterwards
    } cases[] = {
        {"length", &CDirtBike::CopyGateLength, &SGate::m_nLength, 0, {2, 4}, {1000, 2000, 1000, 4000, 1000}},
        {"length from a turn",
         &CDirtBike::CopyGateLength,
         &SGate::m_nLength,
         4,
         {0},
         {5000, 2000, 3000, 4000, 5000}},
        {"height skips turns",
         &CDirtBike::CopyGateHeight,
         &SGate::m_nHeight,
         1,
         {0, 4},
         {20, 20, 30, 40, 50}},
        {"height from a turn: nothing",
         &CDirtBike::CopyGateHeight,
         &SGate::m_nHeight,
         4,
         {0, 1},
         {10, 20, 30, 40, 50}},
        {"kind skips turns", &CDirtBike::CopyGateKind, &SGate::m_nProfileKind, 3, {0, 4}, {3, 1, 2, 3, -1}},
        {"kind from a turn: nothing",
         &CDirtBike::CopyGateKind,
         &SGate::m_nProfileKind,
         4,
         {0},
         {0, 1, 2, 3, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track.m_Gates.clear();
        SetUp();
        for (int i : c.selected)
            track.m_Gates[i].m_nFlags |= SGate::kSelected;
        track.m_nCurrentGate = c.current;
        (track.*c.copy)();
        std::vector<int> values;
        for (const SGate& g : track.m_Gates)
            values.push_back(g.*c.field);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(GateEditEmpty, OperationsOnEmptyListsDoNothing) {
    CDirtBike track;
    track.SelectNextGate();
    track.SelectPreviousGate();
    track.DuplicateGate();
    track.CopyGateWidth();
    EXPECT_TRUE(track.m_Gates.empty());
    track.SelectNextGateObject();
    track.SelectPreviousSceneObject();
    EXPECT_EQ(track.m_nCurrentGateObject, -1);
    EXPECT_EQ(track.m_nCurrentSceneObject, -1);
}

// ---- Meshes ------------------------------------------------------------------------------

class MeshEditTest : public ::testing::Test {
protected:
    CDirtBike track;
    std::vector<std::unique_ptr<CMesh>> meshes;

    CMesh* Mesh(const char* file, std::uint32_t flags) {
        meshes.push_back(std::make_unique<CMesh>());
        meshes.back()->SetFileName(nullptr, file);
        meshes.back()->SetFlags(flags);
        return meshes.back().get();
    }
};

TEST_F(MeshEditTest, SelectNextAndPreviousWrapInBothMeshLists) {
    for (int i = 0; i < 3; ++i)
        track.m_GateObjects.push_back(Mesh("gate.x", 1));
    for (int i = 0; i < 3; ++i)
        track.m_SceneObjects.push_back(Mesh("tree.x", 1));
    track.m_GateObjects[2]->SetFlags(1 | CDirtBike::kMeshSelected);
    track.SelectNextGateObject();
    EXPECT_EQ(track.m_nCurrentGateObject, 0);
    EXPECT_EQ(track.m_GateObjects[0]->GetFlags(), 1u | CDirtBike::kMeshSelected);
    EXPECT_EQ(track.m_GateObjects[2]->GetFlags(), 1u);

    track.SelectPreviousSceneObject();
    EXPECT_EQ(track.m_nCurrentSceneObject, 2);
    track.SelectPreviousSceneObject();
    EXPECT_EQ(track.m_nCurrentSceneObject, 1);
    track.SelectAllSceneObjects();
    for (CMesh* m : track.m_SceneObjects)
        EXPECT_EQ(m->GetFlags(), 1u | CDirtBike::kMeshSelected);
    track.DeselectAllSceneObjects();
    for (CMesh* m : track.m_SceneObjects)
        EXPECT_EQ(m->GetFlags(), 1u);
}

TEST_F(MeshEditTest, FlagsGoToSelectedGateMeshesAndToSceneMeshesOfTheSameFile) {
    CMesh* source = Mesh("models/rock.x", 0x85);
    source->SetPriority(3.5f);
    track.m_GateObjects = {Mesh("gate.x", 0x42), Mesh("gate.x", 0x40)};
    track.ApplyFlagsToSelectedGateObjects(source);
    EXPECT_EQ(track.m_GateObjects[0]->GetFlags(), 0x85u);
    EXPECT_EQ(track.m_GateObjects[1]->GetFlags(), 0x40u);

    track.m_SceneObjects = {Mesh("models/rock.x", 0x4), Mesh("models/Rock.x", 0x4),
                            Mesh("models/rock.x", 0x6)};
    track.ApplyToSceneObjectsOfFile(source);
    EXPECT_EQ(track.m_SceneObjects[0]->GetFlags(), 0x85u);
    EXPECT_EQ(track.m_SceneObjects[0]->GetPriority(), 3.5f);
    EXPECT_EQ(track.m_SceneObjects[1]->GetFlags(), 0x4u);
    EXPECT_EQ(track.m_SceneObjects[2]->GetFlags(), 0x85u);
}

TEST_F(MeshEditTest, ScatterPutsSceneMeshesAtRandomWaypointsAcrossTheRoad) {
    track.m_fStartHeight = -40;  // the ground height while no terrain exists
    for (int i = 0; i < 4; ++i)
        track.m_WayPointList.Add({1000.0f + i, {100.0f * i, 50, 7}, math::Vec3Normalize({1, 1, 0})});
    track.m_SceneObjects = {Mesh("tree.x", 4), Mesh("rock.x", 4), Mesh("tree.x", 4)};

    platform::srand(99);
    track.ScatterSceneObjects();

    platform::srand(99);
    for (CMesh* mesh : track.m_SceneObjects) {
        const int k = platform::rand() % 4;
        const float s = 1.0f - 2.0f * platform::rand() / 32767.0f;
        const SWayPoint& w = track.m_WayPointList.Get(k);
        const math::Vec3 right{w.m_Direction.y, -w.m_Direction.x, 0};
        const math::Vec3 expected = w.m_Position + right * (w.m_fWidth * s / 2);
        const math::Matrix& world = mesh->GetTransform();
        EXPECT_NEAR(world[3][0], expected.x, 1e-3f);
        EXPECT_NEAR(world[3][1], expected.y, 1e-3f);
        EXPECT_FLOAT_EQ(world[3][2], -40);
        EXPECT_FLOAT_EQ(world[1][0], w.m_Direction.x);  // facing along the course
        EXPECT_FLOAT_EQ(world[1][1], w.m_Direction.y);
        EXPECT_FLOAT_EQ(world[2][2], 1);
    }
}

TEST_F(MeshEditTest, ScatterWithoutWaypointsLeavesTheMeshesAlone) {
    CMesh* tree = Mesh("tree.x", 4);
    tree->SetTransform(math::MatrixTranslation(1, 2, 3));
    track.m_SceneObjects = {tree};
    platform::srand(5);
    track.ScatterSceneObjects();
    EXPECT_EQ(tree->GetTransform()[3][0], 1);
    const int next = platform::rand();
    platform::srand(5);
    EXPECT_EQ(next, platform::rand());  // no number drawn
}

// ---- Tools -------------------------------------------------------------------------------

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MakeProfileFromImage, ReadsTheDarkLineOfEachColumnAndSmoothsIt) {
    // White 30 x 40 picture; a dark line at row 35 - column / 2 from column
    // 0 to 27, except column 10, which has no dark pixel.
    gfx::Image image(30, 40);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF);
    for (int c = 0; c < 28; ++c) {
        if (c == 10) continue;
        std::uint8_t* p = image.Row(35 - c / 2) + 4 * c;
        p[0] = p[1] = p[2] = 20;
    }
    ASSERT_TRUE(gfx::SaveImageToFile("profile.tga", image, gfx::ImageFileType::Tga));

    OpenLogFile("profile.log");
    gfx::RecordingDevice device;
    ASSERT_EQ(MakeProfileFromImage(&device, "profile.tga", 30, 40, 0, 27, 38, 2.0f, 7), 0);
    CloseLogFile();

    float raw[28];
    for (int i = 0; i < 28; ++i)
        raw[i] = i == 10 ? 0.0f : static_cast<float>(i / 2) * 2.0f;
    std::string expected = "{";
    for (int i = 0; i < 28; ++i) {
        const float v =
            (i == 0 || i == 27) ? raw[i] : 0.25f * raw[i - 1] + 0.5f * raw[i] + 0.25f * raw[i + 1];
        char text[32];
        std::snprintf(text, sizeof text, "%.01ff", v);
        expected += (i ? "," : "") + std::string(text);
    }
    expected += "},//profile 7.\n";
    EXPECT_NE(ReadAll("profile.log").find(expected), std::string::npos) << ReadAll("profile.log");
}

TEST(MakeProfileFromImage, AMissingFileIsReported) {
    platform::MessageRecorder boxes;
    gfx::RecordingDevice device;
    EXPECT_LT(MakeProfileFromImage(&device, "DirtBike/none.tga", 30, 40, 0, 27, 38, 1.0f, 1), 0);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
    EXPECT_EQ(boxes.Messages()[0].text, "File DirtBike/none.tga not found (dirtbike: 205).\n");
}

TEST(SaveTextureImage, WritesTheTextureAtGridSizeAsABitmap) {
    gfx::RecordingDevice device;
    CDirtBike track;
    track.m_pd3dDevice = &device;
    track.m_nGridSize = 8;
    gfx::TexturePtr texture;
    ASSERT_GE(device.CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture), 0);
    gfx::Image red(16, 16);
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) {
        red.pixels[i + 2] = 0xFF;
        red.pixels[i + 3] = 0xFF;
    }
    ASSERT_GE(gfx::WriteSurface(device, red, texture->GetSurfaceLevel(0)), 0);
    ASSERT_GE(track.SaveTextureImage("saved.bmp", texture.get()), 0);
    gfx::Image saved;
    gfx::ImageInfo info;
    ASSERT_TRUE(gfx::LoadImageFromFile("saved.bmp", saved, nullptr, &info));
    EXPECT_EQ(info.type, gfx::ImageFileType::Bmp);
    EXPECT_EQ(saved.width, 8);
    EXPECT_EQ(saved.height, 8);
    EXPECT_EQ(saved.Row(3)[4 * 5 + 2], 0xFF);
    EXPECT_EQ(saved.Row(3)[4 * 5 + 1], 0);
}

}  // namespace
