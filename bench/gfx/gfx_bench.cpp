// Frames per second of the graphics device on a reference scene at 1024 x 768,
// rendered headless: a lit, fogged ground of 2,000 triangles, 20 lit textured
// meshes and 200 lines of text, drawn with the game's default states.
//
//     gfx_bench [frames [last-frame.png]]   (default 300, after 10 warm-up frames)
//
// The image's folder is tried before the first frame: a last frame that could
// not be saved ends the program with status 1 before any work.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/outcome.h"
#include "bench/scratch.h"
#include "platform/gfx/devicefont.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/sprite.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "tools/commandline.h"

namespace {

using namespace gfx;

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kPi = 3.14159265f;

struct LitVertex {
    float x, y, z, nx, ny, nz;
};
constexpr std::uint32_t kLitFvf = FVF::XYZ | FVF::Normal;

struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr std::uint32_t kMeshFvf = FVF::XYZ | FVF::Normal | FVF::Tex1;

// Geometry in managed buffers, drawn as one indexed triangle list.
struct Mesh {
    VertexBufferPtr vertices;
    IndexBufferPtr indices;
    std::uint32_t fvf = 0;
    int stride = 0, vertexCount = 0, triangleCount = 0;
};

template <class V>
bool Upload(Device& device, const std::vector<V>& vertices, const std::vector<std::uint16_t>& indices,
            std::uint32_t fvf, Mesh* mesh) {
    const int vbBytes = static_cast<int>(vertices.size() * sizeof(V));
    const int ibBytes = static_cast<int>(indices.size() * 2);
    void* data = nullptr;
    if (Failed(device.CreateVertexBuffer(vbBytes, Usage::WriteOnly, fvf, Pool::Managed, &mesh->vertices)) ||
        Failed(device.CreateIndexBuffer(ibBytes, Usage::WriteOnly, Format::Index16, Pool::Managed,
                                        &mesh->indices)))
        return false;
    if (Failed(mesh->vertices->Lock(0, 0, &data, 0))) return false;
    std::memcpy(data, vertices.data(), vbBytes);
    mesh->vertices->Unlock();
    if (Failed(mesh->indices->Lock(0, 0, &data, 0))) return false;
    std::memcpy(data, indices.data(), ibBytes);
    mesh->indices->Unlock();
    mesh->fvf = fvf;
    mesh->stride = sizeof(V);
    mesh->vertexCount = static_cast<int>(vertices.size());
    mesh->triangleCount = static_cast<int>(indices.size() / 3);
    return true;
}

void Draw(Device& device, const Mesh& mesh) {
    device.SetFVF(mesh.fvf);
    device.SetStreamSource(0, mesh.vertices, 0, mesh.stride);
    device.SetIndices(mesh.indices);
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, mesh.vertexCount, 0, mesh.triangleCount);
}

// Quads of a columns x rows grid, two triangles each, wound for clockwise
// culling seen from above.
std::vector<std::uint16_t> GridIndices(int columns, int rows) {
    std::vector<std::uint16_t> indices;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const auto v = static_cast<std::uint16_t>(j * (columns + 1) + i);
            const auto below = static_cast<std::uint16_t>(v + columns + 1);
            for (std::uint16_t index :
                 {v, static_cast<std::uint16_t>(v + 1), below, below, static_cast<std::uint16_t>(v + 1),
                  static_cast<std::uint16_t>(below + 1)})
                indices.push_back(index);
        }
    return indices;
}

// 2,000 lit triangles: a rolling 40 x 25 height field, 200 x 125 units.
bool MakeGround(Device& device, Mesh* mesh) {
    constexpr int kColumns = 40, kRows = 25;
    auto height = [](float x, float y) { return 3 * std::sin(x * 0.08f) * std::cos(y * 0.11f); };
    std::vector<LitVertex> vertices;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) {
            const float x = i * 5.0f - 100, y = j * 5.0f - 20;
            const math::Vec3 n = math::Vec3Normalize(
                {height(x - 1, y) - height(x + 1, y), height(x, y - 1) - height(x, y + 1), 2});
            vertices.push_back({x, y, height(x, y), n.x, n.y, n.z});
        }
    return Upload(device, vertices, GridIndices(kColumns, kRows), kLitFvf, mesh);
}

// A textured sphere of 16 x 10 quads (320 triangles).
bool MakeSphere(Device& device, Mesh* mesh) {
    constexpr int kSlices = 16, kStacks = 10;
    std::vector<MeshVertex> vertices;
    for (int j = 0; j <= kStacks; ++j)
        for (int i = 0; i <= kSlices; ++i) {
            const float u = static_cast<float>(i) / kSlices, v = static_cast<float>(j) / kStacks;
            const float theta = u * 2 * kPi, phi = v * kPi;
            const math::Vec3 n{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                               std::cos(phi)};
            vertices.push_back({n.x * 2, n.y * 2, n.z * 2, n.x, n.y, n.z, u, v});
        }
    return Upload(device, vertices, GridIndices(kSlices, kStacks), kMeshFvf, mesh);
}

// A 256 x 256 checker with soft alpha, standing in for mesh textures and the
// glyph atlas.
TexturePtr MakeTexture(Device& device) {
    TexturePtr texture;
    if (Failed(device.CreateTexture(256, 256, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture)))
        return nullptr;
    LockedRect locked;
    if (Failed(texture->LockRect(0, &locked, nullptr, 0))) return nullptr;
    for (int y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<Color*>(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 256; ++x)
            row[x] = ((x / 16 + y / 16) & 1) ? ColorArgb(255, 220, 180, 90) : ColorArgb(160, 60, 90, 200);
    }
    texture->UnlockRect(0);
    texture->GenerateMipSubLevels();
    return texture;
}

// The game's default states: depth on, clockwise culling, lighting with one
// directional light, linear filtering, texture x diffuse, source-alpha
// blending, alpha test >= 16, linear vertex fog.
void SetDefaultStates(Device& device) {
    device.SetRenderState(RenderState::Ambient, 0x00404040u);
    device.SetRenderState(RenderState::NormalizeNormals, 1u);
    device.SetRenderState(RenderState::CullMode, Cull::CW);
    device.SetRenderState(RenderState::Lighting, 1u);
    device.SetRenderState(RenderState::ColorVertex, 0u);
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter})
        device.SetSamplerState(0, s, TextureFilter::Linear);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TA::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TA::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, TA::Diffuse);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device.SetRenderState(RenderState::AlphaRef, 16u);
    device.SetRenderState(RenderState::AlphaTestEnable, 1u);
    device.SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    device.SetRenderState(RenderState::FogEnable, 1u);
    device.SetRenderState(RenderState::FogColor, 0xFF8090A0u);
    device.SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device.SetRenderStateF(RenderState::FogStart, 50);
    device.SetRenderStateF(RenderState::FogEnd, 250);

    Light sun;
    sun.type = LightType::Directional;
    sun.diffuse = {1, 1, 0.9f, 1};
    sun.direction = math::Vec3Normalize({1, 1, -1});
    device.SetLight(0, sun);
    device.LightEnable(0, true);
    Material material;
    material.diffuse = material.ambient = {1, 1, 1, 1};
    device.SetMaterial(material);
}

// ---- Text ---------------------------------------------------------------------
// 200 lines of 40 characters through the device font, batched in one sprite
// pass as the game's overlay text is; the texts change every frame so the
// layout runs each time.
void DrawTextLines(DeviceFont& font, Sprite& sprite, int frame) {
    constexpr int kLines = 200, kColumns = 4, kLineHeight = 15, kColumnWidth = 256;
    char text[64];
    sprite.Begin(SpriteFlag::AlphaBlend);
    for (int line = 0; line < kLines; ++line) {
        std::snprintf(text, sizeof text, "Line %03d frame %06d: speed %7.2f km/h", line, frame,
                      (line * 7 + frame) * 0.37);
        Rect rect{(line / (kLines / kColumns)) * kColumnWidth, (line % (kLines / kColumns)) * kLineHeight, 0,
                  0};
        rect.right = rect.left + kColumnWidth;
        rect.bottom = rect.top + kLineHeight;
        font.DrawText(&sprite, text, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP, 0xFFFFFFFF);
    }
    sprite.End();
}

struct Scene {
    Mesh ground, sphere;
    TexturePtr texture;
    std::unique_ptr<DeviceFont> font;
    std::unique_ptr<Sprite> sprite;
};

void RenderFrame(Device& device, const Scene& scene, int frame) {
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF8090A0, 1, 0);
    device.BeginScene();
    const float angle = frame * 0.01f;
    device.SetTransform(TransformType::View,
                        math::MatrixLookAtRH({std::sin(angle) * 10, -40, 25}, {0, 40, 0}, {0, 0, 1}));
    device.SetTransform(TransformType::Projection,
                        math::MatrixPerspectiveFovRH(0.9f, static_cast<float>(kWidth) / kHeight, 1, 400));

    device.SetTexture(0, nullptr);
    device.SetTransform(TransformType::World, math::MatrixIdentity());
    Draw(device, scene.ground);

    device.SetTexture(0, scene.texture);
    for (int i = 0; i < 20; ++i) {
        const float x = (i % 5) * 12.0f - 24, y = (i / 5) * 15.0f + 5;
        device.SetTransform(TransformType::World,
                            math::MatrixRotationZ(angle + i) * math::MatrixTranslation(x, y, 4));
        Draw(device, scene.sphere);
    }

    DrawTextLines(*scene.font, *scene.sprite, frame);
    device.EndScene();
    device.Present();
}

}  // namespace

constexpr char kUsage[] = "usage: gfx_bench [frames [last-frame.png]]";

int main(int argc, char** argv) {
    int frames = 300;
    std::string lastFrame;  // none: no image saved
    tools::COptionParser line(kUsage);
    if (const auto status = line.Parse(argc, argv,
                                       {{"frames", tools::WholeNumber(frames, 1, 1000000)},
                                        {"last-frame.png", tools::Text(lastFrame, "an image file")}},
                                       0))
        return *status;
    std::string error;
    if (!lastFrame.empty() && !bench::CanSaveFile(lastFrame, &error)) {
        std::fprintf(stderr, "gfx_bench: %s\n", error.c_str());
        return bench::kFailed;
    }
    auto device = CreateHeadlessDevice(kWidth, kHeight, &error);
    if (!device) {
        std::fprintf(stderr, "gfx_bench: no headless device: %s\n", error.c_str());
        return bench::kFailed;
    }
    Scene scene;
    scene.texture = MakeTexture(*device);
    if (!scene.texture || !MakeGround(*device, &scene.ground) || !MakeSphere(*device, &scene.sphere)) {
        std::fprintf(stderr, "gfx_bench: could not create the scene's resources\n");
        return bench::kFailed;
    }
    scene.font = std::make_unique<DeviceFont>(*device);
    scene.sprite = std::make_unique<Sprite>(*device);
    if (Failed(scene.font->Create(FontDesc{"Arial", 15, 700, false}, &error))) {
        std::fprintf(stderr, "gfx_bench: no font: %s\n", error.c_str());
        return bench::kFailed;
    }
    SetDefaultStates(*device);

    // Reading the back buffer waits for the renderer, so the time covers
    // every frame's pixels.
    SurfacePtr back;
    device->GetBackBuffer(&back);
    Image image;
    for (int frame = 0; frame < 10; ++frame)
        RenderFrame(*device, scene, frame);
    device->GetRenderTargetData(back, &image);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        RenderFrame(*device, scene, frame);
    device->GetRenderTargetData(back, &image);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf(
        "gfx_bench: %dx%d headless, 2000 lit triangles + 20 textured meshes (%d triangles each) + 200 text "
        "lines\n",
        kWidth, kHeight, scene.sphere.triangleCount);
    std::printf("%d frames in %.3f s: %.1f frames per second\n", frames, seconds, frames / seconds);
    if (!lastFrame.empty() && !SaveImageToFile(lastFrame, image, ImageFileType::Png, &error)) {
        std::fprintf(stderr, "gfx_bench: %s not written: %s\n", lastFrame.c_str(), error.c_str());
        return bench::kFailed;
    }
    return bench::kSucceeded;
}
