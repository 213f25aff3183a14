#include "Zandrift/scene/immediatedraw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Zandrift/scene/matting.h"
#include "Zandrift/scene/stereogram.h"
#include "Zandrift/scene/textcut.h"
#include "platform/core/text.h"
#include "platform/gfx/texthelper.h"
#include "platform/math/math.h"

namespace {

constexpr std::size_t kWord = sizeof(std::uint32_t);
constexpr float kScreenRhw = 0.1f;
constexpr gfx::Color kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

std::size_t PaddedTextBytes(std::size_t length) {
    return (length + 1 + kWord - 1) / kWord * kWord;
}

SLineVertex LineVertex(const math::Vec3& p, gfx::Color color) {
    return {p.x, p.y, p.z, color};
}

}  // namespace

void SetScreenVertex(SScreenVertex& vertex, float x, float y, float z, gfx::Color color, float u, float v) {
    vertex = {x, y, z, kScreenRhw, color, u, v};
}

// Reads the words and texts of the recorded commands back in order.
class CImmediateDraw::CommandReader {
public:
    CommandReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return at_ >= size_; }
    bool Ok() const { return ok_; }
    std::uint32_t Word() {
        if (at_ + kWord > size_) return Fail();
        std::uint32_t w;
        std::memcpy(&w, data_ + at_, kWord);
        at_ += kWord;
        return w;
    }
    float Float() { return std::bit_cast<float>(Word()); }
    math::Vec3 Vec3() {
        const float x = Float(), y = Float(), z = Float();
        return {x, y, z};
    }
    std::string_view Text(std::uint32_t length) {
        const std::size_t bytes = PaddedTextBytes(length);
        if (at_ + bytes > size_) {
            Fail();
            return {};
        }
        const std::string_view text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += bytes;
        return text;
    }

private:
    std::uint32_t Fail() {
        ok_ = false;
        at_ = size_;
        return 0;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

CImmediateDraw::CImmediateDraw() = default;
CImmediateDraw::~CImmediateDraw() = default;

void CImmediateDraw::Init(CImmediateDrawHost* host, int lineVertices, int commandBytes) {
    m_pHost = host;
    m_nMaxVertices = std::clamp(lineVertices, 0, kMaxLineVertices);
    m_nMaxIndices = 2 * m_nMaxVertices;
    m_LineVertices.assign(static_cast<std::size_t>(m_nMaxVertices), SLineVertex{});
    m_LineIndices.assign(static_cast<std::size_t>(m_nMaxIndices), 0);
    m_nLineVertices = m_nLineIndices = 0;
    m_Commands.assign(static_cast<std::size_t>(std::max(commandBytes, 0)), 0);
    m_nCommandCursor = 0;
    m_CommandTextures.clear();
    m_LineWorld = math::Matrix{};
    m_Screenshots = CScreenshotRequests{};
    m_bSIRDS = false;
    m_fTextX = m_fTextY = m_fTextStartX = m_fTextStartY = 0;
    m_TextColor = 0xFFFFFFFFu;
    m_OverlayText.clear();
    m_nOverlayCharacters = 0;
    m_bDirect = false;
    m_bInitialised = true;
}

void CImmediateDraw::ReleaseBuffers() {
    m_LineVertices = {};
    m_LineIndices = {};
    m_nMaxVertices = m_nMaxIndices = m_nLineVertices = m_nLineIndices = 0;
    m_Commands = {};
    m_nCommandCursor = 0;
    m_CommandTextures = {};
    m_bInitialised = false;
}

// ---- Device objects -----------------------------------------------------------

gfx::Result CImmediateDraw::CreateDeviceObjects(gfx::Device* device) {
    m_pDevice = device;
    if (!device) return gfx::kInvalidCall;
    m_pFont = std::make_unique<gfx::DeviceFont>(*device);
    gfx::FontDesc desc;
    desc.faceName = "Arial";
    desc.height = kFontHeight;
    desc.weight = 700;
    const gfx::Result result = m_pFont->Create(desc);
    UpdateBackBufferDesc();
    return result;
}

gfx::Result CImmediateDraw::RestoreDeviceObjects() {
    if (!m_pDevice) return gfx::kInvalidCall;
    constexpr std::uint32_t usage = gfx::Usage::Dynamic | gfx::Usage::WriteOnly;
    const int vertices = std::max(m_nMaxVertices, 1);
    gfx::Result result =
        m_pDevice->CreateVertexBuffer(vertices * static_cast<int>(sizeof(SLineVertex)), usage,
                                      SLineVertex::kFvf, gfx::Pool::Default, &m_pLineBuffer);
    if (gfx::Succeeded(result))
        result = m_pDevice->CreateVertexBuffer(vertices * static_cast<int>(sizeof(SScreenVertex)), usage,
                                               SScreenVertex::kFvf, gfx::Pool::Default, &m_pScreenBuffer);
    if (gfx::Succeeded(result))
        result = m_pDevice->CreateIndexBuffer(2 * vertices * static_cast<int>(sizeof(std::uint16_t)), usage,
                                              gfx::Format::Index16, gfx::Pool::Default, &m_pIndexBuffer);
    UpdateBackBufferDesc();
    if (m_pFont) m_pFont->OnResetDevice();
    m_pSprite = std::make_unique<gfx::Sprite>(*m_pDevice);
    return result;
}

void CImmediateDraw::InvalidateDeviceObjects() {
    m_pLineBuffer.reset();
    m_pScreenBuffer.reset();
    m_pIndexBuffer.reset();
    m_pSprite.reset();
    if (m_pFont) m_pFont->OnLostDevice();
}

void CImmediateDraw::DeleteDeviceObjects() {
    m_pFont.reset();
    m_pDevice = nullptr;
}

void CImmediateDraw::UpdateBackBufferDesc() {
    gfx::SurfacePtr backBuffer;
    if (m_pDevice && gfx::Succeeded(m_pDevice->GetBackBuffer(&backBuffer)) && backBuffer)
        m_BackBufferDesc = backBuffer->Desc();
}

// ---- Frame ----------------------------------------------------------------------

void CImmediateDraw::BeginScene() {
    m_bDirect = true;
}

gfx::Result CImmediateDraw::EndScene() {
    gfx::Result result = ReplayCommands();
    const gfx::Result flushed = Flush();
    if (gfx::Succeeded(result)) result = flushed;
    m_bDirect = false;
    return result;
}

void CImmediateDraw::ClearCommands() {
    m_nCommandCursor = 0;
    m_CommandTextures.clear();
}

gfx::Result CImmediateDraw::ReplayCommands() {
    CommandReader reader(m_Commands.data(), m_nCommandCursor);
    gfx::Result result = gfx::kOk;
    while (!reader.AtEnd()) {
        const gfx::Result r = ReplayOne(reader);
        if (gfx::Failed(r) && gfx::Succeeded(result)) result = r;
    }
    ClearCommands();
    return result;
}

gfx::Result CImmediateDraw::ReplayOne(CommandReader& in) {
    switch (in.Word()) {
        case kBox: {
            const math::Vec3 a = in.Vec3(), b = in.Vec3();
            const gfx::Color color = in.Word();
            return in.Ok() ? DrawBox(a, b, color) : gfx::kFail;
        }
        case kRectangle: {
            const float x = in.Float(), y = in.Float(), w = in.Float(), h = in.Float(), z = in.Float();
            const gfx::Color color = in.Word();
            const bool pixels = in.Word() != 0, textureAlpha = in.Word() != 0;
            const std::uint32_t slot = in.Word();
            const STextureWindow window{in.Float(), in.Float(), in.Float(), in.Float()};  // in order
            const gfx::TexturePtr texture =
                slot > 0 && slot <= m_CommandTextures.size() ? m_CommandTextures[slot - 1] : nullptr;
            return in.Ok() ? DrawRectangle(x, y, w, h, z, color, texture, pixels, textureAlpha, window)
                           : gfx::kFail;
        }
        case kAxes: {
            const math::Vec3 p = in.Vec3();
            const float size = in.Float();
            return in.Ok() ? DrawAxes(p, size) : gfx::kFail;
        }
        case kLine: {
            const math::Vec3 a = in.Vec3(), b = in.Vec3();
            const gfx::Color color = in.Word();
            return in.Ok() ? DrawLine(a, b, color) : gfx::kFail;
        }
        case kMarker: {
            const math::Vec3 p = in.Vec3();
            const float size = in.Float();
            const gfx::Color color = in.Word();
            return in.Ok() ? DrawVertex(p, size, color) : gfx::kFail;
        }
        case kText: {
            const std::uint32_t length = in.Word(), flags = in.Word();
            const std::string_view text = in.Text(length);
            return in.Ok() ? DrawText(text, flags) : gfx::kFail;
        }
        case kBlendMode: {
            const std::uint32_t enable = in.Word(), source = in.Word(), destination = in.Word();
            return in.Ok() ? SetBlendMode(enable, source, destination) : gfx::kFail;
        }
        case kText3D: {
            const std::uint32_t length = in.Word(), flags = in.Word();
            const math::Vec3 p = in.Vec3();
            const std::string_view text = in.Text(length);
            return in.Ok() ? DrawText3D(text, p, flags) : gfx::kFail;
        }
        default:
            return gfx::kFail;
    }
}

void CImmediateDraw::Record(CommandKind kind, std::initializer_list<std::uint32_t> words,
                            const std::string_view* text) {
    const std::size_t bytes = kWord * (1 + words.size()) + (text ? PaddedTextBytes(text->size()) : 0);
    if (bytes > m_Commands.size() - m_nCommandCursor) return;
    std::uint8_t* out = m_Commands.data() + m_nCommandCursor;
    const std::uint32_t head = kind;
    std::memcpy(out, &head, kWord);
    out += kWord;
    for (std::uint32_t w : words) {
        std::memcpy(out, &w, kWord);
        out += kWord;
    }
    if (text) {
        const std::size_t padded = PaddedTextBytes(text->size());
        std::memcpy(out, text->data(), text->size());
        std::memset(out + text->size(), 0, padded - text->size());
    }
    m_nCommandCursor += bytes;
}

gfx::Result CImmediateDraw::Flush() {
    if (m_nLineVertices == 0 || m_nLineIndices == 0) return gfx::kOk;
    const int vertices = m_nLineVertices, indices = m_nLineIndices;
    m_nLineVertices = m_nLineIndices = 0;
    if (!m_pDevice || !m_pLineBuffer || !m_pIndexBuffer) return gfx::kFail;
    void* data = nullptr;
    const int vertexBytes = vertices * static_cast<int>(sizeof(SLineVertex));
    if (gfx::Failed(m_pLineBuffer->Lock(0, vertexBytes, &data, gfx::Lock::Discard))) return gfx::kFail;
    std::memcpy(data, m_LineVertices.data(), static_cast<std::size_t>(vertexBytes));
    m_pLineBuffer->Unlock();
    const int indexBytes = indices * static_cast<int>(sizeof(std::uint16_t));
    if (gfx::Failed(m_pIndexBuffer->Lock(0, indexBytes, &data, gfx::Lock::Discard))) return gfx::kFail;
    std::memcpy(data, m_LineIndices.data(), static_cast<std::size_t>(indexBytes));
    m_pIndexBuffer->Unlock();

    gfx::Device& d = *m_pDevice;
    d.SetTransform(gfx::TransformType::World, m_LineWorld);
    d.SetRenderState(gfx::RenderState::Lighting, 0u);
    d.SetStreamSource(0, m_pLineBuffer, 0, sizeof(SLineVertex));
    d.SetShaderProgram(nullptr);
    d.SetFVF(SLineVertex::kFvf);
    d.SetIndices(m_pIndexBuffer);
    const gfx::Result result =
        d.DrawIndexedPrimitive(gfx::PrimitiveType::LineList, 0, 0, vertices, 0, indices / 2);
    d.SetRenderState(gfx::RenderState::Lighting, 1u);
    return result;
}

void CImmediateDraw::TakeScreenshot() {
    if (!m_pDevice) return;
    if (m_bSIRDS) MakeStereogram(*m_pDevice);
    if (!m_Screenshots.IsPending()) return;
    if (m_pHost) m_pHost->PauseFramework(true, true);
    m_Screenshots.Take(*m_pDevice);
    if (m_pHost) m_pHost->PauseFramework(false, false);
}

void CImmediateDraw::RequestScreenshot(const char* prefix, bool numbered, int width, int height) {
    m_Screenshots.Request(prefix, numbered, width, height);
}

gfx::Result CImmediateDraw::RunMattingTool(std::string_view path) {
    const gfx::Result result = m_pDevice ? MakeMattedTexture(*m_pDevice, path) : gfx::kInvalidCall;
    if (m_pHost) m_pHost->RequestClose();
    return result;
}

// ---- Lines ----------------------------------------------------------------------

gfx::Result CImmediateDraw::AddLines(const SLineVertex* vertices, int vertexCount,
                                     const std::uint16_t* indices, int indexCount) {
    if (vertexCount > m_nMaxVertices || indexCount > m_nMaxIndices) return gfx::kFail;
    gfx::Result result = gfx::kOk;
    if (m_nLineVertices + vertexCount > m_nMaxVertices || m_nLineIndices + indexCount > m_nMaxIndices)
        result = Flush();
    const int base = m_nLineVertices;
    std::copy_n(vertices, vertexCount, m_LineVertices.begin() + base);
    for (int i = 0; i < indexCount; ++i)
        m_LineIndices[static_cast<std::size_t>(m_nLineIndices + i)] =
            static_cast<std::uint16_t>(base + indices[i]);
    m_nLineVertices += vertexCount;
    m_nLineIndices += indexCount;
    return result;
}

gfx::Result CImmediateDraw::DrawLine(const math::Vec3& a, const math::Vec3& b, gfx::Color color) {
    if (!m_bDirect) {
        Record(kLine, {Bits(a.x), Bits(a.y), Bits(a.z), Bits(b.x), Bits(b.y), Bits(b.z), color}, nullptr);
        return gfx::kOk;
    }
    const SLineVertex v[2] = {LineVertex(a, color), LineVertex(b, color)};
    static constexpr std::uint16_t kIndices[2] = {0, 1};
    return AddLines(v, 2, kIndices, 2);
}

gfx::Result CImmediateDraw::DrawVertex(const math::Vec3& p, float size, gfx::Color color) {
    if (!m_bDirect) {
        Record(kMarker, {Bits(p.x), Bits(p.y), Bits(p.z), Bits(size), color}, nullptr);
        return gfx::kOk;
    }
    const SLineVertex v[6] = {
        LineVertex(p + math::Vec3{size, 0, 0}, color), LineVertex(p - math::Vec3{size, 0, 0}, color),
        LineVertex(p + math::Vec3{0, size, 0}, color), LineVertex(p - math::Vec3{0, size, 0}, color),
        LineVertex(p + math::Vec3{0, 0, size}, color), LineVertex(p - math::Vec3{0, 0, size}, color),
    };
    static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 3, 4, 5};
    return AddLines(v, 6, kIndices, 6);
}

gfx::Result CImmediateDraw::DrawBox(const math::Vec3& a, const math::Vec3& b, gfx::Color color) {
    if (!m_bDirect) {
        Record(kBox, {Bits(a.x), Bits(a.y), Bits(a.z), Bits(b.x), Bits(b.y), Bits(b.z), color}, nullptr);
        return gfx::kOk;
    }
    const math::Vec3 d = b - a;
    const math::Vec3 bottom[4] = {a, a + math::Vec3{d.x, 0, 0}, a + math::Vec3{d.x, d.y, 0},
                                  a + math::Vec3{0, d.y, 0}};
    SLineVertex v[8];
    for (int i = 0; i < 4; ++i) {
        v[i] = LineVertex(bottom[i], color);
        v[i + 4] = LineVertex(bottom[i] + math::Vec3{0, 0, d.z}, color);
    }
    static constexpr std::uint16_t kIndices[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                                   6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    return AddLines(v, 8, kIndices, 24);
}

gfx::Result CImmediateDraw::DrawAxes(const math::Vec3& p, float size) {
    if (!m_bDirect) {
        Record(kAxes, {Bits(p.x), Bits(p.y), Bits(p.z), Bits(size)}, nullptr);
        return gfx::kOk;
    }
    gfx::Result result = DrawLine(p, p + math::Vec3{size, 0, 0}, kRed);
    const gfx::Result y = DrawLine(p, p + math::Vec3{0, size, 0}, kGreen);
    const gfx::Result z = DrawLine(p, p + math::Vec3{0, 0, size}, kBlue);
    for (gfx::Result r : {y, z})
        if (gfx::Succeeded(result)) result = r;
    return result;
}

// ---- Rectangles and blending ----------------------------------------------------

void CImmediateDraw::SetRectangleStates(const gfx::TexturePtr& texture, bool textureAlpha) {
    gfx::Device& d = *m_pDevice;
    if (m_pHost)
        m_pHost->SetTexture(0, texture);
    else
        d.SetTexture(0, texture);
    using TSS = gfx::TextureStageState;
    using gfx::SamplerState;
    d.SetTextureStageState(0, TSS::TexCoordIndex, 0u);
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter})
        d.SetSamplerState(0, s, gfx::TextureFilter::Linear);
    d.SetTextureStageState(0, TSS::ColorOp, gfx::TextureOp::Modulate);
    d.SetTextureStageState(0, TSS::ColorArg1, gfx::TA::Texture);
    d.SetTextureStageState(0, TSS::ColorArg2, gfx::TA::Diffuse);
    d.SetTextureStageState(0, TSS::AlphaOp,
                           textureAlpha ? gfx::TextureOp::Modulate : gfx::TextureOp::SelectArg2);
    d.SetTextureStageState(0, TSS::AlphaArg1, gfx::TA::Texture);
    d.SetTextureStageState(0, TSS::AlphaArg2, gfx::TA::Diffuse);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(gfx::RenderState::Lighting, 0u);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CCW);
}

gfx::Result CImmediateDraw::DrawRectangle(float x, float y, float w, float h, float z, gfx::Color color,
                                          const gfx::TexturePtr& texture, bool pixels, bool textureAlpha,
                                          const STextureWindow& window) {
    if (!m_bDirect) {
        std::uint32_t slot = 0;
        if (texture) {
            m_CommandTextures.push_back(texture);
            slot = static_cast<std::uint32_t>(m_CommandTextures.size());
        }
        const std::size_t before = m_nCommandCursor;
        Record(kRectangle,
               {Bits(x), Bits(y), Bits(w), Bits(h), Bits(z), color, pixels ? 1u : 0u, textureAlpha ? 1u : 0u,
                slot, Bits(window.u0), Bits(window.v0), Bits(window.u1), Bits(window.v1)},
               nullptr);
        if (m_nCommandCursor == before && texture) m_CommandTextures.pop_back();  // dropped
        return gfx::kOk;
    }
    if (!m_pDevice || !m_pScreenBuffer) return gfx::kFail;
    if (!pixels) {
        x *= static_cast<float>(m_BackBufferDesc.width);
        w *= static_cast<float>(m_BackBufferDesc.width);
        y *= static_cast<float>(m_BackBufferDesc.height);
        h *= static_cast<float>(m_BackBufferDesc.height);
    }
    if (w < 0) x += w;
    if (h < 0) y += h;
    const float l = x, t = y, r = x + std::fabs(w), b = y + std::fabs(h);
    void* data = nullptr;
    if (gfx::Failed(m_pScreenBuffer->Lock(0, 6 * sizeof(SScreenVertex), &data, gfx::Lock::Discard)))
        return gfx::kFail;
    auto* v = static_cast<SScreenVertex*>(data);
    const auto [u0, v0, u1, v1] = window;
    SetScreenVertex(v[0], l, t, z, color, u0, v0);
    SetScreenVertex(v[1], r, t, z, color, u1, v0);
    SetScreenVertex(v[2], r, b, z, color, u1, v1);
    SetScreenVertex(v[3], r, b, z, color, u1, v1);
    SetScreenVertex(v[4], l, b, z, color, u0, v1);
    SetScreenVertex(v[5], l, t, z, color, u0, v0);
    m_pScreenBuffer->Unlock();

    SetRectangleStates(texture, textureAlpha);
    gfx::Device& d = *m_pDevice;
    d.SetStreamSource(0, m_pScreenBuffer, 0, sizeof(SScreenVertex));
    d.SetShaderProgram(nullptr);
    d.SetFVF(SScreenVertex::kFvf);
    const gfx::Result result = d.DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, 2);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CW);
    d.SetRenderState(gfx::RenderState::Lighting, 1u);
    return result;
}

gfx::Result CImmediateDraw::SetBlendMode(std::uint32_t enable, std::uint32_t source,
                                         std::uint32_t destination) {
    if (!m_bDirect) {
        Record(kBlendMode, {enable, source, destination}, nullptr);
        return gfx::kOk;
    }
    if (!m_pDevice) return gfx::kFail;
    gfx::Result result = m_pDevice->SetRenderState(gfx::RenderState::AlphaBlendEnable, enable);
    if (gfx::Succeeded(result)) result = m_pDevice->SetRenderState(gfx::RenderState::SrcBlend, source);
    if (gfx::Succeeded(result)) result = m_pDevice->SetRenderState(gfx::RenderState::DestBlend, destination);
    return result;
}

// ---- Texts ------------------------------------------------------------------------

gfx::Result CImmediateDraw::DrawText(std::string_view text, std::uint32_t flags) {
    if (!m_bDirect) {
        Record(kText, {static_cast<std::uint32_t>(text.size()), flags}, &text);
        return gfx::kOk;
    }
    if (m_pHost && m_pHost->IsDepthShading()) return gfx::kOk;
    const gfx::Result result = DrawTextAtCursor(text, flags);
    const float height = static_cast<float>(std::max(m_BackBufferDesc.height, 1));
    const auto lineFeeds = std::count(text.begin(), text.end(), '\n');
    m_fTextY += static_cast<float>(lineFeeds) * static_cast<float>(kFontHeight) / height;
    return result;
}

gfx::Result CImmediateDraw::DrawTextAtCursor(std::string_view text, std::uint32_t flags) {
    if (!m_pDevice || !m_pFont || !m_pFont->IsValid()) return gfx::kFail;
    const float width = static_cast<float>(m_BackBufferDesc.width);
    const float height = static_cast<float>(m_BackBufferDesc.height);
    const float left = (flags & gfx::DT_CENTER) ? (m_fTextX - 0.5f) * width : m_fTextX * width;
    const float top = m_fTextY * height;
    gfx::Rect rect;
    rect.left = static_cast<int>(left);
    rect.top = static_cast<int>(top);
    rect.right = rect.left + m_BackBufferDesc.width;
    rect.bottom = rect.top + m_BackBufferDesc.height;
    gfx::TextHelper helper(m_pFont.get(), m_pSprite.get(), kFontHeight);
    helper.SetForegroundColor(m_TextColor);
    gfx::Result result = helper.Begin();
    const gfx::Result drawn = helper.DrawTextLine(rect, flags, text);
    const gfx::Result ended = helper.End();
    for (gfx::Result r : {drawn, ended})
        if (gfx::Succeeded(result)) result = r;
    return result;
}

gfx::Result CImmediateDraw::DrawText3D(std::string_view text, const math::Vec3& position,
                                       std::uint32_t flags) {
    if (!m_bDirect) {
        Record(kText3D,
               {static_cast<std::uint32_t>(text.size()), flags, Bits(position.x), Bits(position.y),
                Bits(position.z)},
               &text);
        return gfx::kOk;
    }
    math::Vec3 screen;
    // Points behind the eye project with a depth above 1 (mirrored through
    // the eye): they are not drawn.
    if (!ProjectToScreen(&screen, position) || !(screen.z > 0 && screen.z < 1)) return gfx::kOk;
    const float x = m_fTextX, y = m_fTextY;
    m_fTextX = screen.x;
    m_fTextY = screen.y;
    const gfx::Result result = DrawText(text, flags);
    m_fTextX = x;
    m_fTextY = y;
    return result;
}

bool CImmediateDraw::ProjectToScreen(math::Vec3* out, const math::Vec3& point) const {
    math::Vec3 p;
    if (!m_pHost || !m_pHost->ProjectPoint(point, &p)) {
        *out = {0, 0, 2};
        return false;
    }
    *out = {(p.x + 1) / 2, (1 - p.y) / 2, p.z};
    return true;
}

void CImmediateDraw::AddText(std::string_view text) {
    const std::string clean = platform::SanitizeUtf8(text);
    const std::size_t room = kOverlayTextCharacters - 1 - m_nOverlayCharacters;
    const std::string_view part = FirstUtf8Characters(clean, room);
    m_OverlayText.append(part);
    m_nOverlayCharacters += Utf8CharacterCount(part);
}

void CImmediateDraw::ResetText() {
    m_OverlayText.clear();
    m_nOverlayCharacters = 0;
    m_fTextX = m_fTextStartX;
    m_fTextY = m_fTextStartY;
}

void CImmediateDraw::ShowOverlayText() {
    if (m_pHost) m_pHost->SetDialogStaticText(kOverlayControlId, m_OverlayText);
}

void CImmediateDraw::SetTextPosition(float x, float y) {
    m_fTextStartX = m_fTextX = x;
    m_fTextStartY = m_fTextY = y;
}
