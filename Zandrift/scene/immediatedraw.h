// The drawing layer for everything that is not a mesh or the terrain: debug
// lines, boxes, markers and axes in the world, screen rectangles and sprites,
// texts on the screen and at world points, the blend mode for those, the
// overlay text, screenshots and the random-dot stereogram display mode.
//
// Anything may call it at any time. Between BeginScene and EndScene (the
// "direct" phase) primitives draw at once, lines batched into one indexed
// line list per flush. Outside it (the fixed-step update, AI plug-in calls)
// a primitive appends a command to a flat buffer and returns 0; EndScene
// replays the buffer through the same primitives and empties it. A command
// that does not fit into the rest of the buffer is dropped.
//
// Command layout, in 32-bit words: the kind, then one word per argument
// (floats as their bit patterns, colours as 0xAARRGGBB, flags as 0 or 1).
// A text command stores the text's length in bytes where a pointer would
// be, and the text's UTF-8 bytes follow its words with a terminating zero,
// padded with zeros to a multiple of 4 bytes. A rectangle's texture is
// stored as 1 + its index in a table of handles kept with the buffer (0 for
// none), so a texture stays alive until its command has been replayed.
//
//   kind 0 box        a (3 floats), b (3 floats), colour
//   kind 1 rectangle  x, y, w, h, z, colour, pixel flag, texture-alpha flag, texture,
//                     texture window (4 floats)
//   kind 2 axes       position (3 floats), size
//   kind 3 line       a (3 floats), b (3 floats), colour
//   kind 4 marker     position (3 floats), size, colour
//   kind 5 text       length, draw flags, text
//   kind 6 blend      enable, source blend, destination blend
//   kind 7 3-D text   length, draw flags, position (3 floats), text
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/scene/screenshots.h"
#include "platform/gfx/device.h"
#include "platform/gfx/devicefont.h"
#include "platform/gfx/sprite.h"
#include "platform/math/types.h"

// What the drawing layer needs from the application that owns it.
class CImmediateDrawHost {
public:
    virtual ~CImmediateDrawHost() = default;
    // The point through the current view and projection, divided by w: x and
    // y from -1 to 1 (y up), z the depth (0 near, 1 far; above 1 behind the
    // eye). False when there is no view (no scene).
    virtual bool ProjectPoint(const math::Vec3& point, math::Vec3* projected) const = 0;
    // Whether the scene is drawn depth-shaded (white shapes in black fog).
    virtual bool IsDepthShading() const = 0;
    // Sets a stage's texture the way the application does (no texture while
    // depth shading is on).
    virtual void SetTexture(int stage, const gfx::TexturePtr& texture) = 0;
    // Stops (true) or restarts the frame timer and rendering around a save.
    virtual void PauseFramework(bool pauseTime, bool pauseRendering) = 0;
    // Sets the text of a static control of the application's dialog.
    virtual void SetDialogStaticText(int controlId, std::string_view text) = 0;
    // Asks the program to close at its next chance (after a tool run).
    virtual void RequestClose() = 0;
};

// Line vertex: position and colour, 16 bytes.
struct SLineVertex {
    float x, y, z;
    gfx::Color color;
    static constexpr std::uint32_t kFvf = gfx::FVF::XYZ | gfx::FVF::Diffuse;
};
static_assert(sizeof(SLineVertex) == 16);

// Screen vertex: pre-transformed pixel position, colour and one texture
// coordinate set, 28 bytes.
struct SScreenVertex {
    float x, y, z, rhw;
    gfx::Color color;
    float u, v;
    static constexpr std::uint32_t kFvf = gfx::FVF::XYZRHW | gfx::FVF::Diffuse | gfx::FVF::Tex1;
};
static_assert(sizeof(SScreenVertex) == 28);

// The part of a texture a screen rectangle shows: the texture coordinates
// of its top-left and bottom-right corners (the whole texture by default).
struct STextureWindow {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Fills a screen vertex with rhw 0.1.
void SetScreenVertex(SScreenVertex& vertex, float x, float y, float z, gfx::Color color, float u, float v);

class CImmediateDraw {
public:
    enum CommandKind : std::uint32_t {
        kBox = 0,
        kRectangle = 1,
        kAxes = 2,
        kLine = 3,
        kMarker = 4,
        kText = 5,
        kBlendMode = 6,
        kText3D = 7,
    };
    // Characters of the overlay text, its terminator included.
    static constexpr std::size_t kOverlayTextCharacters = 2600;
    static constexpr int kOverlayControlId = 80;
    static constexpr int kFontHeight = 15;
    // 16-bit indices reach this many line vertices.
    static constexpr int kMaxLineVertices = 65536;

    CImmediateDraw();
    ~CImmediateDraw();
    CImmediateDraw(const CImmediateDraw&) = delete;
    CImmediateDraw& operator=(const CImmediateDraw&) = delete;

    // Room for `lineVertices` line vertices (at most 65536) and twice as
    // many indices, and a command buffer of `commandBytes` bytes; every other
    // state back to its start. The host may be null (no projection, no
    // depth shading, textures set on the device directly).
    void Init(CImmediateDrawHost* host, int lineVertices, int commandBytes);
    void ReleaseBuffers();
    bool IsInitialised() const { return m_bInitialised; }

    // Device callbacks.
    gfx::Result CreateDeviceObjects(gfx::Device* device);
    gfx::Result RestoreDeviceObjects();
    void InvalidateDeviceObjects();
    void DeleteDeviceObjects();
    void UpdateBackBufferDesc();

    // Frame. BeginScene follows the device's BeginScene; EndScene replays the
    // recorded commands and flushes the lines before the device's EndScene.
    void BeginScene();
    gfx::Result EndScene();
    void ClearCommands();
    gfx::Result ReplayCommands();
    // Draws the batched lines.
    gfx::Result Flush();
    // After the frame's drawing: the stereogram (when on) replaces the
    // frame, then a requested screenshot is saved.
    void TakeScreenshot();

    // Primitives: drawn in the direct phase, recorded otherwise (then 0).
    gfx::Result DrawLine(const math::Vec3& a, const math::Vec3& b, gfx::Color color);
    // A marker: three lines of 2 x size along the axes through the point.
    gfx::Result DrawVertex(const math::Vec3& position, float size, gfx::Color color);
    gfx::Result DrawBox(const math::Vec3& a, const math::Vec3& b, gfx::Color color);
    // Red, green and blue lines of the size along +x, +y and +z.
    gfx::Result DrawAxes(const math::Vec3& position, float size);
    // A screen rectangle at depth z: x and w in back-buffer widths, y and h
    // in heights unless `pixels` is set. A negative size moves the left or
    // top edge by it. The texture (may be null) is modulated by the colour;
    // its alpha counts only with `textureAlpha`; the rectangle shows the
    // texture's `window`.
    gfx::Result DrawRectangle(float x, float y, float w, float h, float z, gfx::Color color,
                              const gfx::TexturePtr& texture, bool pixels, bool textureAlpha,
                              const STextureWindow& window = {});
    // Raw blend numbers (1 zero, 2 one, 5 source alpha, 6 inverse source
    // alpha, ...) as scripts pass them.
    gfx::Result SetBlendMode(std::uint32_t enable, std::uint32_t source, std::uint32_t destination);
    // Text at the text cursor with DT_* flags (DT_CENTER centres it on the
    // cursor's x across one screen width); each line feed moves the cursor
    // down one line. Nothing is drawn while depth shading is on.
    gfx::Result DrawText(std::string_view text, std::uint32_t flags);
    // Text at the screen position of a world point in front of the eye.
    gfx::Result DrawText3D(std::string_view text, const math::Vec3& position, std::uint32_t flags);

    // Screen fractions (y down) and depth of a world point. False (and
    // z = 2, beyond the far plane) when the host has no view.
    bool ProjectToScreen(math::Vec3* out, const math::Vec3& point) const;

    // Overlay text, at most 2,599 characters (the rest of an addition that
    // does not fit is dropped at a character boundary).
    void AddText(std::string_view text);
    void ResetText();
    void ShowOverlayText();
    const std::string& GetOverlayText() const { return m_OverlayText; }

    // Sets the text cursor (screen fractions) and its line-start position,
    // where ResetText puts it back.
    void SetTextPosition(float x, float y);
    float GetTextX() const { return m_fTextX; }
    float GetTextY() const { return m_fTextY; }
    void SetTextColor(gfx::Color color) { m_TextColor = color; }
    gfx::Color GetTextColor() const { return m_TextColor; }

    // Screenshots ("Captures\Capture", numbered, full size is the key's
    // request; "Video\Frame", numbered, 400 x 300 the video playback's).
    void RequestScreenshot(const char* prefix, bool numbered, int width, int height);
    CScreenshotRequests& Screenshots() { return m_Screenshots; }
    void EnableSIRDS(bool on) { m_bSIRDS = on; }
    bool IsSIRDSEnabled() const { return m_bSIRDS; }

    // The matting tool: the "_Matted" copy of the texture file, then the
    // host is asked to close the program.
    gfx::Result RunMattingTool(std::string_view path);

    bool IsDirect() const { return m_bDirect; }
    int GetBackBufferWidth() const { return m_BackBufferDesc.width; }
    int GetBackBufferHeight() const { return m_BackBufferDesc.height; }
    // Bytes of recorded commands waiting for the replay.
    int GetCommandBytes() const { return static_cast<int>(m_nCommandCursor); }
    // The lines batched since the last flush.
    std::span<const SLineVertex> PendingLineVertices() const {
        return {m_LineVertices.data(), static_cast<std::size_t>(m_nLineVertices)};
    }
    std::span<const std::uint16_t> PendingLineIndices() const {
        return {m_LineIndices.data(), static_cast<std::size_t>(m_nLineIndices)};
    }

private:
    class CommandReader;

    void Record(CommandKind kind, std::initializer_list<std::uint32_t> words, const std::string_view* text);
    gfx::Result ReplayOne(CommandReader& reader);
    // Room for the vertices and indices, flushing first when they would not
    // fit; then appends them with indices relative to the first new vertex.
    gfx::Result AddLines(const SLineVertex* vertices, int vertexCount, const std::uint16_t* indices,
                         int indexCount);
    gfx::Result DrawTextAtCursor(std::string_view text, std::uint32_t flags);
    void SetRectangleStates(const gfx::TexturePtr& texture, bool textureAlpha);

    CImmediateDrawHost* m_pHost = nullptr;
    gfx::Device* m_pDevice = nullptr;

    gfx::VertexBufferPtr m_pLineBuffer;
    gfx::IndexBufferPtr m_pIndexBuffer;
    gfx::VertexBufferPtr m_pScreenBuffer;
    math::Matrix m_LineWorld;
    int m_nMaxVertices = 0;
    int m_nMaxIndices = 0;
    std::vector<SLineVertex> m_LineVertices;
    std::vector<std::uint16_t> m_LineIndices;
    int m_nLineVertices = 0;
    int m_nLineIndices = 0;

    std::unique_ptr<gfx::DeviceFont> m_pFont;
    std::unique_ptr<gfx::Sprite> m_pSprite;
    gfx::SurfaceDesc m_BackBufferDesc;

    CScreenshotRequests m_Screenshots;
    bool m_bSIRDS = false;

    float m_fTextX = 0, m_fTextY = 0;
    float m_fTextStartX = 0, m_fTextStartY = 0;
    gfx::Color m_TextColor = 0xFFFFFFFFu;
    std::string m_OverlayText;
    std::size_t m_nOverlayCharacters = 0;

    std::vector<std::uint8_t> m_Commands;
    std::size_t m_nCommandCursor = 0;
    std::vector<gfx::TexturePtr> m_CommandTextures;

    bool m_bInitialised = false;
    bool m_bDirect = false;
};
