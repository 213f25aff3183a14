// The .x reader on hand-written fixtures: frame trees, vertex splitting and
// fans, materials, custom data, skins, and the faults it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/xfile.h"
#include "platform/math/math.h"

namespace {

using namespace gfx;

std::string Fixture(const std::string& name) {
    return std::string(ZD_TEST_DIR) + "/fixtures/" + name;
}

XFile Load(const std::string& name) {
    std::string error;
    std::optional<XFile> file = ReadXFile(Fixture(name), error);
    EXPECT_TRUE(file) << error;
    return file ? std::move(*file) : XFile{};
}

void ExpectNear(const math::Vec3& actual, const math::Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

struct WorldFrame {
    const XFrame* frame;
    math::Matrix world;
};

// Pre-order walk with each frame's world matrix (local x parent).
void Walk(const std::vector<XFrame>& frames, const math::Matrix& parent, std::vector<WorldFrame>& out) {
    for (const XFrame& frame : frames) {
        const math::Matrix world = frame.transform * parent;
        out.push_back({&frame, world});
        Walk(frame.children, world, out);
    }
}

TEST(XFileFrames, NamesAndWorldMatricesFollowTheTree) {
    const XFile file = Load("frames.x");
    EXPECT_TRUE(file.warnings.empty());
    std::vector<WorldFrame> frames;
    Walk(file.frames, math::MatrixIdentity(), frames);

    const struct {
        const char* name;
        math::Vec3 origin;  // the frame's origin in world space
        math::Vec3 xAxis;   // its x axis in world space
    } expected[] = {
        {"Root", {1, 2, 3}, {1, 0, 0}}, {"Arm", {3, 2, 3}, {0, 1, 0}}, {"Hand", {2, 2, 3}, {0, 1, 0}},
        {"Leg", {1, 1, 3}, {2, 0, 0}},  {"", {1, 1, 1}, {2, 0, 0}},    {"Extra", {0, 0, 0}, {1, 0, 0}},
        {"", {0, 0, 0}, {1, 0, 0}},  // the frame made for the top-level mesh
    };
    ASSERT_EQ(frames.size(), std::size(expected));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string what = "frame " + std::to_string(i) + " " + expected[i].name;
        EXPECT_EQ(frames[i].frame->name, expected[i].name) << what;
        const math::Vec3 origin = math::Vec3TransformCoord({0, 0, 0}, frames[i].world);
        ExpectNear(origin, expected[i].origin, what);
        ExpectNear(math::Vec3TransformNormal({1, 0, 0}, frames[i].world), expected[i].xAxis, what);
    }

    ASSERT_EQ(frames.back().frame->meshes.size(), 1u);
    EXPECT_EQ(frames.back().frame->meshes[0].name, "Loose");
    EXPECT_EQ(frames.back().frame->meshes[0].VertexCount(), 3u);
    EXPECT_EQ(file.FindFrame("Hand"), frames[2].frame);
    EXPECT_EQ(file.FindFrame("Nowhere"), nullptr);
    EXPECT_EQ(file.ticksPerSecond, 4800);
}

TEST(XFileMesh, SplitsVerticesByNormalAndFansPolygons) {
    const XFile file = Load("split_quad.x");
    const XFrame* body = file.FindFrame("Body");
    ASSERT_TRUE(body);
    ASSERT_EQ(body->meshes.size(), 1u);
    const XMesh& mesh = body->meshes[0];

    // Positions 1 and 2 are used with both normals: two vertices appended.
    EXPECT_EQ(mesh.sourceVertices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 6}));
    EXPECT_EQ(mesh.attributes, (std::vector<std::uint32_t>{1, 1, 0}));
    ASSERT_EQ(mesh.VertexCount(), 7u);
    ASSERT_EQ(mesh.normals.size(), 7u);
    ASSERT_EQ(mesh.texCoords.size(), 7u);
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const bool folded = v == 4 || v >= 5;
        ExpectNear(mesh.normals[v], folded ? math::Vec3{0.707107f, 0, 0.707107f} : math::Vec3{0, 0, 1},
                   "normal " + std::to_string(v));
    }
    ExpectNear(mesh.positions[5], {1, 0, 0}, "position of the copy of 1");
    EXPECT_EQ(mesh.texCoords[5].x, 1);  // texture coordinates follow the position
    EXPECT_EQ(mesh.texCoords[5].y, 1);
    EXPECT_EQ(mesh.texCoords[6].x, 1);
    EXPECT_EQ(mesh.texCoords[6].y, 0);
}

TEST(XFileMesh, MaterialsInlineAndByReference) {
    const XFile file = Load("split_quad.x");
    const XMesh& mesh = file.FindFrame("Body")->meshes.at(0);
    ASSERT_EQ(mesh.materials.size(), 2u);
    const XMaterial& bark = mesh.materials[0];  // referenced by name
    EXPECT_EQ(bark.textureFileName, "Textures\\Bark.BMP");
    EXPECT_EQ(bark.diffuse.x, 0.5f);
    EXPECT_EQ(bark.diffuse.y, 0.25f);
    EXPECT_EQ(bark.diffuse.z, 0.125f);
    EXPECT_EQ(bark.diffuse.w, 1.0f);
    EXPECT_EQ(bark.power, 8.0f);
    ExpectNear(bark.specular, {0.1f, 0.2f, 0.3f}, "specular");
    ExpectNear(bark.emissive, {0, 0, 0.5f}, "emissive");
    EXPECT_EQ(mesh.materials[1].textureFileName, "");
    EXPECT_EQ(mesh.materials[1].diffuse.w, 0.5f);
}

template <typename T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(XFileCustomData, KeptInDeclaredLayoutAfterTheirMesh) {
    const XFile file = Load("custom_material.x");
    const XFrame* gate = file.FindFrame("Gate");
    ASSERT_TRUE(gate);
    ASSERT_EQ(gate->meshes.size(), 1u);
    EXPECT_EQ(gate->meshes[0].TriangleCount(), 2u);
    EXPECT_EQ(gate->meshes[0].materials.size(), 2u);

    ASSERT_EQ(gate->data.size(), 3u);
    EXPECT_EQ(gate->data[0].name, "Early");
    EXPECT_EQ(gate->data[0].meshesBefore, 0u);
    const XDataObject& first = gate->data[1];
    EXPECT_EQ(first.meshesBefore, 1u);
    EXPECT_EQ(first.templateName, "MaterialExtra");
    EXPECT_EQ(first.guid, "3B9865CE-AD1A-7E9F-631A-79BD221C289B");
    ASSERT_EQ(first.bytes.size(), 16u);
    EXPECT_EQ(ReadAt<float>(first.bytes, 0), 0.25f);
    EXPECT_EQ(ReadAt<float>(first.bytes, 4), 0.5f);
    EXPECT_EQ(ReadAt<float>(first.bytes, 8), 0.75f);
    EXPECT_EQ(ReadAt<std::uint16_t>(first.bytes, 14), 1u);
    EXPECT_EQ(first.values, (std::vector<double>{0.25, 0.5, 0.75, 0, 1}));
    EXPECT_EQ(ReadAt<std::uint16_t>(gate->data[2].bytes, 14), 0u);

    // A top-level object with a string and signed values.
    ASSERT_EQ(file.data.size(), 1u);
    EXPECT_EQ(file.data[0].strings, (std::vector<std::string>{"top level"}));
    EXPECT_EQ(file.data[0].values, (std::vector<double>{2, -3, 7}));
    ASSERT_EQ(file.data[0].bytes.size(), 8u);
    EXPECT_EQ(ReadAt<std::int16_t>(file.data[0].bytes, 4), -3);

    // The exporter's object without a template is skipped, not fatal.
    ASSERT_EQ(file.warnings.size(), 1u);
    EXPECT_NE(file.warnings[0].find("ExporterNotes"), std::string::npos) << file.warnings[0];
}

TEST(XFileSkin, InfluencesFollowPositionsOntoSplitVertices) {
    const XFile file = Load("skinned.x");
    const XFrame* root = file.FindFrame("Root");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->meshes.size(), 1u);
    const XMesh& mesh = root->meshes[0];
    EXPECT_EQ(mesh.sourceVertices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 2}));
    ASSERT_EQ(mesh.skin.size(), 2u);
    EXPECT_EQ(mesh.skin[0].boneName, "Bone1");
    EXPECT_EQ(mesh.skin[1].boneName, "Bone2");
    EXPECT_EQ(mesh.skin[1].offset[3][1], -1.0f);

    using Influences = std::map<std::string, float>;
    std::vector<Influences> perVertex(mesh.VertexCount());
    for (const XSkinWeights& bone : mesh.skin) {
        ASSERT_EQ(bone.vertices.size(), bone.weights.size());
        for (std::size_t i = 0; i < bone.vertices.size(); ++i)
            perVertex.at(bone.vertices[i])[bone.boneName] = bone.weights[i];
    }
    const Influences lower{{"Bone1", 1.0f}}, middle{{"Bone1", 0.5f}, {"Bone2", 0.5f}}, upper{{"Bone2", 1.0f}};
    const std::vector<Influences> expected{lower, lower, middle, middle, upper, upper, middle, middle};
    EXPECT_EQ(perVertex, expected);
}

TEST(XFileSkin, AnimationSetsKeepTicksKeysAndTargets) {
    const XFile file = Load("skinned.x");
    EXPECT_EQ(file.ticksPerSecond, 100);
    ASSERT_EQ(file.animationSets.size(), 1u);
    const XAnimationSet& set = file.animationSets[0];
    EXPECT_EQ(set.name, "Bend");
    ASSERT_EQ(set.animations.size(), 3u);
    EXPECT_EQ(set.animations[0].frameName, "Bone2");
    ASSERT_EQ(set.animations[0].rotationKeys.size(), 2u);
    EXPECT_EQ(set.animations[0].rotationKeys[0].time, 0u);                     // sorted by time
    EXPECT_NEAR(set.animations[0].rotationKeys[1].value.z, 0.707107f, 1e-6f);  // w, x, y, z in the file
    EXPECT_EQ(set.animations[1].positionKeys.size(), 2u);
    EXPECT_EQ(set.animations[2].name, "Lift");
    EXPECT_EQ(set.animations[2].matrixKeys.size(), 2u);
}

TEST(XFileHeader, AcceptsTextVersionsAndFloatSizes) {
    for (const char* header : {"xof 0303txt 0032", "xof 0302txt 0032", "xof 0303txt 0064"}) {
        std::string error;
        const auto file = ParseXFile(std::string(header) + "\nFrame A { }\n", "inline.x", error);
        ASSERT_TRUE(file) << header << ": " << error;
        EXPECT_EQ(file->frames.at(0).name, "A");
    }
}

TEST(XFileReferences, NamedObjectsAreUsedWhereReferenced) {
    const std::string text =
        "xof 0303txt 0032\n"
        "Mesh Shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }\n"
        "Frame Left { { Shared } }\n"
        "Frame Right { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, +5,0,0,1;; } { Shared } { Missing } "
        "}\n";
    std::string error;
    const auto file = ParseXFile(text, "refs.x", error);
    ASSERT_TRUE(file) << error;
    for (const char* name : {"Left", "Right"}) {
        const XFrame* frame = file->FindFrame(name);
        ASSERT_TRUE(frame) << name;
        ASSERT_EQ(frame->meshes.size(), 1u) << name;
        EXPECT_EQ(frame->meshes[0].name, "Shared");
        EXPECT_EQ(frame->meshes[0].TriangleCount(), 1u);
    }
    EXPECT_EQ(file->FindFrame("Right")->transform[3][0], 5.0f);
    ASSERT_EQ(file->warnings.size(), 1u);
    EXPECT_NE(file->warnings[0].find("Missing"), std::string::npos);
}

// Every prefix of a valid file either reads or is refused with a message;
// none crashes or reads past the end.
TEST(XFileFaults, EveryTruncationIsHandled) {
    std::string content;
    ASSERT_TRUE(platform::ReadFileBytes(Fixture("skinned.x"), content));
    for (std::size_t size = 0; size < content.size(); ++size) {
        std::string error;
        const auto file = ParseXFile(content.substr(0, size), "cut.x", error);
        if (!file) {
            EXPECT_EQ(error.rfind("cut.x", 0), 0u) << size << ": " << error;
        }
    }
}

std::string MeshText(const std::string& body) {
    return "xof 0303txt 0032\nMesh M {\n" + body + "\n}\n";
}

// A frame that refers to the previous one twice, thirty levels deep: a
// small file that would expand to a billion frames.
std::string DoublingReferences() {
    std::string text = "xof 0303txt 0032\nFrame F0 { }\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string previous = "F" + std::to_string(i - 1);
        text += "Frame F" + std::to_string(i) + " { {" + previous + "} {" + previous + "} }\n";
    }
    return text;
}

std::string DeepNesting() {
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < 300; ++i)
        text += "Frame {\n";
    return text + std::string(300, '}');
}

TEST(XFileFaults, RefusedWithFileLineAndReason) {
    const std::string quad = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n1; 4; 0,1,2,3;;";
    const struct {
        const char* what;
        std::string content;
        const char* message;
        int line;  // 0: not checked
    } cases[] = {
        {"no header", "Frame A { }", "not a .x file", 1},
        {"old version", "xof 0201txt 0032\nFrame A { }", "version 0201", 1},
        {"binary", "xof 0303bin 0032\x01\x02", "binary", 1},
        {"unterminated object", "xof 0303txt 0032\nFrame A {\n Frame B {\n }\n",
         "unterminated '{' opened at line 2", 0},
        {"stray brace", "xof 0303txt 0032\nFrame A { }\n}\n", "unmatched '}'", 3},
        {"unterminated string", "xof 0303txt 0032\nTextureFilename {\n \"a.bmp; }\n", "unterminated string",
         3},
        {"face index", MeshText("3; 0;0;0;, 1;0;0;, 0;1;0;;\n1;\n3; 0, 1, 3;;"), "vertex 3 is out of range",
         5},
        {"count beyond the data", MeshText("4000000000; 0;0;0;;\n0;;"), "exceeds the data left", 3},
        {"fractional count", MeshText("3.5; 0;0;0;;"), "expected an integer", 3},
        {"negative count", MeshText("-1;"), "out of range", 3},
        {"missing values", MeshText("2; 0;0;0;, 1;0;0;;\n1; 3; 0,1,"), "expected a number", 0},
        {"too many values", "xof 0303txt 0032\nHeader { 1; 0; 1; 5; }", "unexpected '5' in Header", 2},
        {"normal faces", MeshText(quad + "\nMeshNormals { 1; 0;0;1;; 2; 4; 0,0,0,0;, 3; 0,0,0;; }"),
         "MeshNormals has 2 faces", 5},
        {"normal corners", MeshText(quad + "\nMeshNormals { 1; 0;0;1;; 1; 3; 0,0,0;; }"), "has 3 corners", 5},
        {"normal index", MeshText(quad + "\nMeshNormals { 1; 0;0;1;;\n 1; 4; 0,0,1,0;; }"),
         "normal 1 is out of range", 6},
        {"texture coordinates", MeshText(quad + "\nMeshTextureCoords { 2; 0;0;, 1;1;; }"),
         "has 2 coordinates", 5},
        {"material index",
         MeshText(quad + "\nMeshMaterialList { 1; 1;\n 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
         "material 1 is out of range", 6},
        {"material count",
         MeshText(quad + "\nMeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
         "names 2 materials but holds 1", 5},
        {"skin vertex",
         MeshText(quad + "\nSkinWeights { \"B\"; 1;\n 7; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }"),
         "vertex 7 is out of range", 6},
        {"key type", "xof 0303txt 0032\nAnimationSet { Animation { {A}\n AnimationKey { 3; 0; } } }",
         "unknown animation key type 3", 3},
        {"key size",
         "xof 0303txt 0032\nAnimationSet { Animation { {A} AnimationKey { 0; 1;\n 0; 3; 1,0,0;;; } } }",
         "has 3 values; 4 expected", 3},
        {"reference cycle", "xof 0303txt 0032\nFrame A {\n Frame B {\n { A }\n }\n}", "makes a cycle", 4},
        {"expanding references", DoublingReferences(), "far beyond the size", 0},
        {"deep nesting", DeepNesting(), "nested too deeply", 0},
        {"unknown member type",
         "xof 0303txt 0032\ntemplate T { <12345678-0000-0000-0000-000000000000> Foo x; }\nT { 1; }",
         "unknown member type Foo", 3},
        {"unknown array size", "xof 0303txt 0032\ntemplate T { array DWORD v[n]; }\nT { 1; }",
         "unknown member n", 3},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto file = ParseXFile(c.content, "models/bad.x", error);
        EXPECT_FALSE(file) << c.what;
        EXPECT_EQ(error.rfind("models/bad.x, line ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        if (c.line) {
            EXPECT_NE(error.find(", line " + std::to_string(c.line) + ":"), std::string::npos)
                << c.what << ": " << error;
        }
    }
}

TEST(XFileFaults, FilesThatCannotBeRead) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.x", "cannot open the file"},
        {"truncated.x", "unterminated '{'"},
        {"binary.x", "binary and compressed .x files are not supported"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadXFile(Fixture(c.file), error)) << c.file;
        EXPECT_NE(error.find(Fixture(c.file)), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
