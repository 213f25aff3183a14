#include "tools/trackassets/xwriter.h"

#include <charconv>
#include <cstddef>

#include "platform/math/vector.h"

namespace tools {

std::uint32_t ModelMesh::AddVertex(const math::Vec3& position, const math::Vec3& normal,
                                   const math::Vec2& uv) {
    positions.push_back(position);
    normals.push_back(normal);
    texCoords.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

void ModelMesh::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t material) {
    indices.insert(indices.end(), {a, b, c});
    faceMaterials.push_back(material);
}

void ModelMesh::AddQuad(const math::Vec3& a, const math::Vec3& b, const math::Vec3& c, const math::Vec3& d,
                        std::uint32_t material) {
    const math::Vec3 normal = math::Vec3Normalize(math::Vec3Cross(b - a, c - a));
    const std::uint32_t ia = AddVertex(a, normal, {0, 0});
    const std::uint32_t ib = AddVertex(b, normal, {1, 0});
    const std::uint32_t ic = AddVertex(c, normal, {1, 1});
    const std::uint32_t id = AddVertex(d, normal, {0, 1});
    AddTriangle(ia, ib, ic, material);
    AddTriangle(ia, ic, id, material);
}

void ModelMesh::AddBox(const math::Vec3& lo, const math::Vec3& hi, std::uint32_t material) {
    const math::Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Corner numbers of each face, counter-clockwise seen from outside.
    static constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    for (const auto& f : kFaces)
        AddQuad(c[f[0]], c[f[1]], c[f[2]], c[f[3]], material);
}

namespace {

class XText {
public:
    void Number(float value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text_.append(buffer, result.ptr);
    }
    void Number(std::size_t value) { text_ += std::to_string(value); }
    void Line(int depth, const std::string& line) {
        text_.append(static_cast<std::size_t>(depth), ' ');
        text_ += line;
        text_ += '\n';
    }
    void Indent(int depth) { text_.append(static_cast<std::size_t>(depth), ' '); }
    void Raw(const std::string& s) { text_ += s; }
    std::string Take() { return std::move(text_); }

    // "a;b;c;" for each item, items separated by ",\n" and the list ended by ";\n".
    template <typename Item, typename WriteItem>
    void List(int depth, const std::vector<Item>& items, WriteItem write) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            Indent(depth);
            write(items[i]);
            Raw(i + 1 < items.size() ? ",\n" : ";\n");
        }
    }

    void Vec3(const math::Vec3& v) { Number(v.x), Raw(";"), Number(v.y), Raw(";"), Number(v.z), Raw(";"); }

    void Faces(int depth, const std::vector<std::uint32_t>& indices) {
        Line(depth, std::to_string(indices.size() / 3) + ";");
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            Line(depth, "3;" + std::to_string(indices[i]) + "," + std::to_string(indices[i + 1]) + "," +
                            std::to_string(indices[i + 2]) + (i + 3 < indices.size() ? ";," : ";;"));
        }
    }

private:
    std::string text_;
};

void WriteMaterial(XText& x, int depth, const ModelMaterial& m) {
    x.Line(depth, "Material {");
    x.Indent(depth + 1);
    x.Number(m.diffuse.x), x.Raw(";"), x.Number(m.diffuse.y), x.Raw(";"), x.Number(m.diffuse.z), x.Raw(";");
    x.Number(m.diffuse.w), x.Raw(";;\n");
    x.Indent(depth + 1), x.Number(m.power), x.Raw(";\n");
    x.Indent(depth + 1), x.Vec3(m.specular), x.Raw(";\n");
    x.Indent(depth + 1), x.Vec3(m.emissive), x.Raw(";\n");
    if (!m.texture.empty()) x.Line(depth + 1, "TextureFilename { \"" + m.texture + "\"; }");
    x.Line(depth, "}");
}

// The game's per-material data block: the ambient colour, a reserved word
// and the flags word, one block per material in material order.
constexpr char kMaterialDataTemplate[] =
    "template MaterialExtra {\n"
    " <3B9865CE-AD1A-7E9F-631A-79BD221C289B>\n"
    " ColorRGB ambient;\n"
    " WORD reserved;\n"
    " WORD flags;\n"
    "}\n";

void WriteMaterialData(XText& x, int depth, const ModelMesh& mesh) {
    for (const ModelMaterial& material : mesh.materials) {
        x.Indent(depth), x.Raw("MaterialExtra { "), x.Vec3(material.ambient), x.Raw("; 0; 0; }\n");
    }
}

void WriteMesh(XText& x, int depth, const ModelMesh& mesh) {
    x.Line(depth, "Mesh " + mesh.name + " {");
    x.Line(depth + 1, std::to_string(mesh.positions.size()) + ";");
    x.List(depth + 1, mesh.positions, [&](const math::Vec3& p) { x.Vec3(p); });
    x.Faces(depth + 1, mesh.indices);

    x.Line(depth + 1, "MeshNormals {");
    x.Line(depth + 2, std::to_string(mesh.normals.size()) + ";");
    x.List(depth + 2, mesh.normals, [&](const math::Vec3& n) { x.Vec3(n); });
    x.Faces(depth + 2, mesh.indices);
    x.Line(depth + 1, "}");

    x.Line(depth + 1, "MeshTextureCoords {");
    x.Line(depth + 2, std::to_string(mesh.texCoords.size()) + ";");
    x.List(depth + 2, mesh.texCoords,
           [&](const math::Vec2& t) { x.Number(t.x), x.Raw(";"), x.Number(t.y), x.Raw(";"); });
    x.Line(depth + 1, "}");

    x.Line(depth + 1, "MeshMaterialList {");
    x.Line(depth + 2, std::to_string(mesh.materials.size()) + ";");
    x.Line(depth + 2, std::to_string(mesh.faceMaterials.size()) + ";");
    x.List(depth + 2, mesh.faceMaterials, [&](std::uint32_t m) { x.Number(static_cast<std::size_t>(m)); });
    for (const ModelMaterial& material : mesh.materials)
        WriteMaterial(x, depth + 2, material);
    x.Line(depth + 1, "}");
    x.Line(depth, "}");
}

void WriteFrame(XText& x, int depth, const ModelFrame& frame) {
    x.Line(depth, "Frame " + frame.name + " {");
    x.Line(depth + 1, "FrameTransformMatrix {");
    x.Indent(depth + 2);
    for (int i = 0; i < 16; ++i) {
        x.Number(frame.transform.m[i / 4][i % 4]);
        x.Raw(i < 15 ? "," : ";;\n");
    }
    x.Line(depth + 1, "}");
    if (!frame.mesh.Empty()) {
        WriteMesh(x, depth + 1, frame.mesh);
        WriteMaterialData(x, depth + 1, frame.mesh);
    }
    for (const ModelFrame& child : frame.children)
        WriteFrame(x, depth + 1, child);
    x.Line(depth, "}");
}

}  // namespace

std::string WriteXText(const std::vector<ModelFrame>& frames) {
    XText x;
    x.Raw("xof 0303txt 0032\n");
    x.Raw(kMaterialDataTemplate);
    for (const ModelFrame& frame : frames)
        WriteFrame(x, 0, frame);
    return x.Take();
}

}  // namespace tools
