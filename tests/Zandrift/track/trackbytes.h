// Hand-made binary track files for the tests: a field-by-field writer of
// every file version, independent of the reader and writer under test.
// It is also the generator of the old-version fixtures in fixtures/
// (trackfile_versions_test.cpp checks that they are its output and
// rewrites them when ZD_UPDATE_FIXTURES is set).
//
// Layout by version: identifiers from 20, script from 21, rise and shoulder
// per gate from 13, start height and height scale from 12, terrain data
// inline up to 17 and as five names from 18, sky mesh name from 10, sky
// texture names from 20, gate meshes and scene groups from 11, shown flags
// from 19, terrain mode from 14, start transform from 15, image size mode
// from 17, check heights from 22. The gates, colours and start height are
// present for track kind 1 only.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/types.h"

namespace tracktest {

inline math::Matrix Translation(float x, float y, float z) {
    math::Matrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

struct RawGroup {
    std::string name;
    std::int32_t flags = 0;
    float priority = 0;
    std::vector<math::Matrix> worlds;
};

// Values a file holds; every one differs from the reader's default so a
// test can tell a field that was read from one that was not.
struct RawTrack {
    std::array<std::int32_t, 10> ids{11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::int32_t kind = 1;
    std::string script = "zd.DirectionalLightSetDirection(1,2,-1)";
    // profile kind, length, height, width, rise, shoulder
    std::vector<std::array<std::int32_t, 6>> gates{
        {1, 5000, 300, 2400, 7, 9}, {-1, 1500, 180, 2600, 0, 0}, {3, 4000, 101, 2000, -20, 300}};
    std::array<std::uint32_t, 3> colors{0xFF102030u, 0x80FFFFFFu, 0xFF405060u};
    float startHeight = -50;
    float heightScale = 800;
    std::int32_t gridSize = 16;
    float side = 3200;
    float heightRange = 2;
    std::array<std::string, 3> blobs{"", "", ""};
    std::array<std::string, 5> names{"textures/detail2.jpg", "tracks/colour.png", "tracks/ground.png",
                                     "tracks/track.png", "tracks/perimeter.png"};
    std::string gateMesh = "models/gates/gatesmall.x";
    std::string skyMesh = "models/sky/night.x";
    std::string skyTexture1 = "models/sky/textures/a.jpg";
    std::string skyTexture2 = "models/sky/textures/b.jpg";
    std::vector<math::Matrix> gateMeshes{Translation(100, 200, 0)};
    std::int32_t shown = 0;
    std::vector<RawGroup> groups{{"models/tree.x", 4, 1.5f, {Translation(1, 2, 3), Translation(4, 5, 6)}}};
    std::int32_t terrainMode = 2;
    math::Matrix startTransform = Translation(1000, 2000, -50);
    std::int32_t imageSizeMode = 1;
    float checkHeight = 7;  // check height i is checkHeight + i

    // Counts written instead of the true ones (damaged files).
    std::optional<std::int32_t> scriptLength, gateCount, gateMeshCount, groupCount, matrixCount;
    std::optional<std::int32_t> colorBlobSize;  // inline terrain
    // Replaces the height of cell 5 of the track grid (inline terrain).
    std::optional<float> cellHeight;
};

// Cell i of a grid: height i / 4 (+ 1000 for the perimeter), shadow height
// i, lit 1, spare 0.
inline std::string Cells(int gridSize, float offset) {
    std::string bytes;
    for (int i = 0; i < gridSize * gridSize; ++i) {
        const auto height = std::bit_cast<std::uint32_t>(offset + static_cast<float>(i) / 4);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<char>(height >> (8 * b)));
        bytes.push_back(static_cast<char>(i & 0xFF));
        bytes.push_back(static_cast<char>(i >> 8 & 0xFF));
        bytes.push_back(1);
        bytes.push_back(0);
    }
    return bytes;
}

class ByteSink {
public:
    void U32(std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<char>(v >> (8 * b)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Str(const std::string& s) {
        I32(static_cast<std::int32_t>(s.size()));
        bytes += s;
        bytes.push_back('\0');
    }
    void Mat(const math::Matrix& m) {
        for (const auto& row : m.m) {
            for (float v : row)
                F32(v);
        }
    }
    std::string bytes;
};

inline std::string TrackBytes(const RawTrack& t, int version) {
    ByteSink s;
    s.bytes.append("tra\0", 4);
    s.I32(version);
    if (version >= 20) {
        for (auto id : t.ids)
            s.I32(id);
    }
    s.I32(t.kind);
    if (version >= 21) {
        s.I32(t.scriptLength.value_or(static_cast<std::int32_t>(t.script.size())));
        s.bytes += t.script;
        s.bytes.push_back('\0');
    }
    if (t.kind == 1) {
        s.I32(t.gateCount.value_or(static_cast<std::int32_t>(t.gates.size())));
        for (const auto& g : t.gates) {
            for (int f = 0; f < (version >= 13 ? 6 : 4); ++f)
                s.I32(g[f]);
        }
        s.I32(0);
        for (auto c : t.colors)
            s.U32(c);
        if (version >= 12) s.F32(t.startHeight);
    }
    if (version >= 12) s.F32(t.heightScale);
    s.I32(t.gridSize);
    s.F32(t.side);
    s.F32(t.heightRange);
    if (version <= 17) {
        for (std::size_t i = 0; i < t.blobs.size(); ++i) {
            const auto size = static_cast<std::int32_t>(t.blobs[i].size());
            s.I32(i == 1 ? t.colorBlobSize.value_or(size) : size);
            s.bytes += t.blobs[i];
        }
        std::string track = Cells(t.gridSize, 0);
        if (t.cellHeight) {
            const auto h = std::bit_cast<std::uint32_t>(*t.cellHeight);
            for (int b = 0; b < 4; ++b)
                track[5 * 8 + b] = static_cast<char>(h >> (8 * b));
        }
        s.bytes += track + Cells(t.gridSize, 1000);
    } else {
        for (const auto& name : t.names)
            s.Str(name);
    }
    s.Str(t.gateMesh);
    if (version >= 10) s.Str(t.skyMesh);
    if (version >= 20) {
        s.Str(t.skyTexture1);
        s.Str(t.skyTexture2);
    }
    if (version >= 11) {
        s.I32(t.gateMeshCount.value_or(static_cast<std::int32_t>(t.gateMeshes.size())));
        for (const auto& m : t.gateMeshes) {
            s.Mat(m);
            if (version >= 19) s.I32(t.shown);
        }
        s.I32(t.groupCount.value_or(static_cast<std::int32_t>(t.groups.size())));
        for (const auto& g : t.groups) {
            s.Str(g.name);
            s.I32(g.flags);
            s.F32(g.priority);
            s.I32(t.matrixCount.value_or(static_cast<std::int32_t>(g.worlds.size())));
            for (const auto& m : g.worlds)
                s.Mat(m);
        }
    }
    if (version >= 14) s.I32(t.terrainMode);
    if (version >= 15) s.Mat(t.startTransform);
    if (version >= 17) s.I32(t.imageSizeMode);
    if (version >= 22) {
        for (int i = 0; i < 100; ++i)
            s.F32(t.checkHeight + static_cast<float>(i));
    }
    return s.bytes;
}

}  // namespace tracktest
