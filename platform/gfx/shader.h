// What the devices hand to shader programs, and the uniform storage they
// share.
//
// Vertex inputs. Besides the compatibility profile's built-in inputs
// (gl_Vertex, gl_Normal, gl_Color, gl_SecondaryColor, gl_MultiTexCoordN), a
// program may declare these attributes; the device feeds each from the
// current FVF vertex, or gives it its default value when the vertex lacks
// the element (components the vertex lacks read 0, and w reads 1):
//
//   attribute vec4 aPosition;      the position as gl_Vertex receives it
//                                  (x, y, z, 1; pre-transformed vertices as
//                                  (x, y, z, 1) / rhw)
//   attribute vec4 aBlendWeight;   the blend weights (XYZB2..XYZB5), up to 4
//   attribute vec4 aBlendIndices;  the four matrix-index bytes of the last
//                                  beta: with FVF::LastBetaD3DColor as a
//                                  colour (bytes B, G, R, A of the dword as
//                                  z, y, x, w in 0..1, so .zyxw * 255 gives
//                                  bytes 0..3), with FVF::LastBetaUByte4 as
//                                  the four bytes' values 0..255 in x..w
//   attribute vec3 aNormal;        the normal
//   attribute vec4 aColor;         the diffuse colour (default opaque white)
//   attribute vec4 aSpecular;      the specular colour
//   attribute vec4 aTexCoord0;     texture coordinate set 0 (1 to 4 floats)
//   attribute vec4 aTexCoord1;     texture coordinate set 1
//
// The vertex stage of fixed-function drawing (lighting, blending, vertex fog)
// does not run for program draws: the program receives the vertex as stored.
//
// Device uniforms, set at each draw on programs that declare them:
//
//   uniform mat4 zd_ClipFix;   takes a clip-space position as the game's
//                              projections produce it (y up, depth 0..1) to
//                              the device's: gl_Position = zd_ClipFix * clip.
//                              gl_ProjectionMatrix already includes it.
//   uniform vec4 zd_Fog;       the fog in force: (mode, start, end, density)
//                              with mode 0 none, 1 exp, 2 exp2, 3 linear
//                              (table fog, else vertex fog; 0 while the fog
//                              state is off)
//   uniform vec4 zd_FogColor;  the fog colour
//
// Names starting with "zd_" are the device's.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

// The generic attribute locations of the inputs above. Location 0 is left
// to gl_Vertex, which the compatibility profile aliases with it.
struct VertexAttributeName {
    const char* name;
    int location;
};
inline constexpr VertexAttributeName kVertexAttributes[] = {
    {"aPosition", 1}, {"aBlendWeight", 2}, {"aBlendIndices", 3}, {"aNormal", 4},
    {"aColor", 5},    {"aSpecular", 6},    {"aTexCoord0", 7},    {"aTexCoord1", 8},
};
namespace VertexAttribute {
constexpr int Position = 1, BlendWeight = 2, BlendIndices = 3, Normal = 4, Color = 5, Specular = 6,
              TexCoord0 = 7, TexCoord1 = 8;
}

// The device's vertex-shader constant registers, with a note of the ones set
// so a program only receives values the game gave.
class VertexShaderRegisters {
public:
    Result Set(int start, const float* data, int count) {
        if (!data || !InRange(start, count)) return kInvalidCall;
        std::copy(data, data + 4 * count, values_.begin() + 4 * start);
        std::fill(set_.begin() + start, set_.begin() + start + count, true);
        return kOk;
    }
    Result Get(int start, float* data, int count) const {
        if (!data || !InRange(start, count)) return kInvalidCall;
        std::copy(values_.begin() + 4 * start, values_.begin() + 4 * (start + count), data);
        return kOk;
    }
    // Hands every run of set registers below `registers` to the program's
    // array `c`.
    void ApplyTo(ShaderProgram& program, int registers) const {
        const int end = std::min(registers, kMaxVertexShaderConstants);
        for (int first = 0; first < end;) {
            if (!set_[first]) {
                ++first;
                continue;
            }
            int last = first;
            while (last < end && set_[last])
                ++last;
            program.SetFloats("c", first, &values_[4 * first], 4 * (last - first));
            first = last;
        }
    }

private:
    static bool InRange(int start, int count) {
        return start >= 0 && count >= 0 && start + count <= kMaxVertexShaderConstants;
    }
    std::array<float, 4 * kMaxVertexShaderConstants> values_{};
    std::array<bool, kMaxVertexShaderConstants> set_{};
};

class CpuShaderProgram : public ShaderProgram {
public:
    struct Uniform {
        int location = -1;
        unsigned type = 0;      // the GL type for OpenGL programs, 0 otherwise
        int elements = 1;       // array size
        int componentsPer = 1;  // floats or ints per element
        std::vector<float> floats;
        std::vector<int> ints;
        bool dirty = false;
    };

    CpuShaderProgram(const void* owner, std::string vertexSource, std::string fragmentSource)
        : owner_(owner), vertexSource_(std::move(vertexSource)), fragmentSource_(std::move(fragmentSource)) {}

    bool SetFloats(std::string_view name, int first, const float* values, int count) override {
        Uniform* u = Find(name, first, count);
        if (!u || !values) return false;
        u->floats.resize(std::max<std::size_t>(u->floats.size(),
                                               static_cast<std::size_t>(first) * u->componentsPer + count));
        std::copy(values, values + count,
                  u->floats.begin() + static_cast<std::ptrdiff_t>(first) * u->componentsPer);
        u->dirty = true;
        return true;
    }
    bool SetInts(std::string_view name, int first, const int* values, int count) override {
        Uniform* u = Find(name, first, count);
        if (!u || !values) return false;
        u->ints.resize(std::max<std::size_t>(u->ints.size(),
                                             static_cast<std::size_t>(first) * u->componentsPer + count));
        std::copy(values, values + count,
                  u->ints.begin() + static_cast<std::ptrdiff_t>(first) * u->componentsPer);
        u->dirty = true;
        return true;
    }

    const void* Owner() const { return owner_; }
    // Array size of a declared uniform; 0 when the program does not declare
    // it (or declares nothing, accepting every name).
    int Elements(std::string_view name) const {
        const auto it = uniforms_.find(std::string(name));
        return it == uniforms_.end() || !declared_ ? 0 : it->second.elements;
    }
    const std::string& VertexSource() const { return vertexSource_; }
    const std::string& FragmentSource() const { return fragmentSource_; }
    // The floats last set for a uniform (empty when none were).
    std::vector<float> Floats(std::string_view name) const {
        const auto it = uniforms_.find(std::string(name));
        return it == uniforms_.end() ? std::vector<float>{} : it->second.floats;
    }

protected:
    // Programs that know their uniforms declare them; without declarations
    // every name is accepted.
    void Declare(const std::string& name, Uniform u) {
        uniforms_[name] = std::move(u);
        declared_ = true;
    }
    std::map<std::string, Uniform>& Uniforms() { return uniforms_; }

private:
    Uniform* Find(std::string_view name, int first, int count) {
        if (first < 0 || count < 0) return nullptr;
        auto it = uniforms_.find(std::string(name));
        if (it == uniforms_.end()) {
            if (declared_) return nullptr;
            it = uniforms_.emplace(std::string(name), Uniform{}).first;
        }
        Uniform& u = it->second;
        if (declared_ && static_cast<long>(first) * u.componentsPer + count >
                             static_cast<long>(u.elements) * u.componentsPer)
            return nullptr;
        return &u;
    }

    const void* owner_;
    std::string vertexSource_, fragmentSource_;
    std::map<std::string, Uniform> uniforms_;
    bool declared_ = false;
};

}  // namespace gfx
