// CTerrain lighting: the lighting job and its bake into the colour texture,
// the object shadows rendered from above, projected shadows and the map.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/scene/shadow.h"
#include "Zandrift/track/mapview.h"
#include "Zandrift/track/terrain.h"
#include "Zandrift/track/trackcolor.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

const gfx::ColorValue kDefaultShadowColor{0.5f, 0.5f, 0.5f, 1};

// A projected-shadow ray is cast only for light falling at least this
// steeply: flatter light would need a ray running (nearly) forever over the
// repeating grid.
constexpr float kMinShadowRayFall = 0.01f;

void StoreColor(float* out, const gfx::ColorValue& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// ---- Lighting job ----------------------------------------------------------------------------

void CTerrain::GenerateShadowData(int mode) {
    if (!m_bCreated) return;
    m_nNextColumn = 0;
    m_nShadowMode = mode;
    // A job already queued starts over with the new mode: the light is
    // baked into the colour texture once, not once per request.
    if (IsShadowJobQueued()) return;
    AddProgressBar(ShadowDataProgress, this, m_nNumNodesPerSide / 1000, 1, this);
}

bool CTerrain::IsShadowJobQueued() const {
    return std::any_of(g_ProgressBars.begin(), g_ProgressBars.end(), [this](const SProgressBar& job) {
        return job.callback == ShadowDataProgress && job.data == this;
    });
}

int CTerrain::ShadowDataProgress(void* data, char* text, float* progress, int steps) {
    return static_cast<CTerrain*>(data)->ShadowDataStep(text, progress, steps);
}

int CTerrain::ShadowDataStep(char* text, float* progress, int steps) {
    const int n = m_nNumNodesPerSide;
    if (!m_bCreated) return 1;
    const char* name = m_pApp ? m_pApp->m_DirtBike.m_ShortName.c_str() : "";
    if (text)
        std::snprintf(text, kProgressTextBytes,
                      m_nKind == 0 ? "Generating Shadow Data...\n%s Track\n"
                                   : "Generating Shadow Data...\n%s Perimeter\n",
                      name);
    if (progress) *progress = static_cast<float>(m_nNextColumn) / n;

    const gfx::ColorValue& shadow = m_pApp ? m_pApp->m_ShadowColor : kDefaultShadowColor;
    const int end = std::min(m_nNextColumn + std::max(steps, 1), n);
    for (int x = m_nNextColumn; x < end; ++x)
        for (int y = 0; y < n; ++y) {
            math::Vec3 normal;
            GetNormal(&normal, x, y);
            const float dot = math::Vec3Dot(normal, m_LightDirection);
            int lit = m_nShadowMode == 2 ? ComputeShadowAt(x, y, m_LightDirection) : 1;
            float* color = Light(x, y).m_Color;
            if (!lit) {
                StoreColor(color, shadow);
            } else if (dot > 0) {
                StoreColor(color, {m_Ambient.r + m_Diffuse.r * dot, m_Ambient.g + m_Diffuse.g * dot,
                                   m_Ambient.b + m_Diffuse.b * dot, m_Ambient.a + m_Diffuse.a * dot});
            } else {
                StoreColor(color, m_Ambient);  // facing away from the light
                lit = 0;
            }
            Cell(x, y).m_bLit = static_cast<std::uint8_t>(lit);
        }
    m_nNextColumn = end;
    if (m_nNextColumn < n) return 0;

    if (m_nShadowMode == 2 && m_nKind == 0) GenerateObjectShadows();
    BakeLight();
    if (text) text[0] = '\0';
    if (progress) *progress = 0;
    return 1;
}

// Multiplies the light records into every mip level of the colour texture.
// Texture rows run top down, grid rows bottom up. The alpha is scaled by 4:
// the colour image keeps a quarter of the blend weight in its alpha.
void CTerrain::BakeLight() {
    if (!m_pColorTexture) return;
    gfx::SurfaceDesc top;
    if (gfx::Failed(m_pColorTexture->GetLevelDesc(0, &top))) return;
    for (int level = 0; level < m_pColorTexture->LevelCount(); ++level) {
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        if (gfx::Failed(m_pColorTexture->GetLevelDesc(level, &desc)) ||
            desc.format != gfx::Format::A8R8G8B8 ||
            gfx::Failed(m_pColorTexture->LockRect(level, &locked, nullptr, 0)))
            continue;
        for (int ty = 0; ty < desc.height; ++ty) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                                         static_cast<std::ptrdiff_t>(ty) * locked.pitch);
            for (int tx = 0; tx < desc.width; ++tx) {
                const float* light = Light(tx << level, top.height - 1 - (ty << level)).m_Color;
                const math::Vec4 texel = UnpackARGB(row[tx]);
                row[tx] =
                    PackARGB(texel.x * light[0], texel.y * light[1], texel.z * light[2], texel.w * 4.0f);
            }
        }
        m_pColorTexture->UnlockRect(level);
    }
}

// ---- Object shadows --------------------------------------------------------------------------

void CTerrain::GenerateObjectShadows() {
    gfx::Device* d = m_pDevice;
    if (!m_pApp || !d || !m_pFrustum) return;
    const int n = m_nNumNodesPerSide;
    gfx::TexturePtr target;
    // Without a target of the grid's size (larger than the device offers,
    // say) the objects cast no shadow on the ground; the light still bakes.
    if (gfx::Failed(d->CreateTexture(n, n, 1, gfx::Usage::RenderTarget, gfx::Format::A8R8G8B8,
                                     gfx::Pool::Default, &target)) ||
        !target)
        return;
    gfx::SurfacePtr savedTarget, savedDepth;
    if (gfx::Failed(d->GetRenderTarget(0, &savedTarget)) || !savedTarget) return;
    if (gfx::Failed(d->GetDepthStencilSurface(&savedDepth))) savedDepth = nullptr;
    const math::Matrix savedView = m_pFrustum->m_View, savedProjection = m_pFrustum->m_Projection;

    const float s = m_fSide;
    const math::Matrix projection =
        math::MatrixOrthoOffCenterRH(-s / 2, s / 2, -s / 2, s / 2, 5 * s / 1000, 5 * s);
    const math::Matrix view = math::MatrixLookAtRH({s / 2, s / 2, 4 * s}, {s / 2, s / 2, 0}, {0, 1, 0});
    auto setCamera = [&](const math::Matrix& v, const math::Matrix& p) {
        m_pApp->SetTransform(gfx::TransformType::Projection, p);
        m_pApp->SetTransform(gfx::TransformType::View, v);
        m_pApp->SetTransform(gfx::TransformType::World, math::Matrix());
        m_pFrustum->SetProjection(p);
        m_pFrustum->SetView(v);
        m_pFrustum->Update();
        m_pApp->m_Draw.UpdateBackBufferDesc();
    };
    setCamera(view, projection);
    d->SetRenderTarget(0, target->GetSurfaceLevel(0));
    d->SetDepthStencilSurface(nullptr);
    d->Clear(gfx::ClearFlags::Target, 0x00FFFFFF, 1.0f, 0);

    for (int k = 0; k < n * n; ++k)
        m_pLights[k].m_nObjectShadowHeight = m_pCells[k].m_nShadowHeight;

    // The scene once from above; the projected shadows of its pass 0 raise
    // the object shadow heights of the ground they cover.
    m_pApp->UpdateRenderLists();
    // Bracketed like a frame: the shadow pass ends and begins the drawing
    // layer's scene around each shadow texture it renders.
    if (gfx::Succeeded(d->BeginScene())) {
        m_pApp->m_Draw.BeginScene();
        m_pApp->SetDefaultRenderStates();
        m_pApp->RenderScene(0);
        m_pApp->SetDefaultRenderStates();
        for (int i = 0; i < m_pApp->m_SceneList.GetSize(); ++i)
            m_pApp->m_SceneList[i]->Render();
        m_pApp->m_Draw.EndScene();
        d->EndScene();
    }

    d->SetRenderTarget(0, savedTarget);
    d->SetDepthStencilSurface(savedDepth);
    setCamera(savedView, savedProjection);
    gfx::Image image;
    if (gfx::Failed(d->GetRenderTargetData(target->GetSurfaceLevel(0), &image))) return;

    if (image.format != gfx::Format::A8R8G8B8) return;
    const gfx::ColorValue& shadow = m_pApp->m_ShadowColor;
    for (int r = 0; r < std::min(image.height, n); ++r)
        for (int x = 0; x < std::min(image.width, n); ++x) {
            std::uint32_t texel;
            std::memcpy(&texel, image.Row(r) + 4 * x, 4);
            if ((texel & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
            const int y = image.height - 1 - r;
            STerrainLight& light = Light(x, y);
            STerrainCell& cell = Cell(x, y);
            StoreColor(light.m_Color, shadow);
            cell.m_bLit = 0;
            cell.m_nShadowHeight = std::max(cell.m_nShadowHeight, light.m_nObjectShadowHeight);
        }
}

// ---- Projected shadows ------------------------------------------------------------------------

bool CTerrain::CastShadowRay(const math::Vec3& start, const math::Vec3& direction, float length,
                             math::Vec3* hit) {
    dGeomID ground = m_pApp ? m_pApp->m_DirtBike.m_TerrainGeom : nullptr;
    if (!ground || !m_Ray) return false;
    dGeomRaySetLength(m_Ray, length);
    dGeomRaySet(m_Ray, start.x, start.y, start.z, direction.x, direction.y, direction.z);
    dContactGeom contact{};
    if (dCollide(m_Ray, ground, 1, &contact, sizeof(contact)) < 1) return false;
    *hit = {static_cast<float>(contact.pos[0]), static_cast<float>(contact.pos[1]),
            static_cast<float>(contact.pos[2])};
    return true;
}

void CTerrain::RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                                     float x, float y, float z, float radius,
                                     const math::Vec3& lightDirection, int lod, int twoSided) {
    if (!m_bCreated || !m_bDeviceObjectsReady || !m_pDevice) return;
    const float r = radius;
    const math::Vec3 l = math::Vec3Normalize(lightDirection);
    // Light along or above the horizon never reaches the ground below the
    // object, and the ray would run (nearly) forever over the repeating
    // grid: no shadow. The ray is also never longer than a few sides.
    if (!(l.z < -kMinShadowRayFall) || !std::isfinite(x + y + z + r)) return;
    const float length = std::min((m_fMinHeight - z - r) / l.z + 500, 4 * m_fSide);
    if (!(length > 0)) return;

    math::Vec3 lo{1e10f, 1e10f, 1e10f}, hi{-1e10f, -1e10f, -1e10f};
    auto extend = [&](const math::Vec3& p) {
        lo = math::Vec3Minimize(lo, p - math::Vec3{r, r, r});
        hi = math::Vec3Maximize(hi, p + math::Vec3{r, r, r});
    };
    math::Vec3 hit;
    if (!CastShadowRay({x, y, z + r}, l, length, &hit)) return;
    extend(hit);
    extend(CastShadowRay({x, y, z - r}, l, length, &hit) ? hit : math::Vec3{x, y, z});

    const float s = m_fNodeLength;
    float level = 2;
    if (lod) {
        bool owned = false;
        const math::Vec3 centre = (lo + hi) * 0.5f;
        const int cx = static_cast<int>(std::floor(centre.x / m_fPatchLength));
        const int cy = static_cast<int>(std::floor(centre.y / m_fPatchLength));
        level = GetPatchLOD(GetPatch(cx, cy), cx, cy, false, &owned);
        if (!owned || level < 0) {
            const int ox = static_cast<int>(std::floor(x / m_fPatchLength));
            const int oy = static_cast<int>(std::floor(y / m_fPatchLength));
            level = GetPatchLOD(GetPatch(ox, oy), ox, oy, false, &owned);
            if (!owned || level < 0) return;
        }
    }
    const int whole = static_cast<int>(std::floor(level));
    const int step = 1 << whole;
    const float frac = level - whole, morphA = frac / 2, morphB = 1 - frac;
    // The mesh starts on the drawn grid, so its vertices lie on the ground
    // the terrain drew at this step.
    const int x0 = static_cast<int>(std::floor(lo.x / s)) & ~(step - 1);
    const int y0 = static_cast<int>(std::floor(lo.y / s)) & ~(step - 1);
    const int x1 = static_cast<int>(std::floor(hi.x / s)), y1 = static_cast<int>(std::floor(hi.y / s));

    if (!lod) {
        const int height = static_cast<int>(std::floor((z + r / 2) / 10));
        for (int j = y0; j < y1 + step; j += step)
            for (int i = x0; i < x1 + step; i += step) {
                std::int16_t& h = Light(i, j).m_nObjectShadowHeight;
                h = static_cast<std::int16_t>(std::clamp(std::max<int>(h, height), -32768, 32767));
            }
    }

    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (gfx::Failed(m_pShadowVertexBuffer->Lock(0, 0, &vertexData, gfx::Lock::Discard))) return;
    if (gfx::Failed(m_pIndexBuffer->Lock(0, 0, &indexData, gfx::Lock::Discard))) {
        m_pShadowVertexBuffer->Unlock();
        return;
    }
    auto* vertices = static_cast<STerrainShadowVertex*>(vertexData);
    auto* indices = static_cast<std::uint16_t*>(indexData);
    const gfx::Color lit = ProjectedShadowVertexColor(m_pApp ? m_pApp->m_ShadowColor : kDefaultShadowColor);
    const gfx::Color unlit =
        ProjectedShadowVertexColor(m_pApp ? m_pApp->m_ProjectedShadowColor : kDefaultShadowColor);

    const int columns = (x1 + step - 1 - x0) / step + 1;
    int count = 0, rows = 0;
    for (int j = y0; j < y1 + step; j += step, ++rows) {
        if (count + columns >= m_nMaxVertices) break;
        for (int i = x0; i < x1 + step; i += step) {
            const STerrainVertex v = MakeVertex(i, j, step, morphA, morphB);
            const math::Vec3 p = math::Vec3TransformCoord({v.x, v.y, v.z}, shadowMatrix);
            vertices[count++] = {v.x,           v.y,          v.z, Cell(i, j).m_bLit ? lit : unlit,
                                 (p.x + 1) / 2, (1 - p.y) / 2};
        }
    }
    int triangles = 0;
    for (int row = 0; row + 1 < rows; ++row) {
        if (triangles + 2 * (columns - 1) > m_nMaxTriangles) break;
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = row * columns + c, b = a + columns;
            for (int index : {a, b, a + 1, a + 1, b, b + 1})
                *indices++ = static_cast<std::uint16_t>(index);
            triangles += 2;
        }
    }
    m_pShadowVertexBuffer->Unlock();
    m_pIndexBuffer->Unlock();
    if (triangles == 0) return;

    ++m_nNumDrawCalls;
    m_nNumTriangles += triangles;
    gfx::Device* d = m_pDevice;
    SetProjectedShadowStates(*d, texture, twoSided != 0);
    d->SetStreamSource(0, m_pShadowVertexBuffer, 0, sizeof(STerrainShadowVertex));
    d->SetShaderProgram(nullptr);
    d->SetFVF(kShadowVertexFvf);
    d->SetIndices(m_pIndexBuffer);
    d->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, count, 0, triangles);
    ResetProjectedShadowStates(*d);
}

// ---- Map ------------------------------------------------------------------------------------

void CTerrain::RenderMap() {
    if (!m_bCreated || m_nKind != 0 || !m_pApp) return;
    const SMapDisplay& map = m_pApp->m_MapDisplay[m_pApp->m_bMapMode ? 1 : 0];
    if (!map.enabled) return;
    const CDirtBike& track = m_pApp->m_DirtBike;
    CImmediateDraw& draw = m_pApp->m_Draw;
    const std::optional<SMapView> view =
        PlaceMap(map, CourseBox(track), m_fSide, draw.GetBackBufferWidth(), draw.GetBackBufferHeight());
    if (!view) return;
    // Only the shown square of the colour texture, which covers the terrain
    // from 0 to its side (its top row at the largest y).
    const float s = m_fSide;
    const STextureWindow window{view->worldX / s, 1 - (view->worldY + view->worldSide) / s,
                                (view->worldX + view->worldSide) / s, 1 - view->worldY / s};
    const gfx::Color color = track.m_nTrackKind == 2 ? map.colorKind2 : map.color;
    draw.DrawRectangle(view->left, view->top, view->side, view->side, 0.1f, color, m_pColorTexture, true,
                       map.lastDrawFlag != 0, window);
}
