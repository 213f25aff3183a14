// Frames per second of skinned-mesh drawing, headless at 1024 x 768: ten
// two-bone tubes (about 1,900 triangles each) bending every frame, drawn with
// each of the four skinning methods.
//
//     skinmesh_bench [--dir folder] [frames]      (default 200 per method, after 10 warm-up frames)
//
// Runs in the install folder (--dir, else the current folder) for its
// skinning effect and shaders; the tube model is written into a scratch
// folder of its own under TMPDIR, removed at the end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Zandrift/scene/mesh9.h"
#include "Zandrift/scene/meshskin.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "platform/core/paths.h"
#include "platform/core/stopsignals.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/math.h"
#include "tools/commandline.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kMeshes = 10;
constexpr int kSides = 24, kRings = 40;
constexpr float kPi = 3.14159265f;
constexpr char kModel[] = "tube.x";

// A tube along x from 0 to 2, radius 0.2: bone Upper holds x < 1, Lower
// (pivoting at x = 1) the rest, blended across the middle fifth.
std::string TubeModel() {
    std::string positions, faces, upper, lower, upperWeights, lowerWeights;
    int upperCount = 0, lowerCount = 0;
    char buffer[128];
    for (int r = 0; r <= kRings; ++r) {
        const float x = 2.0f * static_cast<float>(r) / kRings;
        const float w = std::clamp((x - 0.8f) / 0.4f, 0.0f, 1.0f);  // Lower's share
        for (int s = 0; s < kSides; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / kSides;
            std::snprintf(buffer, sizeof buffer, "%s%g;%g;%g;", positions.empty() ? "" : ",\n", x,
                          0.2f * std::cos(a), 0.2f * std::sin(a));
            positions += buffer;
            const int v = r * kSides + s;
            auto add = [&](std::string& list, std::string& weights, int& count, float weight) {
                if (weight <= 0) return;
                list += (count ? "," : "") + std::to_string(v);
                std::snprintf(buffer, sizeof buffer, "%s%g", count ? "," : "", weight);
                weights += buffer;
                ++count;
            };
            add(upper, upperWeights, upperCount, 1 - w);
            add(lower, lowerWeights, lowerCount, w);
        }
    }
    int faceCount = 0;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSides; ++s) {
            const int a = r * kSides + s, b = r * kSides + (s + 1) % kSides;
            std::snprintf(buffer, sizeof buffer, "%s3;%d,%d,%d;,\n3;%d,%d,%d;", faceCount ? ",\n" : "", a, b,
                          b + kSides, a, b + kSides, a + kSides);
            faces += buffer;
            faceCount += 2;
        }
    std::string materials;
    for (int f = 0; f < faceCount; ++f)
        materials += f ? ",0" : "0";
    const int vertices = (kRings + 1) * kSides;
    return "xof 0303txt 0032\nFrame Root {\n Frame Upper {\n  Frame Lower {\n"
           "   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n  }\n }\n"
           " Mesh Tube {\n" +
           std::to_string(vertices) + ";\n" + positions + ";\n" + std::to_string(faceCount) + ";\n" + faces +
           ";\n MeshMaterialList { 1; " + std::to_string(faceCount) + "; " + materials +
           ";;\n  Material { 0.8;0.7;0.3;1;; 0; 0;0;0;; 0;0;0;; }\n }\n" + " SkinWeights { \"Upper\"; " +
           std::to_string(upperCount) + "; " + upper + "; " + upperWeights +
           "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n" + " SkinWeights { \"Lower\"; " +
           std::to_string(lowerCount) + "; " + lower + "; " + lowerWeights +
           "; 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; }\n }\n}\n";
}

class BenchHost : public CMeshHost {
public:
    gfx::TexturePtr FindCachedTexture(const std::string&) override { return nullptr; }
    gfx::TexturePtr LoadTexture(const std::string&, std::string*) override { return nullptr; }
    void CacheTexture(const std::string&, const gfx::TexturePtr&) override {}
    void ReleaseCachedTexture(const gfx::TexturePtr&) override {}
    void DeletePhysicObject(CPhysicObject*) override {}
    void UpdateRenderLists() override {}
};

void SetUpScene(gfx::Device& device) {
    device.SetTransform(gfx::TransformType::View, math::MatrixLookAtRH({2, -9, 6}, {2, 1, 0}, {0, 0, 1}));
    device.SetTransform(gfx::TransformType::Projection,
                        math::MatrixPerspectiveFovRH(0.8f, static_cast<float>(kWidth) / kHeight, 0.5f, 100));
    gfx::Light light;
    light.direction = math::Vec3Normalize({0.3f, 0.5f, -1});
    light.diffuse = {1, 1, 1, 1};
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.SetRenderState(gfx::RenderState::Lighting, 1u);
    device.SetRenderState(gfx::RenderState::NormalizeNormals, 1u);
    device.SetRenderState(gfx::RenderState::Ambient, gfx::ColorArgb(255, 60, 60, 60));
}

void Frame(gfx::Device& device, std::vector<std::unique_ptr<CMesh>>& meshes, int frame) {
    device.Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF203040, 1, 0);
    device.BeginScene();
    const float bend = 1.2f * std::sin(0.05f * static_cast<float>(frame));
    for (auto& mesh : meshes) {
        mesh->FindFrame("Lower")->transformation =
            math::MatrixRotationZ(bend) * math::MatrixTranslation(1, 0, 0);
        mesh->UpdateFrameMatrices(0);
        mesh->Render();
    }
    device.EndScene();
    device.Present();
}

// Pixels of the back buffer that are not the clear colour: the meshes were drawn.
long DrawnPixels(gfx::Device& device) {
    gfx::SurfacePtr back;
    gfx::Image image;
    if (gfx::Failed(device.GetBackBuffer(&back)) || gfx::Failed(device.GetRenderTargetData(back, &image)))
        return -1;
    long drawn = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.Row(y) + 4 * x;
            drawn += p[0] != 0x40 || p[1] != 0x30 || p[2] != 0x20;
        }
    return drawn;
}

}  // namespace

constexpr char kUsage[] = "usage: skinmesh_bench [--dir folder] [frames]";

int Fail(const std::string& reason) {
    std::fprintf(stderr, "skinmesh_bench: %s\n", reason.c_str());
    return bench::kFailed;
}

int main(int argc, char** argv) {
    int frames = 200;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv, {{"frames", tools::WholeNumber(frames, 1, 1000000)}}, 0,
                                      bench::CCommandLine::Enter::Yes))
        return *status;
    if (!platform::IsDirectory("skinning")) return Fail("no skinning folder in " + platform::CurrentFolder());
    std::string error;
    bench::CScratchFolder scratch;
    if (!scratch.Create("skinmesh_bench", &error)) return Fail(error);
    const std::string model = (scratch.Path() / kModel).string();
    if (!platform::WriteFileAtomic(model, TubeModel())) return Fail("cannot write " + model);
    std::unique_ptr<gfx::Device> device = gfx::CreateHeadlessDevice(kWidth, kHeight, &error);
    if (!device) return Fail("no headless device: " + error);
    SetUpScene(*device);
    BenchHost host;
    std::vector<std::unique_ptr<CMesh>> meshes;
    for (int i = 0; i < kMeshes; ++i) {
        auto mesh = std::make_unique<CMesh>();
        mesh->SetFileName(&host, model);
        if (gfx::Failed(mesh->Load(device.get(), &device->GetCaps()))) return Fail("cannot load " + model);
        mesh->RestoreDeviceObjects();
        mesh->SetTransform(
            math::MatrixTranslation(static_cast<float>(i % 5) * 1.2f - 1, static_cast<float>(i / 5) * 3, 0));
        meshes.push_back(std::move(mesh));
    }
    std::printf("%d skinned meshes, %d x %d, headless\n", kMeshes, kWidth, kHeight);
    for (int method : {0, 1, 2, 3}) {
        for (auto& mesh : meshes)
            mesh->SetSkinningMethod(method);
        for (int f = 0; f < 10; ++f)
            Frame(*device, meshes, f);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            if (platform::StopRequested()) return Fail("stopped");
            Frame(*device, meshes, f);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("method %d: %.1f frames per second (%ld pixels drawn)\n", method, frames / seconds,
                    DrawnPixels(*device));
    }
    meshes.clear();
    return bench::kSucceeded;
}
