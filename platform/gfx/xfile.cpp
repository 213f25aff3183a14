#include "platform/gfx/xfile.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "platform/core/paths.h"
#include "platform/gfx/xfile_syntax.h"
#include "platform/math/quaternion.h"

namespace gfx {
namespace {

using xsyntax::Document;
using xsyntax::Object;
using xsyntax::ParseError;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Reference chains and frame nesting deeper than this are refused (they come
// from reference cycles or hostile files and would exhaust the stack).
constexpr int kMaxDepth = 200;

std::string Line(std::uint32_t line) {
    return "line " + std::to_string(line) + ": ";
}

// Reads an object's member values in declared order. The syntax layer has
// checked every value against the object's template, so the counts here
// always match what is present.
class Fields {
public:
    Fields(const Document& doc, const Object& object) : doc_(doc), object_(object) {}

    // The line of the next value (for messages about it).
    std::uint32_t Line() const {
        return next_ < object_.fields.size() ? doc_.TokenAt(object_.fields[next_]).line : object_.line;
    }
    double Number() { return Next().number; }
    std::uint32_t Uint() { return static_cast<std::uint32_t>(Number()); }
    float Float() { return static_cast<float>(Number()); }
    std::string String() { return std::string(Next().text); }
    math::Vec2 Vec2() {
        const float u = Float();
        return {u, Float()};
    }
    math::Vec3 Vec3() {
        const float x = Float();
        const float y = Float();
        return {x, y, Float()};
    }
    math::Matrix Matrix() {
        math::Matrix m;
        for (auto& row : m.m)
            for (float& value : row)
                value = Float();
        return m;
    }
    // An index below `limit`; `what` names it in the message otherwise.
    std::uint32_t Index(std::uint32_t limit, const std::string& what) {
        const std::uint32_t line = Line();
        const std::uint32_t index = Uint();
        if (index >= limit)
            throw ParseError(line, what + " " + std::to_string(index) + " is out of range (" +
                                       std::to_string(limit) + " available)");
        return index;
    }

private:
    const xsyntax::Token& Next() {
        if (next_ >= object_.fields.size())
            throw ParseError(object_.line, "missing values in " + std::string(object_.type));
        return doc_.TokenAt(object_.fields[next_++]);
    }

    const Document& doc_;
    const Object& object_;
    std::size_t next_ = 0;
};

// Polygons of a mesh or of its normals: corner indices, face by face.
struct Faces {
    std::vector<std::uint32_t> start{0};  // face f spans corners [start[f], start[f + 1])
    std::vector<std::uint32_t> corners;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(start.size() - 1); }
    std::uint32_t Size(std::uint32_t face) const { return start[face + 1] - start[face]; }
};

Faces ReadFaces(Fields& fields, std::uint32_t count, std::uint32_t limit, const char* what) {
    Faces faces;
    faces.start.reserve(count + 1);
    for (std::uint32_t f = 0; f < count; ++f) {
        const std::uint32_t size = fields.Uint();
        for (std::uint32_t i = 0; i < size; ++i)
            faces.corners.push_back(fields.Index(limit, "face " + std::to_string(f) + ": " + what));
        faces.start.push_back(static_cast<std::uint32_t>(faces.corners.size()));
    }
    return faces;
}

std::uint32_t ExpectedKeyValues(std::uint32_t keyType) {
    switch (keyType) {
        case 0:
            return 4;
        case 1:
        case 2:
            return 3;
        case 4:
            return 16;
        default:
            return 0;
    }
}

template <typename Value>
void SortKeys(std::vector<XKey<Value>>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

bool IsCustom(const Object& object) {
    return !object.IsReference() && object.tmpl && !object.tmpl->builtIn;
}

class Builder {
public:
    explicit Builder(const Document& doc) : doc_(doc) {}

    XFile Build() {
        XFile file;
        for (const std::string& warning : doc_.Warnings())
            file.warnings.push_back(warning);
        std::size_t meshes = 0;
        for (const Object& object : doc_.Objects()) {
            if (object.type == "Frame") {
                file.frames.push_back(BuildFrame(object, 0));
            } else if (object.type == "Mesh") {
                XFrame holder;  // a mesh outside any frame gets an unnamed frame
                holder.meshes.push_back(BuildMesh(object));
                file.frames.push_back(std::move(holder));
                ++meshes;
            } else if (object.type == "AnimationSet") {
                file.animationSets.push_back(BuildAnimationSet(object));
            } else if (object.type == "AnimTicksPerSecond") {
                ReadTicksPerSecond(object, file);
            } else if (object.type == "Animation") {
                Warn(object.line, "animation outside an animation set ignored");
            } else if (IsCustom(object)) {
                file.data.push_back(BuildData(object, meshes));
            }
        }
        file.warnings.insert(file.warnings.end(), warnings_.begin(), warnings_.end());
        return file;
    }

private:
    void Warn(std::uint32_t line, const std::string& text) { warnings_.push_back(Line(line) + text); }

    // Calls visit(child, depth) for every child, references replaced by the
    // object they name (unknown names are skipped with a warning).
    // A reference to an object that is being built (an ancestor) is a
    // cycle and refused.
    template <typename Visit>
    void ForEachChild(const Object& parent, int depth, Visit&& visit) {
        if (depth > kMaxDepth) throw ParseError(parent.line, "objects nested too deeply");
        active_.push_back(&parent);
        for (const Object& child : parent.children) {
            if (!child.IsReference()) {
                visit(child, depth + 1);
                continue;
            }
            const Object* target = doc_.FindNamed(child.name);
            if (!target) {
                Warn(child.line, "reference to unknown object " + std::string(child.name) + " ignored");
                continue;
            }
            if (std::find(active_.begin(), active_.end(), target) != active_.end())
                throw ParseError(child.line, "reference to " + std::string(child.name) + " makes a cycle");
            visit(*target, depth + 1);
        }
        active_.pop_back();
    }

    // Frames and meshes built so far, weighed by their values. References
    // may repeat an object many times over; this bounds what a small file
    // can make the reader build.
    void Charge(const Object& object) {
        spent_ += 1 + object.fields.size();
        if (spent_ > budget_)
            throw ParseError(object.line, "references expand the model far beyond the size of the file");
    }

    XFrame BuildFrame(const Object& object, int depth) {
        Charge(object);
        XFrame frame;
        frame.name = std::string(object.name);
        ForEachChild(object, depth, [&](const Object& child, int childDepth) {
            if (child.type == "FrameTransformMatrix") {
                Fields fields(doc_, child);
                frame.transform = fields.Matrix();
            } else if (child.type == "Frame") {
                frame.children.push_back(BuildFrame(child, childDepth));
            } else if (child.type == "Mesh") {
                frame.meshes.push_back(BuildMesh(child));
            } else if (IsCustom(child)) {
                frame.data.push_back(BuildData(child, frame.meshes.size()));
            }
        });
        return frame;
    }

    XDataObject BuildData(const Object& object, std::size_t meshesBefore) {
        XDataObject data;
        data.templateName = object.tmpl->name;
        data.guid = object.tmpl->guid;
        data.name = std::string(object.name);
        data.bytes = object.bytes;
        data.meshesBefore = meshesBefore;
        for (const std::uint32_t index : object.fields) {
            const xsyntax::Token& token = doc_.TokenAt(index);
            if (token.kind == xsyntax::TokenKind::String)
                data.strings.emplace_back(token.text);
            else
                data.values.push_back(token.number);
        }
        return data;
    }

    XMesh BuildMesh(const Object& object) {
        Charge(object);
        XMesh mesh;
        mesh.name = std::string(object.name);
        Fields fields(doc_, object);
        const std::uint32_t vertexCount = fields.Uint();
        std::vector<math::Vec3> positions(vertexCount);
        for (math::Vec3& position : positions)
            position = fields.Vec3();
        const Faces faces = ReadFaces(fields, fields.Uint(), vertexCount, "vertex");

        const Object* normals = nullptr;
        const Object* texCoords = nullptr;
        const Object* materialList = nullptr;
        std::vector<const Object*> skin;
        ForEachChild(object, 0, [&](const Object& child, int) {
            if (child.type == "MeshNormals")
                normals = &child;
            else if (child.type == "MeshTextureCoords")
                texCoords = &child;
            else if (child.type == "MeshMaterialList")
                materialList = &child;
            else if (child.type == "SkinWeights")
                skin.push_back(&child);
            else if (IsCustom(child))
                mesh.data.push_back(BuildData(child, 0));
        });

        const std::vector<std::uint32_t> cornerVertex = normals
                                                            ? SplitByNormals(*normals, faces, positions, mesh)
                                                            : KeepPositions(faces, positions, mesh);
        if (texCoords) ReadTexCoords(*texCoords, vertexCount, mesh);
        const std::vector<std::uint32_t> faceMaterials =
            materialList ? ReadMaterialList(*materialList, faces.Count(), mesh)
                         : std::vector<std::uint32_t>();
        Triangulate(object, faces, cornerVertex, faceMaterials, mesh);
        if (!skin.empty()) {
            const std::vector<std::vector<std::uint32_t>> copies = CopiesOfPositions(mesh, vertexCount);
            for (const Object* weights : skin)
                mesh.skin.push_back(ReadSkinWeights(*weights, copies));
        }
        return mesh;
    }

    static std::vector<std::uint32_t> KeepPositions(const Faces& faces,
                                                    const std::vector<math::Vec3>& positions, XMesh& mesh) {
        mesh.positions = positions;
        mesh.sourceVertices.resize(positions.size());
        std::iota(mesh.sourceVertices.begin(), mesh.sourceVertices.end(), 0u);
        return faces.corners;
    }

    // One vertex per distinct (position, normal) pair of the face corners:
    // a position keeps its index with the normal of its first use; further
    // pairs are appended in order of first use. Gives each corner's vertex.
    std::vector<std::uint32_t> SplitByNormals(const Object& object, const Faces& faces,
                                              const std::vector<math::Vec3>& positions, XMesh& mesh) {
        Fields fields(doc_, object);
        std::vector<math::Vec3> normals(fields.Uint());
        for (math::Vec3& normal : normals)
            normal = fields.Vec3();
        const Faces normalFaces =
            ReadFaces(fields, fields.Uint(), static_cast<std::uint32_t>(normals.size()), "normal");
        if (normalFaces.Count() != faces.Count())
            throw ParseError(object.line, "MeshNormals has " + std::to_string(normalFaces.Count()) +
                                              " faces but the mesh has " + std::to_string(faces.Count()));
        for (std::uint32_t f = 0; f < faces.Count(); ++f) {
            if (normalFaces.Size(f) != faces.Size(f))
                throw ParseError(object.line, "MeshNormals face " + std::to_string(f) + " has " +
                                                  std::to_string(normalFaces.Size(f)) +
                                                  " corners but the mesh face " +
                                                  std::to_string(faces.Size(f)));
        }

        const auto vertexCount = static_cast<std::uint32_t>(positions.size());
        mesh.sourceVertices.resize(vertexCount);
        std::iota(mesh.sourceVertices.begin(), mesh.sourceVertices.end(), 0u);
        std::vector<std::uint32_t> vertexNormal(vertexCount, kNone);
        std::unordered_map<std::uint64_t, std::uint32_t> added;
        std::vector<std::uint32_t> cornerVertex(faces.corners.size());
        for (std::size_t c = 0; c < faces.corners.size(); ++c) {
            const std::uint32_t p = faces.corners[c];
            const std::uint32_t n = normalFaces.corners[c];
            if (vertexNormal[p] == kNone) vertexNormal[p] = n;
            if (vertexNormal[p] == n) {
                cornerVertex[c] = p;
                continue;
            }
            const auto [it, inserted] = added.try_emplace(
                (std::uint64_t{p} << 32) | n, static_cast<std::uint32_t>(mesh.sourceVertices.size()));
            if (inserted) {
                mesh.sourceVertices.push_back(p);
                vertexNormal.push_back(n);
            }
            cornerVertex[c] = it->second;
        }

        mesh.positions.reserve(mesh.sourceVertices.size());
        mesh.normals.reserve(mesh.sourceVertices.size());
        for (std::size_t v = 0; v < mesh.sourceVertices.size(); ++v) {
            mesh.positions.push_back(positions[mesh.sourceVertices[v]]);
            mesh.normals.push_back(vertexNormal[v] == kNone ? math::Vec3{} : normals[vertexNormal[v]]);
        }
        return cornerVertex;
    }

    void ReadTexCoords(const Object& object, std::uint32_t vertexCount, XMesh& mesh) {
        Fields fields(doc_, object);
        const std::uint32_t count = fields.Uint();
        if (count != vertexCount)
            throw ParseError(object.line, "MeshTextureCoords has " + std::to_string(count) +
                                              " coordinates but the mesh has " + std::to_string(vertexCount) +
                                              " vertices");
        std::vector<math::Vec2> coords(count);
        for (math::Vec2& uv : coords)
            uv = fields.Vec2();
        mesh.texCoords.reserve(mesh.sourceVertices.size());
        for (const std::uint32_t source : mesh.sourceVertices)
            mesh.texCoords.push_back(coords[source]);
    }

    // Materials into the mesh; gives the material of every face. Faces past
    // the end of the list take its last entry.
    std::vector<std::uint32_t> ReadMaterialList(const Object& object, std::uint32_t faceCount, XMesh& mesh) {
        Fields fields(doc_, object);
        const std::uint32_t materialCount = fields.Uint();
        std::vector<std::uint32_t> faceMaterials(fields.Uint());
        for (std::uint32_t& material : faceMaterials)
            material = fields.Index(std::max(materialCount, 1u), "material");
        ForEachChild(object, 0, [&](const Object& child, int) {
            if (child.type == "Material") mesh.materials.push_back(BuildMaterial(child));
        });
        if (mesh.materials.size() != materialCount)
            throw ParseError(object.line, "MeshMaterialList names " + std::to_string(materialCount) +
                                              " materials but holds " +
                                              std::to_string(mesh.materials.size()));
        const std::uint32_t last = faceMaterials.empty() ? 0 : faceMaterials.back();
        faceMaterials.resize(faceCount, last);
        return faceMaterials;
    }

    XMaterial BuildMaterial(const Object& object) {
        Fields fields(doc_, object);
        XMaterial material;
        const math::Vec3 rgb = fields.Vec3();
        material.diffuse = {rgb.x, rgb.y, rgb.z, fields.Float()};
        material.power = fields.Float();
        material.specular = fields.Vec3();
        material.emissive = fields.Vec3();
        ForEachChild(object, 0, [&](const Object& child, int) {
            if (child.type != "TextureFilename") return;
            Fields name(doc_, child);
            material.textureFileName = name.String();
        });
        return material;
    }

    void Triangulate(const Object& object, const Faces& faces, const std::vector<std::uint32_t>& cornerVertex,
                     const std::vector<std::uint32_t>& faceMaterials, XMesh& mesh) {
        for (std::uint32_t f = 0; f < faces.Count(); ++f) {
            const std::uint32_t size = faces.Size(f);
            if (size < 3) {
                Warn(object.line, "face " + std::to_string(f) + " of mesh " + std::string(object.name) +
                                      " has " + std::to_string(size) + " corners; skipped");
                continue;
            }
            const std::uint32_t* corner = cornerVertex.data() + faces.start[f];
            for (std::uint32_t i = 1; i + 1 < size; ++i) {
                mesh.indices.insert(mesh.indices.end(), {corner[0], corner[i], corner[i + 1]});
                mesh.attributes.push_back(faceMaterials.empty() ? 0 : faceMaterials[f]);
            }
        }
    }

    // The vertices added by splitting, listed by the position they copy.
    static std::vector<std::vector<std::uint32_t>> CopiesOfPositions(const XMesh& mesh,
                                                                     std::uint32_t vertexCount) {
        std::vector<std::vector<std::uint32_t>> copies(vertexCount);
        for (std::size_t v = vertexCount; v < mesh.sourceVertices.size(); ++v)
            copies[mesh.sourceVertices[v]].push_back(static_cast<std::uint32_t>(v));
        return copies;
    }

    XSkinWeights ReadSkinWeights(const Object& object,
                                 const std::vector<std::vector<std::uint32_t>>& copies) {
        Fields fields(doc_, object);
        XSkinWeights bone;
        bone.boneName = fields.String();
        std::vector<std::uint32_t> vertices(fields.Uint());
        for (std::uint32_t& vertex : vertices)
            vertex = fields.Index(static_cast<std::uint32_t>(copies.size()),
                                  "skin weight of bone " + bone.boneName + ": vertex");
        for (const std::uint32_t vertex : vertices) {
            const float weight = fields.Float();
            bone.vertices.push_back(vertex);
            bone.weights.push_back(weight);
            for (const std::uint32_t copy : copies[vertex]) {
                bone.vertices.push_back(copy);
                bone.weights.push_back(weight);
            }
        }
        bone.offset = fields.Matrix();
        return bone;
    }

    XAnimationSet BuildAnimationSet(const Object& object) {
        XAnimationSet set;
        set.name = std::string(object.name);
        ForEachChild(object, 0, [&](const Object& child, int) {
            if (child.type != "Animation") return;
            std::optional<XAnimation> animation = BuildAnimation(child);
            if (animation) set.animations.push_back(std::move(*animation));
        });
        return set;
    }

    // The frame an animation drives is named by a reference; it is kept as
    // a name (animation files may hold no frames at all).
    std::optional<XAnimation> BuildAnimation(const Object& object) {
        XAnimation animation;
        animation.name = std::string(object.name);
        for (const Object& child : object.children) {
            if (child.IsReference())
                animation.frameName = std::string(child.name);
            else if (child.type == "AnimationKey")
                ReadKeys(child, animation);
        }
        if (animation.frameName.empty()) {
            Warn(object.line, "animation without a frame reference ignored");
            return std::nullopt;
        }
        SortKeys(animation.rotationKeys);
        SortKeys(animation.scaleKeys);
        SortKeys(animation.positionKeys);
        SortKeys(animation.matrixKeys);
        return animation;
    }

    void ReadKeys(const Object& object, XAnimation& animation) {
        Fields fields(doc_, object);
        const std::uint32_t typeLine = fields.Line();
        const std::uint32_t type = fields.Uint();
        const std::uint32_t expected = ExpectedKeyValues(type);
        if (expected == 0) throw ParseError(typeLine, "unknown animation key type " + std::to_string(type));
        const std::uint32_t count = fields.Uint();
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t line = fields.Line();
            const std::uint32_t time = fields.Uint();
            const std::uint32_t values = fields.Uint();
            if (values != expected)
                throw ParseError(line, "animation key " + std::to_string(k) + " of type " +
                                           std::to_string(type) + " has " + std::to_string(values) +
                                           " values; " + std::to_string(expected) + " expected");
            if (type == 0) {
                const float w = fields.Float();
                const math::Vec3 xyz = fields.Vec3();
                const math::Quat q = math::QuaternionNormalize({xyz.x, xyz.y, xyz.z, w});
                if (math::QuaternionLengthSq(q) == 0) throw ParseError(line, "rotation key of zero length");
                animation.rotationKeys.push_back({time, q});
            } else if (type == 1) {
                animation.scaleKeys.push_back({time, fields.Vec3()});
            } else if (type == 2) {
                animation.positionKeys.push_back({time, fields.Vec3()});
            } else {
                animation.matrixKeys.push_back({time, fields.Matrix()});
            }
        }
    }

    void ReadTicksPerSecond(const Object& object, XFile& file) {
        Fields fields(doc_, object);
        const std::uint32_t ticks = fields.Uint();
        if (ticks == 0)
            Warn(object.line, "AnimTicksPerSecond 0 ignored");
        else
            file.ticksPerSecond = ticks;
    }

    const Document& doc_;
    std::vector<std::string> warnings_;
    std::vector<const Object*> active_;
    std::size_t spent_ = 0;
    std::size_t budget_ = 8 * doc_.TokenCount() + 4096;
};

const XFrame* FindFrameIn(const std::vector<XFrame>& frames, std::string_view name) {
    for (const XFrame& frame : frames) {
        if (frame.name == name) return &frame;
        if (const XFrame* found = FindFrameIn(frame.children, name)) return found;
    }
    return nullptr;
}

}  // namespace

const XFrame* XFile::FindFrame(std::string_view name) const {
    return FindFrameIn(frames, name);
}

std::optional<XFile> ParseXFile(std::string_view content, std::string_view fileName, std::string& error) {
    try {
        Document doc;
        doc.Parse(content);
        return Builder(doc).Build();
    } catch (const ParseError& fault) {
        error = std::string(fileName) + ", line " + std::to_string(fault.Line()) + ": " + fault.what();
    } catch (const std::bad_alloc&) {
        error = std::string(fileName) + ": out of memory";
    }
    return std::nullopt;
}

std::optional<XFile> ReadXFile(std::string_view fileName, std::string& error) {
    std::string content;
    if (!platform::ReadFileBytes(fileName, content)) {
        error = std::string(fileName) + ": cannot open the file";
        return std::nullopt;
    }
    return ParseXFile(content, fileName, error);
}

}  // namespace gfx
