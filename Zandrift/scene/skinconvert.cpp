#include "Zandrift/scene/skinconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

#include "platform/math/math.h"

namespace {

constexpr std::uint32_t kPlainFvf = gfx::FVF::XYZ | gfx::FVF::Normal | gfx::FVF::Tex1;
// XYZB5 is the largest blend position format: five betas.
constexpr int kMaxBetas = 5;

// The position format with `betas` floats after the position (XYZ for none).
std::uint32_t BlendPositionFormat(int betas) {
    return betas == 0 ? gfx::FVF::XYZ : gfx::FVF::XYZRHW + 2 * static_cast<std::uint32_t>(betas);
}

template <class T>
void WriteAt(std::uint8_t* vertex, int offset, const T& value) {
    if (offset >= 0) std::memcpy(vertex + offset, &value, sizeof value);
}

// Position, normal and texture coordinates of source vertex v.
void WriteCommon(std::uint8_t* vertex, const gfx::FvfLayout& layout, const gfx::XMesh& mesh,
                 std::uint32_t v) {
    WriteAt(vertex, layout.position, mesh.positions[v]);
    WriteAt(vertex, layout.normal, v < mesh.normals.size() ? mesh.normals[v] : math::Vec3{});
    WriteAt(vertex, layout.texCoord[0], v < mesh.texCoords.size() ? mesh.texCoords[v] : math::Vec2{});
}

std::uint32_t AttributeOf(const gfx::XMesh& mesh, std::size_t face) {
    return face < mesh.attributes.size() ? mesh.attributes[face] : 0;
}

// Face numbers ordered by attribute, keeping file order within one.
std::vector<std::uint32_t> FacesByAttribute(const gfx::XMesh& mesh) {
    std::vector<std::uint32_t> faces(mesh.indices.size() / 3);
    std::iota(faces.begin(), faces.end(), 0u);
    std::stable_sort(faces.begin(), faces.end(), [&mesh](std::uint32_t a, std::uint32_t b) {
        return AttributeOf(mesh, a) < AttributeOf(mesh, b);
    });
    return faces;
}

// The distinct bones of a face's three vertices, in ascending order.
std::vector<std::uint32_t> FaceBones(const gfx::XMesh& mesh,
                                     const std::vector<std::vector<SInfluence>>& influences,
                                     std::uint32_t face) {
    std::vector<std::uint32_t> bones;
    for (int corner = 0; corner < 3; ++corner)
        for (const SInfluence& i : influences[mesh.indices[3 * face + corner]])
            bones.push_back(i.bone);
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    return bones;
}

// Faces in groups of one attribute whose bones fit a palette of `capacity`
// entries, filled greedily in face order. `order` lists the faces group by
// group; each group's face range indexes it.
struct Grouping {
    std::vector<SBoneCombination> groups;
    std::vector<std::uint32_t> order;
};

Grouping GroupFaces(const gfx::XMesh& mesh, const std::vector<std::vector<SInfluence>>& influences,
                    std::size_t capacity, std::size_t paletteLength) {
    Grouping g;
    std::vector<std::uint32_t> palette;
    auto close = [&] {
        if (g.groups.empty() || g.groups.back().faceCount == 0) return;
        SBoneCombination& group = g.groups.back();
        group.boneIds.assign(paletteLength, kUnusedBone);
        std::copy(palette.begin(), palette.end(), group.boneIds.begin());
    };
    auto open = [&](std::uint32_t attribute) {
        close();
        SBoneCombination group;
        group.attribId = attribute;
        group.faceStart = static_cast<std::uint32_t>(g.order.size());
        g.groups.push_back(group);
        palette.clear();
    };
    for (std::uint32_t face : FacesByAttribute(mesh)) {
        const std::vector<std::uint32_t> bones = FaceBones(mesh, influences, face);
        std::vector<std::uint32_t> joined = palette;
        for (std::uint32_t b : bones)
            if (std::find(joined.begin(), joined.end(), b) == joined.end()) joined.push_back(b);
        if (g.groups.empty() || g.groups.back().attribId != AttributeOf(mesh, face) ||
            joined.size() > capacity) {
            open(AttributeOf(mesh, face));
            joined = bones;
        }
        palette = std::move(joined);
        g.order.push_back(face);
        ++g.groups.back().faceCount;
    }
    close();
    return g;
}

// Writes one vertex of a group: blend fields from the group's palette.
using BlendWriter = void (*)(std::uint8_t* vertex, const gfx::FvfLayout& layout,
                             const std::vector<SInfluence>& influences, const SBoneCombination& group,
                             int weights);

// Each group gets its own copy of the vertices its faces use, in first-use order.
SDrawGeometry BuildGroupedGeometry(const gfx::XMesh& mesh,
                                   const std::vector<std::vector<SInfluence>>& influences, Grouping& grouping,
                                   std::uint32_t fvf, BlendWriter writeBlend) {
    SDrawGeometry out;
    out.fvf = fvf;
    const gfx::FvfLayout layout = gfx::ComputeFvfLayout(fvf);
    out.stride = layout.size;
    for (std::size_t g = 0; g < grouping.groups.size(); ++g) {
        SBoneCombination& group = grouping.groups[g];
        group.vertexStart = static_cast<std::uint32_t>(out.VertexCount());
        std::map<std::uint32_t, std::uint32_t> local;
        for (std::uint32_t f = group.faceStart; f < group.faceStart + group.faceCount; ++f) {
            const std::uint32_t face = grouping.order[f];
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t v = mesh.indices[3 * face + corner];
                auto [it, added] = local.emplace(v, static_cast<std::uint32_t>(out.VertexCount()));
                if (added) {
                    out.vertices.resize(out.vertices.size() + static_cast<std::size_t>(out.stride), 0);
                    std::uint8_t* vertex = out.vertices.data() + out.vertices.size() - out.stride;
                    WriteCommon(vertex, layout, mesh, v);
                    writeBlend(vertex, layout, influences[v], group, layout.blendWeights);
                }
                out.indices.push_back(it->second);
            }
        }
        group.vertexCount = static_cast<std::uint32_t>(out.VertexCount()) - group.vertexStart;
        // A blended mesh's subsets are its groups.
        out.ranges.push_back({static_cast<std::uint32_t>(g), group.faceStart, group.faceCount,
                              group.vertexStart, group.vertexCount});
    }
    return out;
}

int PalettePosition(const SBoneCombination& group, std::uint32_t bone) {
    const auto it = std::find(group.boneIds.begin(), group.boneIds.end(), bone);
    return it == group.boneIds.end() ? -1 : static_cast<int>(it - group.boneIds.begin());
}

// Weights by palette position (the last position's weight is implied).
void WritePositionalWeights(std::uint8_t* vertex, const gfx::FvfLayout& layout,
                            const std::vector<SInfluence>& influences, const SBoneCombination& group,
                            int weights) {
    for (const SInfluence& i : influences) {
        const int position = PalettePosition(group, i.bone);
        if (position >= 0 && position < weights) WriteAt(vertex, layout.blendWeight + 4 * position, i.weight);
    }
}

// Weights strongest first (the last implied) and the palette positions as
// bytes 0..3 of the index dword.
void WriteIndexedWeights(std::uint8_t* vertex, const gfx::FvfLayout& layout,
                         const std::vector<SInfluence>& influences, const SBoneCombination& group,
                         int weights) {
    std::uint32_t indices = 0;
    for (std::size_t k = 0; k < influences.size(); ++k) {
        const int position = std::max(0, PalettePosition(group, influences[k].bone));
        indices |= static_cast<std::uint32_t>(position) << (8 * k);
        if (static_cast<int>(k) < weights)
            WriteAt(vertex, layout.blendWeight + 4 * static_cast<int>(k), influences[k].weight);
    }
    WriteAt(vertex, layout.blendIndices, indices);
}

std::size_t MaxVertexInfluences(const std::vector<std::vector<SInfluence>>& influences) {
    std::size_t most = 1;
    for (const auto& list : influences)
        most = std::max(most, list.size());
    return most;
}

bool CheckSource(const gfx::XMesh& mesh, std::string* error) {
    for (std::uint32_t index : mesh.indices) {
        if (index < mesh.positions.size()) continue;
        if (error)
            *error = "a face uses vertex " + std::to_string(index) + " of " +
                     std::to_string(mesh.positions.size());
        return false;
    }
    return true;
}

}  // namespace

int SBoneCombination::HighestUsedPosition() const {
    for (int k = static_cast<int>(boneIds.size()) - 1; k >= 0; --k)
        if (boneIds[k] != kUnusedBone) return k;
    return -1;
}

const SAttributeRange* SDrawGeometry::FindRange(std::uint32_t attribId) const {
    for (const SAttributeRange& range : ranges)
        if (range.attribId == attribId) return &range;
    return nullptr;
}

gfx::Result DrawSubset(gfx::Device& device, const SDrawGeometry& geometry, std::uint32_t attribId) {
    const SAttributeRange* range = geometry.FindRange(attribId);
    if (!range || range->faceCount == 0) return gfx::kOk;
    device.SetFVF(geometry.fvf);
    return device.DrawIndexedPrimitiveUP(
        gfx::PrimitiveType::TriangleList, static_cast<int>(range->vertexStart),
        static_cast<int>(range->vertexCount), static_cast<int>(range->faceCount),
        geometry.indices.data() + 3 * range->faceStart, gfx::Format::Index32, geometry.vertices.data(),
        geometry.stride);
}

std::vector<std::vector<SInfluence>> GatherInfluences(const gfx::XMesh& mesh) {
    std::vector<std::vector<SInfluence>> out(mesh.positions.size());
    for (std::size_t bone = 0; bone < mesh.skin.size(); ++bone) {
        const gfx::XSkinWeights& skin = mesh.skin[bone];
        for (std::size_t i = 0; i < skin.vertices.size() && i < skin.weights.size(); ++i) {
            const float weight = skin.weights[i];
            if (skin.vertices[i] >= out.size() || !(weight > 0) || !std::isfinite(weight)) continue;
            out[skin.vertices[i]].push_back({static_cast<std::uint32_t>(bone), weight});
        }
    }
    for (std::vector<SInfluence>& list : out) {
        std::stable_sort(list.begin(), list.end(),
                         [](const SInfluence& a, const SInfluence& b) { return a.weight > b.weight; });
        if (list.size() > kMaxVertexInfluences) list.resize(kMaxVertexInfluences);
        if (list.empty()) list.push_back({0, 1});
        float sum = 0;
        for (const SInfluence& i : list)
            sum += i.weight;
        for (SInfluence& i : list)
            i.weight /= sum;
    }
    return out;
}

SDrawGeometry BuildPlainGeometry(const gfx::XMesh& mesh) {
    SDrawGeometry out;
    out.fvf = kPlainFvf;
    const gfx::FvfLayout layout = gfx::ComputeFvfLayout(kPlainFvf);
    out.stride = layout.size;
    out.vertices.assign(mesh.positions.size() * static_cast<std::size_t>(out.stride), 0);
    for (std::uint32_t v = 0; v < mesh.positions.size(); ++v)
        WriteCommon(out.vertices.data() + static_cast<std::size_t>(v) * out.stride, layout, mesh, v);
    for (std::uint32_t face : FacesByAttribute(mesh)) {
        const std::uint32_t attribute = AttributeOf(mesh, face);
        if (out.ranges.empty() || out.ranges.back().attribId != attribute)
            out.ranges.push_back({attribute, static_cast<std::uint32_t>(out.indices.size() / 3), 0, 0, 0});
        SAttributeRange& range = out.ranges.back();
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t v = std::min<std::uint32_t>(
                mesh.indices[3 * face + corner], static_cast<std::uint32_t>(mesh.positions.size()) - 1);
            out.indices.push_back(v);
        }
        ++range.faceCount;
    }
    // Vertex ranges: the span of the vertices each subset uses.
    for (SAttributeRange& range : out.ranges) {
        const auto first = out.indices.begin() + 3 * range.faceStart;
        const auto [lo, hi] = std::minmax_element(first, first + 3 * range.faceCount);
        range.vertexStart = *lo;
        range.vertexCount = *hi - *lo + 1;
    }
    return out;
}

bool ConvertToBlendedMesh(const gfx::XMesh& mesh, const std::vector<std::vector<SInfluence>>& influences,
                          SBlendedMesh* out, std::string* error) {
    if (!CheckSource(mesh, error)) return false;
    std::size_t faceInfluences = 1;
    for (std::uint32_t face = 0; face < mesh.indices.size() / 3; ++face)
        faceInfluences = std::max(faceInfluences, FaceBones(mesh, influences, face).size());
    const int betas = static_cast<int>(faceInfluences) - 1;
    if (betas > kMaxBetas) {
        if (error)
            *error = "a triangle uses " + std::to_string(faceInfluences) +
                     " bones; vertex blending weighs at most " + std::to_string(kMaxBetas + 1);
        return false;
    }
    Grouping grouping = GroupFaces(mesh, influences, faceInfluences, faceInfluences);
    const std::uint32_t fvf = BlendPositionFormat(betas) | gfx::FVF::Normal | gfx::FVF::Tex1;
    out->geometry = BuildGroupedGeometry(mesh, influences, grouping, fvf, WritePositionalWeights);
    out->influences = static_cast<int>(faceInfluences);
    out->combinations = std::move(grouping.groups);
    return true;
}

bool ConvertToIndexedBlendedMesh(const gfx::XMesh& mesh,
                                 const std::vector<std::vector<SInfluence>>& influences, int paletteEntries,
                                 SBlendedMesh* out, std::string* error) {
    if (!CheckSource(mesh, error)) return false;
    if (paletteEntries <= 0) {
        if (error) *error = "the mesh has no bones";
        return false;
    }
    const int perVertex = static_cast<int>(MaxVertexInfluences(influences));
    Grouping grouping = GroupFaces(mesh, influences, static_cast<std::size_t>(paletteEntries),
                                   static_cast<std::size_t>(paletteEntries));
    // The last beta holds the indices, so `perVertex` betas carry perVertex - 1 weights.
    const std::uint32_t fvf =
        BlendPositionFormat(perVertex) | gfx::FVF::LastBetaD3DColor | gfx::FVF::Normal | gfx::FVF::Tex1;
    out->geometry = BuildGroupedGeometry(mesh, influences, grouping, fvf, WriteIndexedWeights);
    out->influences = perVertex;
    out->combinations = std::move(grouping.groups);
    return true;
}

void UpdateSkinnedMesh(const gfx::XMesh& source, const std::vector<std::vector<SInfluence>>& influences,
                       const std::vector<math::Matrix>& boneMatrices, SDrawGeometry& destination) {
    const gfx::FvfLayout layout = gfx::ComputeFvfLayout(destination.fvf);
    const std::size_t count = std::min<std::size_t>(source.positions.size(), destination.VertexCount());
    for (std::size_t v = 0; v < count && v < influences.size(); ++v) {
        math::Vec3 position{}, normal{};
        const math::Vec3 restNormal = v < source.normals.size() ? source.normals[v] : math::Vec3{};
        for (const SInfluence& i : influences[v]) {
            if (i.bone >= boneMatrices.size()) continue;
            position += math::Vec3TransformCoord(source.positions[v], boneMatrices[i.bone]) * i.weight;
            normal += math::Vec3TransformNormal(restNormal, boneMatrices[i.bone]) * i.weight;
        }
        std::uint8_t* vertex = destination.vertices.data() + v * static_cast<std::size_t>(destination.stride);
        WriteAt(vertex, layout.position, position);
        WriteAt(vertex, layout.normal, normal);
    }
}
