// Uniform storage shared by the shader programs of the devices: values are
// kept per uniform name until the program is next drawn with. The recording
// device's programs accept every name; the OpenGL program accepts the
// uniforms the linker reports and uploads the changed ones before a draw.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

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
