// The graphics device: one interface with the classic fixed-function
// semantics the game was written against. Every enumeration carries the
// numbers the game's scripts and data use (render states, blend factors,
// compare functions, FVF bits, ...), so a raw number from a script can be
// passed straight through.
//
// Conventions:
// - matrices are row-vector (math::Matrix): world * view * projection;
// - clip-space depth runs from 0 (near) to 1 (far);
// - screen space has its origin at the top-left pixel, y down; pre-transformed
//   (XYZRHW) vertices are given in render-target pixels in that space;
// - a triangle's winding for culling is judged as it appears on screen;
// - images read back from render targets are top row first.
//
// Resources are shared_ptr handles: a texture stays alive while the game, the
// texture cache or a texture stage holds it. A resource belongs to the device
// that created it; handing it to another device fails with kInvalidCall.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/gfx/format.h"
#include "platform/gfx/image.h"
#include "platform/gfx/states.h"
#include "platform/math/types.h"

namespace gfx {

// ---- Results ----------------------------------------------------------------

using Result = int;  // 0 success, negative failure
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<int>(0x80004005u);
constexpr Result kOutOfMemory = static_cast<int>(0x8007000Eu);
constexpr Result kInvalidCall = static_cast<int>(0x8876086Cu);
constexpr bool Failed(Result r) {
    return r < 0;
}
constexpr bool Succeeded(Result r) {
    return r >= 0;
}

// A 32-bit colour 0xAARRGGBB.
using Color = std::uint32_t;
constexpr Color ColorArgb(int a, int r, int g, int b) {
    return (static_cast<Color>(a & 255) << 24) | (static_cast<Color>(r & 255) << 16) |
           (static_cast<Color>(g & 255) << 8) | static_cast<Color>(b & 255);
}

// Float-valued states (fog start, depth bias, point size, ...) travel as the
// float's bit pattern.
constexpr std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
constexpr float BitsFloat(std::uint32_t u) {
    return std::bit_cast<float>(u);
}

// ---- Enumerations -------------------------------------------------------------

enum class RenderState : int {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    LastPixel = 16,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,
    FogEnd = 37,
    FogDensity = 38,
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    TextureFactor = 60,
    Wrap0 = 128,
    Clipping = 136,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
    VertexBlend = 151,
    ClipPlaneEnable = 152,
    PointSize = 154,
    PointSizeMin = 155,
    PointSpriteEnable = 156,
    PointScaleEnable = 157,
    MultisampleAntialias = 161,
    MultisampleMask = 162,
    PointSizeMax = 166,
    IndexedVertexBlendEnable = 167,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
    SlopeScaleDepthBias = 175,
    AntialiasedLineEnable = 176,
    DepthBias = 195,
    SeparateAlphaBlendEnable = 206,
    SrcBlendAlpha = 207,
    DestBlendAlpha = 208,
    BlendOpAlpha = 209,
};
constexpr int kRenderStateCount = 210;  // states are numbered below this

enum class BlendOp : std::uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

enum class Fill : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class Shade : std::uint32_t { Flat = 1, Gouraud = 2 };
enum class FogMode : std::uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class MaterialSource : std::uint32_t { Material = 0, Color1 = 1, Color2 = 2 };

enum class StencilOp : std::uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};

// Colour-write mask bits.
constexpr std::uint32_t kColorWriteRed = 1, kColorWriteGreen = 2, kColorWriteBlue = 4, kColorWriteAlpha = 8;

enum class TextureStageState : int {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    TextureTransformFlags = 24,
    ColorArg0 = 26,
    AlphaArg0 = 27,
    ResultArg = 28,
    Constant = 32,
};
constexpr int kTextureStageStateCount = 33;
constexpr int kMaxTextureStages = 8;

enum class TextureOp : std::uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2X = 5,
    Modulate4X = 6,
    Add = 7,
    AddSigned = 8,
    AddSigned2X = 9,
    Subtract = 10,
    AddSmooth = 11,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13,
    BlendFactorAlpha = 14,
    BlendTextureAlphaPM = 15,
    BlendCurrentAlpha = 16,
    DotProduct3 = 24,
    MultiplyAdd = 25,
    Lerp = 26,
};

// Texture-stage arguments: a source in the low bits, modifiers above.
namespace TA {
constexpr std::uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3, Specular = 4, Temp = 5,
                        Constant = 6;
constexpr std::uint32_t SelectMask = 0x0F, Complement = 0x10, AlphaReplicate = 0x20;
}  // namespace TA

// Texture transform flags: number of output coordinates, projected bit.
namespace TTFF {
constexpr std::uint32_t Disable = 0, Count1 = 1, Count2 = 2, Count3 = 3, Count4 = 4, Projected = 256;
}

enum class SamplerState : int {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    BorderColor = 4,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MipMapLodBias = 8,
    MaxMipLevel = 9,
    MaxAnisotropy = 10,
};
constexpr int kSamplerStateCount = 14;
constexpr int kMaxSamplers = 8;

enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };

// Transform slots: view 2, projection 3, texture stages 16..23, world 256
// (WorldMatrix(n) = 256 + n).
enum class TransformType : int {
    View = 2,
    Projection = 3,
    Texture0 = 16,
    Texture1 = 17,
    Texture2 = 18,
    Texture3 = 19,
    Texture4 = 20,
    Texture5 = 21,
    Texture6 = 22,
    Texture7 = 23,
    World = 256,
    World1 = 257,
    World2 = 258,
    World3 = 259,
};
constexpr TransformType TextureTransform(int stage) {
    return static_cast<TransformType>(16 + stage);
}
// World matrix n of vertex blending (0 is World).
constexpr TransformType WorldMatrix(int n) {
    return static_cast<TransformType>(256 + n);
}

enum class PrimitiveType : int {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Vertices needed for primCount primitives of a type; 0 for an unknown type.
constexpr int VertexCountFor(PrimitiveType type, int primCount) {
    if (primCount <= 0) return 0;
    switch (type) {
        case PrimitiveType::PointList:
            return primCount;
        case PrimitiveType::LineList:
            return primCount * 2;
        case PrimitiveType::LineStrip:
            return primCount + 1;
        case PrimitiveType::TriangleList:
            return primCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primCount + 2;
    }
    return 0;
}

// ---- Flexible vertex format ---------------------------------------------------

namespace FVF {
constexpr std::uint32_t XYZ = 0x002, XYZRHW = 0x004, XYZB1 = 0x006, XYZB2 = 0x008, XYZB3 = 0x00A,
                        XYZB4 = 0x00C, XYZB5 = 0x00E, XYZW = 0x4002, PositionMask = 0x400E;
constexpr std::uint32_t Normal = 0x010, PSize = 0x020, Diffuse = 0x040, Specular = 0x080;
constexpr std::uint32_t TexCountMask = 0xF00, TexCountShift = 8;
constexpr std::uint32_t Tex0 = 0x000, Tex1 = 0x100, Tex2 = 0x200, Tex3 = 0x300, Tex4 = 0x400, Tex5 = 0x500,
                        Tex6 = 0x600, Tex7 = 0x700, Tex8 = 0x800;
constexpr std::uint32_t LastBetaUByte4 = 0x1000, LastBetaD3DColor = 0x8000;
// Texture coordinate set i with 1..4 floats (2 is the default, all bits 0).
constexpr std::uint32_t TexCoordSize1(int i) {
    return 3u << (i * 2 + 16);
}
constexpr std::uint32_t TexCoordSize2(int) {
    return 0u;
}
constexpr std::uint32_t TexCoordSize3(int i) {
    return 1u << (i * 2 + 16);
}
constexpr std::uint32_t TexCoordSize4(int i) {
    return 2u << (i * 2 + 16);
}
}  // namespace FVF

// Where each element of an FVF vertex lies, in bytes from the vertex start
// (-1 when absent).
struct FvfLayout {
    bool valid = false;
    bool pretransformed = false;  // XYZRHW
    int positionFloats = 0;       // 3 (XYZ, XYZBn) or 4 (XYZRHW, XYZW)
    int position = -1;
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    int texCoordCount = 0;
    int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texCoordFloats[8] = {};
    int size = 0;  // bytes per vertex
    // Vertex blending (XYZB1..XYZB5): the weights follow the position; with
    // a last-beta flag the last of the betas holds four matrix-index bytes
    // instead of a weight (read as a colour with LastBetaD3DColor, as four
    // small integers with LastBetaUByte4).
    int blendWeights = 0;  // weight floats per vertex
    int blendWeight = -1;  // offset of the first weight
    int blendIndices = -1;
    bool blendIndicesAsColor = false;
};

constexpr FvfLayout ComputeFvfLayout(std::uint32_t fvf) {
    FvfLayout l;
    int offset = 0;
    const std::uint32_t pos = fvf & FVF::PositionMask;
    if (pos == FVF::XYZRHW || pos == FVF::XYZW) {
        l.pretransformed = pos == FVF::XYZRHW;
        l.positionFloats = 4;
        l.position = 0;
        offset = 16;
    } else if (pos == 0) {
        return l;  // every format the fixed-function pipeline draws has a position
    } else if ((pos & 0x4000) == 0 && pos <= FVF::XYZB5 && (pos & 1) == 0) {
        l.positionFloats = 3;
        l.position = 0;
        const int betas =
            pos == FVF::XYZ ? 0 : static_cast<int>((pos - FVF::XYZRHW) / 2);  // XYZB1 = 6 .. XYZB5 = 14
        const bool indexed = betas > 0 && (fvf & (FVF::LastBetaUByte4 | FVF::LastBetaD3DColor)) != 0;
        l.blendWeights = indexed ? betas - 1 : betas;
        if (l.blendWeights > 0) l.blendWeight = 12;
        if (indexed) {
            l.blendIndices = 12 + 4 * l.blendWeights;
            l.blendIndicesAsColor = (fvf & FVF::LastBetaD3DColor) != 0;
        }
        offset = 12 + 4 * betas;
    } else {
        return l;
    }
    auto take = [&offset](int bytes) {
        const int at = offset;
        offset += bytes;
        return at;
    };
    if (fvf & FVF::Normal) l.normal = take(12);
    if (fvf & FVF::PSize) l.pointSize = take(4);
    if (fvf & FVF::Diffuse) l.diffuse = take(4);
    if (fvf & FVF::Specular) l.specular = take(4);
    l.texCoordCount = static_cast<int>((fvf & FVF::TexCountMask) >> FVF::TexCountShift);
    if (l.texCoordCount > 8) return l;
    for (int i = 0; i < l.texCoordCount; ++i) {
        constexpr int kFloats[4] = {2, 3, 4, 1};
        l.texCoordFloats[i] = kFloats[(fvf >> (i * 2 + 16)) & 3];
        l.texCoord[i] = take(4 * l.texCoordFloats[i]);
    }
    l.size = offset;
    l.valid = true;
    return l;
}

// Bytes per vertex of an FVF (0 when the format is not drawable).
constexpr int FvfVertexSize(std::uint32_t fvf) {
    return ComputeFvfLayout(fvf).size;
}

// ---- Resource creation and locking flags ------------------------------------

namespace Usage {
constexpr std::uint32_t RenderTarget = 0x1, DepthStencil = 0x2, WriteOnly = 0x8, Dynamic = 0x200,
                        AutoGenMipMap = 0x400;
}
enum class Pool : int { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };
namespace Lock {
constexpr std::uint32_t ReadOnly = 0x10, NoSysLock = 0x800, NoOverwrite = 0x1000, Discard = 0x2000;
}
namespace ClearFlags {
constexpr std::uint32_t Target = 1, ZBuffer = 2, Stencil = 4;
}

// ---- Plain data ---------------------------------------------------------------

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

enum class LightType : int { Point = 1, Spot = 2, Directional = 3 };

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    math::Vec3 position{0, 0, 0};
    math::Vec3 direction{0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0;  // inner cone, full angle in radians
    float phi = 0;    // outer cone, full angle in radians
};
constexpr int kMaxLights = 8;

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// Device capabilities the game consults.
struct Caps {
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    int maxActiveLights = kMaxLights;
    int maxSimultaneousTextures = kMaxTextureStages;
    int maxTextureBlendStages = kMaxTextureStages;
    int maxPrimitiveCount = 0xFFFFF;
    int maxVertexIndex = 0xFFFFFF;
    int maxStreams = 1;
    int maxVertexBlendMatrices = 0;
    float maxPointSize = 1;
    std::uint32_t vertexShaderVersion = 0;  // 0xFFFE0000 | major << 8 | minor when shaders exist
    std::uint32_t pixelShaderVersion = 0;
    std::uint32_t alphaCmpCaps = 0xFF;  // one bit per compare function, Never = bit 0
    std::uint32_t zCmpCaps = 0xFF;
    std::uint32_t textureAddressCaps = 0x3F;  // wrap, mirror, clamp, border, independent uv, mirror once
};
constexpr std::uint32_t CmpCapBit(Cmp c) {
    return 1u << (static_cast<std::uint32_t>(c) - 1);
}
namespace AddressCap {
constexpr std::uint32_t Wrap = 1, Mirror = 2, Clamp = 4, Border = 8, IndependentUV = 0x10, MirrorOnce = 0x20;
}

struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    int width = 0;
    int height = 0;
};

// ---- Resources ------------------------------------------------------------------

class Resource {
public:
    virtual ~Resource() = default;
    Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
};

class VertexBuffer : public Resource {
public:
    virtual int Size() const = 0;
    virtual std::uint32_t Usage() const = 0;
    virtual std::uint32_t Fvf() const = 0;
    // Size 0 locks from offset to the end. Locks do not nest.
    virtual Result Lock(int offset, int size, void** data, std::uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class IndexBuffer : public Resource {
public:
    virtual int Size() const = 0;
    virtual std::uint32_t Usage() const = 0;
    virtual Format IndexFormat() const = 0;  // Index16 or Index32
    virtual Result Lock(int offset, int size, void** data, std::uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

// A 2-D image the device can render to or read: a texture level, the back
// buffer or a depth surface.
class Surface : public Resource {
public:
    virtual SurfaceDesc Desc() const = 0;
};
using SurfacePtr = std::shared_ptr<Surface>;

class Texture : public Resource {
public:
    virtual int LevelCount() const = 0;
    virtual std::uint32_t Usage() const = 0;
    virtual Pool GetPool() const = 0;
    virtual Result GetLevelDesc(int level, SurfaceDesc* desc) const = 0;
    // Locks a level's CPU copy (rect null = the whole level); the unlock hands
    // the pixels to the device. Render-target textures cannot be locked: read
    // them with Device::GetRenderTargetData.
    virtual Result LockRect(int level, LockedRect* locked, const Rect* rect, std::uint32_t flags) = 0;
    virtual Result UnlockRect(int level) = 0;
    // Rebuilds levels 1.. from level 0 (box filter).
    virtual void GenerateMipSubLevels() = 0;
    // The level as a surface (kept alive with the texture), for SetRenderTarget.
    virtual SurfacePtr GetSurfaceLevel(int level) = 0;
};

// A GLSL program (vertex and fragment shader) that replaces the fixed-function
// vertex and pixel processing of draws while it is set on the device. The
// compatibility profile's built-in inputs and states stay available to it
// (gl_Vertex, gl_Normal, gl_Color, gl_MultiTexCoord0, gl_ModelViewProjectionMatrix,
// the lights), and shader.h lists the named vertex attributes (blend weights
// and indices among them) and device uniforms a program may declare.
// Matrices are passed as the row-vector math::Matrix memory, so a shader
// that writes `M * v` computes the row-vector product v x M.
class ShaderProgram : public Resource {
public:
    // Sets `count` floats (or ints) of a uniform starting at array element
    // `first`; the values reach the program at the next draw. False when the
    // program has no such uniform (the compiler drops unused ones).
    virtual bool SetFloats(std::string_view name, int first, const float* values, int count) = 0;
    virtual bool SetInts(std::string_view name, int first, const int* values, int count) = 0;
};

using VertexBufferPtr = std::shared_ptr<VertexBuffer>;
using IndexBufferPtr = std::shared_ptr<IndexBuffer>;
using TexturePtr = std::shared_ptr<Texture>;
using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;

// ---- The device ---------------------------------------------------------------

constexpr int kMaxVertexShaderConstants = 256;

// Vertex processing the device was created with.
namespace CreateFlags {
constexpr std::uint32_t SoftwareVertexProcessing = 0x20, HardwareVertexProcessing = 0x40,
                        MixedVertexProcessing = 0x80;
}

class Device {
public:
    virtual ~Device() = default;
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual const Caps& GetCaps() const = 0;

    // States. Values outside a state's range are stored and ignored by drawing.
    virtual Result SetRenderState(RenderState state, std::uint32_t value) = 0;
    virtual Result GetRenderState(RenderState state, std::uint32_t* value) const = 0;
    virtual Result SetTextureStageState(int stage, TextureStageState type, std::uint32_t value) = 0;
    virtual Result GetTextureStageState(int stage, TextureStageState type, std::uint32_t* value) const = 0;
    virtual Result SetSamplerState(int sampler, SamplerState type, std::uint32_t value) = 0;
    virtual Result GetSamplerState(int sampler, SamplerState type, std::uint32_t* value) const = 0;

    // Convenience forms taking an enumeration or a float.
    template <class E>
    requires std::is_enum_v<E> Result SetRenderState(RenderState state, E value) {
        return SetRenderState(state, static_cast<std::uint32_t>(value));
    }
    Result SetRenderStateF(RenderState state, float value) { return SetRenderState(state, FloatBits(value)); }
    template <class E>
    requires std::is_enum_v<E> Result SetTextureStageState(int stage, TextureStageState type, E value) {
        return SetTextureStageState(stage, type, static_cast<std::uint32_t>(value));
    }
    template <class E>
    requires std::is_enum_v<E> Result SetSamplerState(int sampler, SamplerState type, E value) {
        return SetSamplerState(sampler, type, static_cast<std::uint32_t>(value));
    }

    virtual Result SetTransform(TransformType type, const math::Matrix& matrix) = 0;
    virtual Result GetTransform(TransformType type, math::Matrix* matrix) const = 0;

    virtual Result SetLight(int index, const Light& light) = 0;
    virtual Result GetLight(int index, Light* light) const = 0;
    virtual Result LightEnable(int index, bool enable) = 0;
    virtual Result GetLightEnable(int index, bool* enable) const = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    virtual Result GetMaterial(Material* material) const = 0;

    virtual Result SetTexture(int stage, TexturePtr texture) = 0;
    virtual TexturePtr GetTexture(int stage) const = 0;

    // Vertex input.
    virtual Result SetFVF(std::uint32_t fvf) = 0;
    virtual std::uint32_t GetFVF() const = 0;
    virtual Result SetStreamSource(int stream, VertexBufferPtr buffer, int offsetBytes, int stride) = 0;
    virtual Result SetIndices(IndexBufferPtr buffer) = 0;

    // Drawing, between BeginScene and EndScene.
    virtual Result DrawPrimitive(PrimitiveType type, int startVertex, int primCount) = 0;
    virtual Result DrawIndexedPrimitive(PrimitiveType type, int baseVertexIndex, int minIndex,
                                        int numVertices, int startIndex, int primCount) = 0;
    // From caller memory; afterwards stream 0 (and, for the indexed form, the
    // index buffer) is unset.
    virtual Result DrawPrimitiveUP(PrimitiveType type, int primCount, const void* vertices, int stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, int minIndex, int numVertices, int primCount,
                                          const void* indices, Format indexFormat, const void* vertices,
                                          int stride) = 0;

    // Resources.
    virtual Result CreateVertexBuffer(int size, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                      VertexBufferPtr* out) = 0;
    virtual Result CreateIndexBuffer(int size, std::uint32_t usage, Format format, Pool pool,
                                     IndexBufferPtr* out) = 0;
    // levels 0 = the full chain down to 1 x 1. Formats: A8R8G8B8, X8R8G8B8,
    // R5G6B5, A8. Usage RenderTarget makes a render-target texture.
    virtual Result CreateTexture(int width, int height, int levels, std::uint32_t usage, Format format,
                                 Pool pool, TexturePtr* out) = 0;
    virtual Result CreateDepthStencilSurface(int width, int height, Format format, SurfacePtr* out) = 0;

    // Render targets. SetRenderTarget also resets the viewport to the target.
    virtual Result SetRenderTarget(int index, SurfacePtr surface) = 0;
    virtual Result GetRenderTarget(int index, SurfacePtr* out) const = 0;
    virtual Result SetDepthStencilSurface(SurfacePtr surface) = 0;
    virtual Result GetDepthStencilSurface(SurfacePtr* out) const = 0;
    virtual Result GetBackBuffer(SurfacePtr* out) const = 0;
    // Copies a render target (back buffer or render-target texture level) into
    // a CPU image of the same size and format, top row first.
    virtual Result GetRenderTargetData(const SurfacePtr& renderTarget, Image* out) = 0;
    // Writes a CPU image (same size; same format, or the other 32-bit one)
    // into a render target or a texture level, top row first.
    virtual Result UpdateSurface(const Image& source, const SurfacePtr& destination) = 0;

    // Frame.
    virtual Result Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) const = 0;

    // The back buffer's size; Resize changes it and keeps every resource.
    virtual int BackBufferWidth() const = 0;
    virtual int BackBufferHeight() const = 0;
    virtual Result Resize(int width, int height) = 0;

    // Shader programs. Creation compiles and links the two sources: kFail
    // with the compiler's message in *log when they do not build. A device
    // without shaders answers kInvalidCall.
    virtual Result CreateShaderProgram(std::string_view, std::string_view, ShaderProgramPtr*, std::string*) {
        return kInvalidCall;
    }
    // Null returns to fixed-function drawing.
    virtual Result SetShaderProgram(ShaderProgramPtr) { return kInvalidCall; }
    virtual ShaderProgramPtr GetShaderProgram() const { return nullptr; }

    // Vertex-shader constant registers: kMaxVertexShaderConstants float4
    // registers kept by the device across program changes. At each draw the
    // registers set so far reach the bound program's `uniform vec4 c[]`
    // (those within its size).
    virtual Result SetVertexShaderConstantF(int, const float*, int) { return kInvalidCall; }
    virtual Result GetVertexShaderConstantF(int, float*, int) const { return kInvalidCall; }

    // How the device processes vertices (CreateFlags), and the switch to
    // software processing a mixed device offers.
    virtual std::uint32_t BehaviorFlags() const { return CreateFlags::HardwareVertexProcessing; }
    virtual Result SetSoftwareVertexProcessing(bool) { return kInvalidCall; }
    virtual bool GetSoftwareVertexProcessing() const { return false; }
};

}  // namespace gfx
