#include "Zandrift/scene/mesh9.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/meshskin.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/core/messages.h"
#include "platform/math/math.h"

namespace {

constexpr char kSourceName[] = "mesh9.cpp";
constexpr std::size_t kMaterialBlockBytes = 16;
constexpr float kBoneWeightThreshold = 0.1f;
constexpr std::uint32_t kNoNeighbour = 0xFFFFFFFFu;

// Visits frames in pre-order (a frame, its child subtree, then its later
// siblings) while `visit` returns true; false when it stopped early.
template <class Visit>
bool WalkFrames(SMeshFrame* frame, Visit& visit) {
    for (; frame; frame = frame->sibling) {
        if (!visit(*frame)) return false;
        if (!WalkFrames(frame->firstChild, visit)) return false;
    }
    return true;
}

template <class Visit>
bool WalkFramesWithDepth(SMeshFrame* frame, int depth, Visit& visit) {
    for (; frame; frame = frame->sibling) {
        if (!visit(*frame, depth)) return false;
        if (!WalkFramesWithDepth(frame->firstChild, depth + 1, visit)) return false;
    }
    return true;
}

gfx::Material MaterialFromFile(const gfx::XMaterial& source) {
    gfx::Material material;
    material.diffuse = {source.diffuse.x, source.diffuse.y, source.diffuse.z, source.diffuse.w};
    material.specular = {source.specular.x, source.specular.y, source.specular.z, 0};
    material.emissive = {source.emissive.x, source.emissive.y, source.emissive.z, 0};
    material.power = source.power;
    return material;
}

// The material of a mesh that has none: grey diffuse and specular.
gfx::Material DefaultMaterial() {
    gfx::Material material;
    material.diffuse = material.specular = {0.5f, 0.5f, 0.5f, 0};
    return material;
}

// Vertex normals as the normalised sum of the normals of the triangles
// around each vertex, weighted by their area.
void ComputeNormals(gfx::XMesh& mesh) {
    mesh.normals.assign(mesh.positions.size(), math::Vec3{});
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const math::Vec3 n =
            math::Vec3Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        for (std::uint32_t v : {a, b, c})
            mesh.normals[v] += n;
    }
    for (math::Vec3& n : mesh.normals)
        if (math::Vec3LengthSq(n) > 0) n = math::Vec3Normalize(n);
}

// For each triangle edge, the triangle across it (vertices that share a
// file position count as one), or kNoNeighbour.
std::vector<std::uint32_t> ComputeAdjacency(const gfx::XMesh& mesh) {
    const std::size_t triangles = mesh.indices.size() / 3;
    std::vector<std::uint32_t> adjacency(triangles * 3, kNoNeighbour);
    auto point = [&mesh](std::uint32_t v) {
        return v < mesh.sourceVertices.size() ? mesh.sourceVertices[v] : v;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> open;  // directed edge -> its slot
    for (std::uint32_t t = 0; t < triangles; ++t) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t a = point(mesh.indices[3 * t + e]);
            const std::uint32_t b = point(mesh.indices[3 * t + (e + 1) % 3]);
            const auto across = open.find({b, a});
            if (across != open.end() && adjacency[across->second] == kNoNeighbour) {
                adjacency[across->second] = t;
                adjacency[3 * t + e] = across->second / 3;
                open.erase(across);
            } else {
                open.emplace(std::make_pair(a, b), 3 * t + e);
            }
        }
    }
    return adjacency;
}

float ReadFloat(const std::uint8_t* bytes) {
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The per-material data blocks of a data object, written into the
// container's materials from `*count` on, up to its material count. A block
// cut short by the end of the data is not read.
void ApplyMaterialData(const gfx::XDataObject& data, SMeshContainer& container, std::size_t* count) {
    const std::size_t blocks = data.bytes.size() / kMaterialBlockBytes;
    for (std::size_t block = 0; block < blocks && *count < container.materials.size(); ++block, ++*count) {
        const std::uint8_t* bytes = data.bytes.data() + block * kMaterialBlockBytes;
        gfx::Material& material = container.materials[*count];
        material.ambient = {ReadFloat(bytes), ReadFloat(bytes + 4), ReadFloat(bytes + 8), material.ambient.a};
        container.materialFlags[*count] = static_cast<std::uint16_t>(bytes[14] | (bytes[15] << 8));
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ShowFileNotFound(const std::string& file, int line) {
    char text[1024];
    FormatString(text, sizeof text, "File %s not found (%s: %d).\n", file.c_str(), kSourceName, line);
    DebugTrace("%s", text);
    platform::ShowMessage("Error", text);
}

// Calls `visit` for every container of every frame of the list.
template <class Visit>
void ForEachContainer(const std::vector<std::unique_ptr<SPhysicFrame>>& frames, Visit visit) {
    for (const auto& frame : frames)
        for (SMeshContainer* c = static_cast<SMeshFrame*>(frame.get())->meshContainer.get(); c;
             c = c->next.get())
            visit(*c);
}

void PlaceObject(CPhysicObject& object, const math::Matrix& pose) {
    object.SetTransform(pose, 1, 1, 0, 0);
    object.ResetHistory();
}

}  // namespace

// ---- Textures ----------------------------------------------------------------------------

void ReportTextureNotLoaded(const std::string& path, const std::string& reason) {
    DebugTrace("Texture %s not loaded: %s\n", path.c_str(), reason.c_str());
}

gfx::TexturePtr LoadMeshTexture(CMeshHost* host, const std::string& name, const std::string& meshFileName) {
    if (name.empty() || !host) return nullptr;
    if (gfx::TexturePtr cached = host->FindCachedTexture(name)) return cached;
    const std::string folder = FolderOf(meshFileName);
    const std::string candidates[] = {name, folder + FileNameOf(name),
                                      folder + "textures/" + FileNameOf(name)};
    std::string errors[std::size(candidates)];
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        if (gfx::TexturePtr texture = host->LoadTexture(candidates[i], &errors[i])) {
            host->CacheTexture(name, texture);
            return texture;
        }
    }
    for (std::size_t i = 0; i < std::size(candidates); ++i)
        ReportTextureNotLoaded(candidates[i], errors[i]);
    ShowFileNotFound(candidates[std::size(candidates) - 1], __LINE__);
    return nullptr;
}

// ---- Containers --------------------------------------------------------------------------

SMeshContainer::SMeshContainer() = default;
SMeshContainer::~SMeshContainer() = default;

std::unique_ptr<SMeshContainer> CMesh::CreateMeshContainer(const gfx::XMesh& source) {
    if (source.positions.empty()) return nullptr;
    auto container = std::make_unique<SMeshContainer>();
    container->name = source.name;
    container->mesh = source;
    if (container->mesh.normals.size() != container->mesh.positions.size()) ComputeNormals(container->mesh);
    const std::size_t materials = std::max<std::size_t>(source.materials.size(), 1);
    container->materials.resize(materials);
    container->textureNames.resize(materials);
    container->textures.resize(materials);
    container->materialFlags.assign(materials, 0);
    container->adjacency = ComputeAdjacency(container->mesh);
    if (source.materials.empty()) {
        container->materials[0] = DefaultMaterial();
    } else {
        for (std::size_t i = 0; i < materials; ++i) {
            container->materials[i] = MaterialFromFile(source.materials[i]);
            container->textureNames[i] = source.materials[i].textureFileName;
            container->textures[i] =
                LoadMeshTexture(m_pApplication, container->textureNames[i], m_szFileName);
        }
    }
    if (!container->IsSkinned()) return container;
    for (const gfx::XSkinWeights& bone : source.skin)
        container->boneOffsets.push_back(bone.offset);
    container->boneFrames.assign(source.skin.size(), nullptr);
    container->boneMatrices.assign(source.skin.size(), nullptr);
    if (gfx::Failed(GenerateSkinnedMesh(*this, *container))) {
        DebugTrace("%s: the skinned mesh %s could not be converted; it is left out.\n", m_szFileName.c_str(),
                   source.name.c_str());
        DestroyMeshContainer(*container);
        return nullptr;
    }
    return container;
}

void CMesh::DestroyMeshContainer(SMeshContainer& container) {
    for (gfx::TexturePtr& texture : container.textures) {
        if (texture && m_pApplication) m_pApplication->ReleaseCachedTexture(texture);
        texture.reset();
    }
    container.skinned.reset();
}

// ---- Loading -----------------------------------------------------------------------------

CMesh::CMesh() {
    flags = MeshFlags::kRender;
}

CMesh::~CMesh() {
    Destroy();
    Release();
}

void CMesh::SetFileName(CMeshHost* application, std::string_view fileName) {
    m_pApplication = application;
    m_szFileName = std::string(fileName);
    ShadowPass() = 0;
    m_vCenter = m_vWorldCenter = {};
    m_fRadius = 0;
    m_bLoaded = 1;
}

void CMesh::ReportFileNotFound(const std::string& file, int line) const {
    ShowFileNotFound(file, line);
}

SMeshFrame* CMesh::BuildFrame(const gfx::XFrame& source) {
    auto owned = std::make_unique<SMeshFrame>();
    SMeshFrame* frame = owned.get();
    frames.push_back(std::move(owned));
    frame->name = source.name;
    frame->transformation = source.transform;

    // Containers in file order; the per-material data that follows a mesh
    // belongs to it.
    std::vector<SMeshContainer*> bySource;
    std::unique_ptr<SMeshContainer>* tail = &frame->meshContainer;
    for (const gfx::XMesh& mesh : source.meshes) {
        *tail = CreateMeshContainer(mesh);
        bySource.push_back(tail->get());
        if (*tail) tail = &(*tail)->next;
    }
    std::vector<std::size_t> counts(bySource.size(), 0);
    for (const gfx::XDataObject& data : source.data) {
        if (data.guid != kMaterialDataGuid || data.meshesBefore == 0) continue;
        const std::size_t target = data.meshesBefore - 1;
        if (target < bySource.size() && bySource[target])
            ApplyMaterialData(data, *bySource[target], &counts[target]);
    }

    SMeshFrame** link = &frame->firstChild;
    for (const gfx::XFrame& child : source.children) {
        *link = BuildFrame(child);
        link = &(*link)->sibling;
    }
    return frame;
}

gfx::Result CMesh::Load(gfx::Device* device, const gfx::Caps* caps) {
    if (m_pRoot) Destroy();
    if (!m_bHoldsSharedEffect) {
        const gfx::Result effect = AcquireSkinningEffect(device);
        if (gfx::Failed(effect)) return effect;
        m_bHoldsSharedEffect = true;
    }
    m_pd3dDevice = device;
    m_pCaps = caps;

    std::string error;
    std::optional<gfx::XFile> file = gfx::ReadXFile(m_szFileName, error);
    if (!file) {
        DebugTrace("%s\n", error.c_str());
        ReportFileNotFound(m_szFileName, __LINE__);
        Destroy();
        return gfx::kFail;
    }
    for (const std::string& warning : file->warnings)
        DebugTrace("%s: %s\n", m_szFileName.c_str(), warning.c_str());

    // Several top-level frames hang under one unnamed root, so the world
    // matrix moves all of them.
    if (file->frames.size() == 1) {
        m_pRoot = BuildFrame(file->frames[0]);
    } else {
        m_pRoot = BuildFrame(gfx::XFrame{});
        SMeshFrame** link = &m_pRoot->firstChild;
        for (const gfx::XFrame& top : file->frames) {
            *link = BuildFrame(top);
            link = &(*link)->sibling;
        }
    }
    m_pDrivenFrame = m_pRoot;
    NameFrames(m_pRoot, nullptr);
    if (gfx::Failed(SetupBoneMatrixPointers())) {
        Destroy();
        return gfx::kFail;
    }
    if (!file->animationSets.empty()) {
        m_pAnimController[0] =
            std::make_unique<gfx::XAnimationController>(std::move(file->animationSets), file->ticksPerSecond);
        RegisterAnimationOutputs(*m_pAnimController[0]);
    }
    AdvanceAnimation(0);
    UpdateFrameMatrices(0);
    CalculateBoundingSphere();
    m_fShadowSize = 2.0f;
    m_nShadowGroup = -1;
    extent = {};
    return gfx::kOk;
}

bool CMesh::NameInUse(const std::string& name) const {
    return std::any_of(frames.begin(), frames.end(),
                       [&name](const auto& frame) { return frame->name == name; });
}

// Children are named before their parents and later siblings before earlier
// ones, so an unnamed frame under an unnamed parent gets a "NoName_%02d" name.
void CMesh::NameFrames(SMeshFrame* frame, SMeshFrame* parent) {
    frame->parent = parent;
    if (frame->firstChild) NameFrames(frame->firstChild, frame);
    if (frame->sibling) NameFrames(frame->sibling, parent);
    if (!frame->name.empty()) return;
    const bool namedParent = parent && !parent->name.empty();
    char name[512];
    for (int counter = 0;; ++counter) {
        if (namedParent)
            FormatString(name, sizeof name, "%s_%02d", parent->name.c_str(), counter);
        else
            FormatString(name, sizeof name, "NoName_%02d", counter);
        if (!NameInUse(name)) break;
    }
    frame->name = name;
}

gfx::Result CMesh::SetupBoneMatrixPointers() {
    std::size_t largest = 0;
    std::string missing;
    auto setup = [&](SMeshFrame& frame) {
        for (SMeshContainer* c = frame.meshContainer.get(); c; c = c->next.get()) {
            if (!c->IsSkinned()) continue;
            for (std::size_t bone = 0; bone < c->mesh.skin.size(); ++bone) {
                SMeshFrame* boneFrame = FindFrame(c->mesh.skin[bone].boneName);
                if (!boneFrame) {
                    missing = c->mesh.skin[bone].boneName;
                    return false;
                }
                c->boneFrames[bone] = boneFrame;
                c->boneMatrices[bone] = &boneFrame->combined;
            }
            largest = std::max(largest, c->mesh.skin.size());
        }
        return true;
    };
    if (!WalkFrames(m_pRoot, setup)) {
        DebugTrace("%s: the bone frame %s does not exist.\n", m_szFileName.c_str(), missing.c_str());
        return gfx::kFail;
    }
    if (m_BoneMatrices.size() < largest) m_BoneMatrices.resize(largest);
    return gfx::kOk;
}

void CMesh::RegisterAnimationOutputs(gfx::XAnimationController& controller) {
    auto reg = [&controller](SMeshFrame& frame) {
        if (!frame.name.empty()) controller.RegisterOutput(frame.name, &frame.transformation);
        return true;
    };
    WalkFrames(m_pRoot, reg);
}

// The centre of all vertices placed by their frames, and the largest
// distance of a vertex from it.
void CMesh::CalculateBoundingSphere() {
    math::Vec3 sum{};
    std::vector<math::Vec3> points;
    auto gather = [&](SMeshFrame& frame) {
        for (SMeshContainer* c = frame.meshContainer.get(); c; c = c->next.get())
            for (const math::Vec3& p : c->mesh.positions)
                points.push_back(math::Vec3TransformCoord(p, frame.combined));
        return true;
    };
    WalkFrames(m_pRoot, gather);
    m_vCenter = {};
    m_fRadius = 0;
    if (points.empty()) return;
    for (const math::Vec3& p : points)
        sum += p;
    m_vCenter = sum / static_cast<float>(points.size());
    for (const math::Vec3& p : points)
        m_fRadius = std::max(m_fRadius, math::Vec3Length(p - m_vCenter));
    UpdateCenter();
}

gfx::Result CMesh::Destroy() {
    DetachPhysicObjects();
    // The controllers write into the frames.
    for (auto& controller : m_pAnimController)
        controller.reset();
    ForEachContainer(frames, [this](SMeshContainer& c) { DestroyMeshContainer(c); });
    frames.clear();
    m_pRoot = m_pDrivenFrame = nullptr;
    if (m_bHoldsSharedEffect) ReleaseSkinningEffect();
    m_bHoldsSharedEffect = false;
    m_pd3dDevice = nullptr;
    return gfx::kOk;
}

void CMesh::Release() {
    for (auto& controller : m_pAnimController)
        controller.reset();
    m_BoneMatrices.clear();
    m_BoneMatrices.shrink_to_fit();
    m_bLoaded = 0;
}

// The objects belong to the application's table; they only lose their frame.
void CMesh::DetachPhysicObjects() {
    for (auto& frame : frames) {
        if (!frame->physicObject) continue;
        frame->physicObject->m_pFrame = nullptr;
        frame->physicObject = nullptr;
    }
}

void CMesh::RestoreDeviceObjects() {
    RestoreSkinningDeviceObjects();
}
void CMesh::InvalidateDeviceObjects() {
    InvalidateSkinningDeviceObjects();
}
void CMesh::DeleteDeviceObjects() {}

// ---- Matrices and animation --------------------------------------------------------------

void CMesh::SetTranslation(const math::Vec3& position) {
    m_World[3][0] = position.x;
    m_World[3][1] = position.y;
    m_World[3][2] = position.z;
}

void CMesh::Attach(SMeshFrame* frame, const math::Matrix* matrix, int keepPhysics) {
    m_pDrivenFrame = frame ? frame : m_pRoot;
    m_pAttachment = matrix;
    UpdateFrameMatrices(keepPhysics);
}

namespace {

void UpdateFrames(SMeshFrame* frame, const math::Matrix& parent, int keepPhysics) {
    for (; frame; frame = frame->sibling) {
        CPhysicObject* object = frame->physicObject;
        if (keepPhysics == 0) {
            frame->combined = frame->transformation * parent;
            if (object) PlaceObject(*object, frame->combined);
        } else if (!object) {
            frame->combined = frame->transformation * parent;
        }
        if (frame->firstChild) UpdateFrames(frame->firstChild, frame->combined, keepPhysics);
    }
}

}  // namespace

gfx::Result CMesh::UpdateFrameMatrices(int keepPhysics) {
    if (m_pAttachment) m_World = *m_pAttachment;
    if (!m_pDrivenFrame) return gfx::kOk;
    m_pDrivenFrame->transformation = m_World;
    UpdateFrames(m_pDrivenFrame, math::MatrixIdentity(), keepPhysics);
    UpdateCenter();
    return gfx::kOk;
}

void CMesh::UpdateCenter() {
    SMeshFrame* withObject = nullptr;
    auto find = [&withObject](SMeshFrame& frame) {
        if (!frame.physicObject) return true;
        withObject = &frame;
        return frame.physicObject->m_Body == nullptr;
    };
    WalkFrames(m_pRoot, find);
    if (withObject && withObject->physicObject->m_Body)
        m_vWorldCenter = math::Vec3TransformCoord(withObject->physicObject->m_Position, withObject->combined);
    else
        m_vWorldCenter = math::Vec3TransformCoord(m_vCenter, m_World);
}

void CMesh::AdvanceAnimation(float dt) {
    if (m_nAnimationSlot < 0 || m_nAnimationSlot >= kAnimationSlots) return;
    if (auto& controller = m_pAnimController[m_nAnimationSlot]) controller->AdvanceTime(dt);
}

void CMesh::PlayAnimation(int slot) {
    m_nAnimationSlot = slot;
    AdvanceAnimation(0);
}

gfx::Result CMesh::LoadAnimation(int slot, std::string_view fileName) {
    if (slot < 0 || slot >= kAnimationSlots) {
        DebugTrace("%s: animation slot %d is not one of 0 to %d.\n", m_szFileName.c_str(), slot,
                   kAnimationSlots - 1);
        return gfx::kInvalidCall;
    }
    std::string error;
    std::optional<gfx::XFile> file = gfx::ReadXFile(fileName, error);
    if (!file) {
        DebugTrace("%s\n", error.c_str());
        ReportFileNotFound(std::string(fileName), __LINE__);
        return gfx::kFail;
    }
    auto controller =
        std::make_unique<gfx::XAnimationController>(std::move(file->animationSets), file->ticksPerSecond);
    RegisterAnimationOutputs(*controller);
    m_pAnimController[slot] = std::move(controller);
    return gfx::kOk;
}

void CMesh::SetPriority(float priority) {
    m_fPriority = priority;
    if (m_pApplication) m_pApplication->UpdateRenderLists();
}

void CMesh::SetSkinningMethod(int method) {
    if (method == m_nSkinningMethod) return;
    m_nSkinningMethod = method;
    ForEachContainer(frames, [this](SMeshContainer& c) {
        if (c.IsSkinned()) GenerateSkinnedMesh(*this, c);
    });
}

// ---- Frames ------------------------------------------------------------------------------

SMeshFrame* CMesh::FindFrame(std::string_view name) const {
    SMeshFrame* found = nullptr;
    auto match = [&](SMeshFrame& frame) {
        if (frame.name != name) return true;
        found = &frame;
        return false;
    };
    WalkFrames(m_pRoot, match);
    return found;
}

SMeshFrame* CMesh::FindFirstPlainFrame() const {
    SMeshFrame* found = nullptr;
    auto match = [&](SMeshFrame& frame) {
        for (SMeshContainer* c = frame.meshContainer.get(); c; c = c->next.get()) {
            if (c->IsSkinned()) continue;
            found = &frame;
            return false;
        }
        return true;
    };
    WalkFrames(m_pRoot, match);
    return found;
}

int CMesh::ForAllFrames(FrameCallback callback, void* data) const {
    auto call = [&](SMeshFrame& frame) { return callback(&frame, data) != 0; };
    return WalkFrames(m_pRoot, call) ? 1 : 0;
}

void CMesh::DumpHierarchy() {
    UpdateFrameMatrices(0);
    auto dump = [](SMeshFrame& frame, int depth) {
        const std::string indent(static_cast<std::size_t>(depth), ' ');
        const int created = frame.physicObject && frame.physicObject->m_bCreated ? 1 : 0;
        if (frame.name.empty())
            DebugTrace("%snoname (%d,%d)\n", indent.c_str(), frame.hasShape, created);
        else
            DebugTrace("%s%s (%d,%d)\n", indent.c_str(), frame.name.c_str(), frame.hasShape, created);
        return true;
    };
    WalkFramesWithDepth(m_pRoot, 0, dump);
}

// ---- Physic objects ----------------------------------------------------------------------

void CMesh::CreateContainerObjects(SMeshFrame& frame, SMeshContainer& container) {
    const gfx::XMesh& mesh = container.mesh;
    if (container.IsSkinned()) {
        for (std::size_t bone = 0; bone < mesh.skin.size(); ++bone) {
            const gfx::XSkinWeights& weights = mesh.skin[bone];
            std::vector<math::Vec3> points;
            for (std::size_t i = 0; i < weights.vertices.size() && i < weights.weights.size(); ++i) {
                if (weights.weights[i] > kBoneWeightThreshold && weights.vertices[i] < mesh.positions.size())
                    points.push_back(math::Vec3TransformCoord(mesh.positions[weights.vertices[i]],
                                                              container.boneOffsets[bone]));
            }
            SMeshFrame* boneFrame = container.boneFrames[bone];
            if (points.size() < 2 || !boneFrame) continue;
            boneFrame->hasShape = 1;
            CPhysicObject* object = boneFrame->physicObject;
            if (!object || object->m_bCreated) continue;
            object->SetColor(1, 0, 0, 1);
            object->Create(m_pd3dDevice, &points[0].x, static_cast<int>(points.size()), nullptr, nullptr, 0);
            PlaceObject(*object, boneFrame->combined);
        }
        return;
    }
    if (mesh.positions.size() < 2) return;
    container.minimum = container.maximum = mesh.positions[0];
    for (const math::Vec3& p : mesh.positions) {
        container.minimum = math::Vec3Minimize(container.minimum, p);
        container.maximum = math::Vec3Maximize(container.maximum, p);
    }
    container.centre = (container.minimum + container.maximum) / 2;
    container.boundingRadius = 0;
    for (const math::Vec3& p : mesh.positions)
        container.boundingRadius = std::max(container.boundingRadius, math::Vec3Length(p - container.centre));
    frame.hasShape = 1;
    CPhysicObject* object = frame.physicObject;
    if (!object || object->m_bCreated) return;
    object->SetColor(1, 1, 0, 1);
    object->Create(m_pd3dDevice, &mesh.positions[0].x, static_cast<int>(mesh.positions.size()), nullptr,
                   mesh.indices.data(), static_cast<int>(mesh.indices.size()));
    PlaceObject(*object, frame.combined);
}

void CMesh::CreatePhysicObjects() {
    // Each object's stored bounds take in its frame's origin and the origins
    // of its child frames (where the joints are).
    auto bounds = [](SMeshFrame& frame) {
        SMeshFrame* parent = frame.Parent();
        if (!parent) return true;
        if (frame.physicObject) frame.physicObject->ExtendBounds({0, 0, 0});
        if (parent->physicObject)
            parent->physicObject->ExtendBounds(
                {frame.transformation[3][0], frame.transformation[3][1], frame.transformation[3][2]});
        return true;
    };
    WalkFrames(m_pRoot, bounds);

    constexpr std::uint32_t kExplicitShape = PhysicFlags::kPosition | PhysicFlags::kLength;
    auto create = [this](SMeshFrame& frame) {
        CPhysicObject* object = frame.physicObject;
        if (!frame.meshContainer && object && !object->m_bCreated &&
            (object->m_nFlags & kExplicitShape) == kExplicitShape) {
            object->SetColor(0, 1, 0, 1);
            object->Create(m_pd3dDevice, nullptr, 0, nullptr, nullptr, 0);
            PlaceObject(*object, frame.combined);
        }
        for (SMeshContainer* c = frame.meshContainer.get(); c; c = c->next.get())
            CreateContainerObjects(frame, *c);
        return true;
    };
    WalkFrames(m_pRoot, create);

    // Only now: a bone frame's object may come from a container of a frame
    // that the walk reaches after the bone frame itself.
    auto discard = [this](SMeshFrame& frame) {
        CPhysicObject* object = frame.physicObject;
        if (!object || object->m_bCreated) return true;
        frame.physicObject = nullptr;
        object->m_pFrame = nullptr;
        if (m_pApplication) m_pApplication->DeletePhysicObject(object);
        return true;
    };
    WalkFrames(m_pRoot, discard);
}

void CMesh::FreePhysicObjects() {
    auto free = [this](SMeshFrame& frame) {
        CPhysicObject* object = frame.physicObject;
        if (!object) return true;
        frame.physicObject = nullptr;
        object->m_pFrame = nullptr;
        if (m_pApplication) m_pApplication->DeletePhysicObject(object);
        return true;
    };
    WalkFrames(m_pRoot, free);
}

// ---- Textures and drawing ----------------------------------------------------------------

void CMesh::ReplaceTexture(const std::string& oldName, const std::string& newFile) {
    if (!m_pApplication) return;
    const gfx::TexturePtr old = m_pApplication->FindCachedTexture(oldName);
    // Untextured materials must not match a name that is not cached.
    if (!old) {
        DebugTrace("%s: no texture %s to replace.\n", m_szFileName.c_str(), oldName.c_str());
        return;
    }
    ForEachContainer(frames, [&](SMeshContainer& c) {
        for (std::size_t i = 0; i < c.textures.size(); ++i) {
            if (c.textures[i] != old) continue;
            m_pApplication->ReleaseCachedTexture(c.textures[i]);
            c.textureNames[i] = newFile;
            c.textures[i] = LoadMeshTexture(m_pApplication, newFile, m_szFileName);
        }
    });
    m_pApplication->ReleaseCachedTexture(old);
}

void CMesh::Render() {
    if (flags & MeshFlags::kRender) RenderMesh(*this);
}
