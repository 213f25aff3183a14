#include "Zandrift/scene/physicobject.h"

#include <algorithm>
#include <cmath>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/physic.h"
#include "Zandrift/scene/physicmesh.h"
#include "ode-ext/cone.h"
#include "ode-ext/massext.h"
#include "platform/core/messages.h"
#include "platform/math/math.h"
#include "platform/math/ode_convert.h"

namespace {

constexpr float kPadding = 50;
constexpr float kHalfPi = 1.5707964f;
constexpr int kDebugSegments = 20;
// The smallest size a mass is computed with: a flat frame (one side 0) would
// give no mass at all, which the physics library refuses.
constexpr dReal kMinMassSize = 1;

bool IsCapsule(int type) {
    return type >= kShapeCapsuleX && type <= kShapeCapsuleZ;
}
bool IsCone(int type) {
    return type >= kShapeConeX && type <= kShapeConeZ;
}
// 0, 1 or 2 for the x, y or z axis of a capsule or cone type.
int AxisOf(int type) {
    return (type - kShapeCapsuleX) % 3;
}

float Coordinate(const float* points, int i, int axis) {
    return points[3 * i + axis];
}

void Report(const char* format, const char* detail) {
    char text[512];
    FormatString(text, sizeof text, format, detail);
    DebugTrace("%s\n", text);
    platform::ShowMessage("Physic object", text);
}

const char* ShapeName(int type) {
    static const char* const kNames[] = {"?",    "box",  "capsule", "capsule", "capsule",
                                         "cone", "cone", "cone",    "sphere",  "triangle mesh"};
    return type >= 1 && type <= 9 ? kNames[type] : kNames[0];
}

// A size a geom can take: not negative and finite.
dReal GeomSize(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

dReal MassSize(float v) {
    return std::max(GeomSize(v), kMinMassSize);
}

gfx::Material SolidMaterial(float r, float g, float b, float a) {
    gfx::Material m;
    m.diffuse = {r, g, b, a};
    m.ambient = m.diffuse;
    return m;
}

void AddTriangle(SDebugMesh& mesh, int a, int b, int c) {
    mesh.indices.push_back(static_cast<std::uint16_t>(a));
    mesh.indices.push_back(static_cast<std::uint16_t>(b));
    mesh.indices.push_back(static_cast<std::uint16_t>(c));
}

// Triangles between two rings of n + 1 vertices starting at `lower` and
// `upper`.
void AddBand(SDebugMesh& mesh, int lower, int upper, int n) {
    for (int i = 0; i < n; ++i) {
        AddTriangle(mesh, lower + i, lower + i + 1, upper + i);
        AddTriangle(mesh, upper + i, lower + i + 1, upper + i + 1);
    }
}

// A ring of n + 1 vertices (the seam doubled) around the z axis at height z
// with the given ring radius; normals from the function of the angle.
template <class NormalFn>
int AddRing(SDebugMesh& mesh, int n, float ringRadius, float z, NormalFn normal) {
    const int first = static_cast<int>(mesh.vertices.size());
    for (int i = 0; i <= n; ++i) {
        const float a = 2 * static_cast<float>(M_PI) * i / n;
        mesh.vertices.push_back({{ringRadius * std::cos(a), ringRadius * std::sin(a), z}, normal(a)});
    }
    return first;
}

}  // namespace

// ---- Debug meshes ------------------------------------------------------------

SDebugMesh CreateCapsuleMesh(float radius, float cylinderLength, int segments) {
    SDebugMesh mesh;
    const int n = std::max(segments, 4);
    const int rings = n / 4;
    const float half = cylinderLength / 2;
    // Each hemisphere: bands from the equator to the pole, each with its own
    // two rings of vertices.
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < rings; ++k) {
            int ring[2];
            for (int j = 0; j < 2; ++j) {
                const float lat = kHalfPi * (k + j) / rings;
                const float c = std::cos(lat), s = std::sin(lat);
                ring[j] = AddRing(mesh, n, radius * c, side * (half + radius * s), [&](float a) {
                    return math::Vec3{c * std::cos(a), c * std::sin(a), side * s};
                });
            }
            if (side > 0)
                AddBand(mesh, ring[0], ring[1], n);
            else
                AddBand(mesh, ring[1], ring[0], n);
        }
    }
    const auto outward = [](float a) { return math::Vec3{std::cos(a), std::sin(a), 0}; };
    const int bottom = AddRing(mesh, n, radius, -half, outward);
    const int top = AddRing(mesh, n, radius, half, outward);
    AddBand(mesh, bottom, top, n);
    return mesh;
}

SDebugMesh CreateConeMesh(float radius, float height, int segments) {
    SDebugMesh mesh;
    const int n = std::max(segments, 3);
    const float r = radius != 0 ? radius : 1;
    const float h = height != 0 ? height : 1;
    const auto side = [&](float a) { return math::Vec3{std::cos(a) * h / r, std::sin(a) * h / r, r / h}; };
    const int rim = AddRing(mesh, n, radius, 0, side);
    const int apex = AddRing(mesh, n, 0, height, side);
    for (int i = 0; i < n; ++i)
        AddTriangle(mesh, rim + i, rim + i + 1, apex + i);
    const auto down = [](float) { return math::Vec3{0, 0, -1}; };
    const int base = AddRing(mesh, n, radius, 0, down);
    const int centre = AddRing(mesh, n, 0, 0, down);
    for (int i = 0; i < n; ++i)
        AddTriangle(mesh, base + i + 1, base + i, centre + i);
    return mesh;
}

SDebugMesh CreateBoxMesh(const math::Vec3& size) {
    SDebugMesh mesh;
    const float h[3] = {size.x / 2, size.y / 2, size.z / 2};
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int first = static_cast<int>(mesh.vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                float p[3], nrm[3] = {0, 0, 0};
                p[axis] = sign * h[axis];
                p[u] = ((corner == 1 || corner == 2) ? 1 : -1) * h[u];
                p[v] = (corner >= 2 ? 1 : -1) * h[v] * sign;
                nrm[axis] = static_cast<float>(sign);
                mesh.vertices.push_back({{p[0], p[1], p[2]}, {nrm[0], nrm[1], nrm[2]}});
            }
            AddTriangle(mesh, first, first + 1, first + 2);
            AddTriangle(mesh, first, first + 2, first + 3);
        }
    }
    return mesh;
}

SDebugMesh CreateSphereMesh(float radius, int slices, int stacks) {
    SDebugMesh mesh;
    const int n = std::max(slices, 3);
    const int m = std::max(stacks, 2);
    mesh.vertices.push_back({{0, 0, radius}, {0, 0, 1}});
    for (int k = 1; k < m; ++k) {
        const float polar = static_cast<float>(M_PI) * k / m;
        for (int i = 0; i < n; ++i) {
            const float a = 2 * static_cast<float>(M_PI) * i / n;
            const math::Vec3 d{std::sin(polar) * std::cos(a), std::sin(polar) * std::sin(a), std::cos(polar)};
            mesh.vertices.push_back({d * radius, d});
        }
    }
    mesh.vertices.push_back({{0, 0, -radius}, {0, 0, -1}});
    const int last = static_cast<int>(mesh.vertices.size()) - 1;
    auto at = [n](int ring, int i) { return 1 + ring * n + i % n; };
    for (int i = 0; i < n; ++i)
        AddTriangle(mesh, 0, at(0, i), at(0, i + 1));
    for (int k = 0; k + 1 < m - 1; ++k) {
        for (int i = 0; i < n; ++i) {
            AddTriangle(mesh, at(k, i), at(k + 1, i), at(k + 1, i + 1));
            AddTriangle(mesh, at(k, i), at(k + 1, i + 1), at(k, i + 1));
        }
    }
    for (int i = 0; i < n; ++i)
        AddTriangle(mesh, last, at(m - 2, i + 1), at(m - 2, i));
    return mesh;
}

// ---- Fitting ---------------------------------------------------------------------

namespace {

int ComparePoint(const void* a, const void* b, int axis) {
    const float pa = static_cast<const float*>(a)[axis];
    const float pb = static_cast<const float*>(b)[axis];
    return pa < pb ? -1 : (pb < pa ? 1 : 0);
}

// Per axis: the mean of the lower half of the coordinates and of the rest.
void RobustAxis(const float* points, int n, int axis, float* low, float* high) {
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = Coordinate(points, i, axis);
    const int h = n / 2;
    std::nth_element(values.begin(), values.begin() + h, values.end());
    double lowSum = 0, highSum = 0;
    for (int i = 0; i < h; ++i)
        lowSum += values[i];
    for (int i = h; i < n; ++i)
        highSum += values[i];
    *low = static_cast<float>(lowSum / h);
    *high = static_cast<float>(highSum / (n - h));
}

}  // namespace

int ComparePointX(const void* a, const void* b) {
    return ComparePoint(a, b, 0);
}
int ComparePointY(const void* a, const void* b) {
    return ComparePoint(a, b, 1);
}
int ComparePointZ(const void* a, const void* b) {
    return ComparePoint(a, b, 2);
}

void FitBox(math::Vec3* centre, math::Vec3* size, const float* points, int n, bool minMax, bool pad) {
    float c[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    if (n > 0 && points) {
        // One point has no lower and upper half: it is fitted by its extent.
        const bool extent = minMax || n < 2;
        for (int axis = 0; axis < 3; ++axis) {
            float lo = Coordinate(points, 0, axis), hi = lo;
            if (extent) {
                for (int i = 1; i < n; ++i) {
                    lo = std::min(lo, Coordinate(points, i, axis));
                    hi = std::max(hi, Coordinate(points, i, axis));
                }
            } else {
                RobustAxis(points, n, axis, &lo, &hi);
            }
            c[axis] = (lo + hi) / 2;
            s[axis] = hi - lo;
        }
    }
    if (pad) {
        for (float& v : s)
            v += kPadding;
    }
    *centre = {c[0], c[1], c[2]};
    *size = {s[0], s[1], s[2]};
}

void FitShape(math::Vec3* centre, float* radius, float* length, float* cylinderLength, const float* points,
              int n, int shapeType, bool minMax, bool pad) {
    math::Vec3 size;
    FitBox(centre, &size, points, n, minMax, pad);
    const float s[3] = {size.x, size.y, size.z};
    if (IsCapsule(shapeType) || IsCone(shapeType)) {
        const int axis = AxisOf(shapeType);
        *radius = (s[(axis + 1) % 3] + s[(axis + 2) % 3]) / 4;
        *length = s[axis];
        *cylinderLength = std::max(0.0f, s[axis] - 2 * *radius);
    } else if (shapeType == kShapeSphere) {
        *cylinderLength = 0;
        *radius = math::Vec3Length(size) / 2;
    }
}

// ---- Matrices ----------------------------------------------------------------------

void MatrixToOde(const math::Matrix& matrix, dMatrix3 rotation, dVector3 position) {
    math::RotationToOde(matrix, rotation);
    for (int c = 0; c < 3; ++c)
        position[c] = matrix[3][c];
    position[3] = 0;
}

void OdeToMatrix(math::Matrix* matrix, const dReal* rotation, const dReal* position) {
    const math::Matrix r = math::RotationFromOde(rotation, nullptr);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            (*matrix)[row][c] = r[row][c];
        (*matrix)[row][3] = 0;
    }
    if (position) {
        for (int c = 0; c < 3; ++c)
            (*matrix)[3][c] = static_cast<float>(position[c]);
        (*matrix)[3][3] = 1;
    }
}

// ---- The object ----------------------------------------------------------------------

CPhysicObject::CPhysicObject() {
    m_Material = SolidMaterial(1, 1, 1, 1);
    dMassSetZero(&m_Mass);
}

CPhysicObject::~CPhysicObject() {
    Destroy();
}

CPhysic* CPhysicObject::World() const {
    return m_pApplication ? &m_pApplication->GetPhysic() : nullptr;
}

void CPhysicObject::Init(CPhysicHost* application, CPhysicMesh* mesh, SPhysicFrame* frame, int shapeType,
                         std::uint32_t flags) {
    m_pApplication = application;
    m_pMesh = mesh;
    m_pFrame = frame;
    m_nShapeType = shapeType;
    m_nFlags = flags;
    if (CPhysic* world = World()) m_fDensity = world->m_fDefaultDensity;
}

void CPhysicObject::SetPosition(float x, float y, float z) {
    m_nFlags |= PhysicFlags::kPosition;
    m_Position = {x, y, z};
}

void CPhysicObject::SetLength(float x, float y, float z) {
    m_nFlags |= PhysicFlags::kLength;
    m_Length = {x, y, z};
}

void CPhysicObject::SetMassWheel(float outerRadius, float innerRadius, float width) {
    if (!(innerRadius >= 0 && innerRadius < outerRadius && width > 0 && m_fDensity > 0) ||
        !std::isfinite(outerRadius) || !std::isfinite(width)) {
        char detail[160];
        FormatString(detail, sizeof detail, "outer radius %g, inner radius %g, width %g, density %g",
                     outerRadius, innerRadius, width, m_fDensity);
        Report(
            "A wheel mass needs 0 <= inner radius < outer radius, a positive width and density (%s); "
            "the object keeps its fitted mass.",
            detail);
        return;
    }
    dMass inner;
    dMassSetCylinder(&m_Mass, m_fDensity, 3, outerRadius, width);
    dMassSetCylinder(&inner, m_fDensity, 3, innerRadius, width);
    if (innerRadius > 0) dMassSubtract(&m_Mass, &inner);
    m_nFlags |= PhysicFlags::kExplicitMass;
}

void CPhysicObject::SetColor(float r, float g, float b, float a) {
    m_Material = SolidMaterial(r, g, b, a);
}

void CPhysicObject::EnableCollision(int on) {
    m_bCollision = on;
    if (!m_bCreated || !m_Geom) return;
    if (on)
        dGeomEnable(m_Geom);
    else
        dGeomDisable(m_Geom);
}

void CPhysicObject::EnableDynamic(int on) {
    m_bDynamic = on;
    if (m_pMesh) m_pMesh->dynamic = on;
    if (!m_Body) return;
    if (on)
        dBodyEnable(m_Body);
    else
        dBodyDisable(m_Body);
}

void CPhysicObject::ExtendBounds(const math::Vec3& point) {
    m_BoundsMin = math::Vec3Minimize(m_BoundsMin, point);
    m_BoundsMax = math::Vec3Maximize(m_BoundsMax, point);
}

void CPhysicObject::FitAndOverride(const float* points, int n, math::Vec3* centre, math::Vec3* size) const {
    const bool minMax = (m_nFlags & PhysicFlags::kMinMax) != 0;
    const bool pad = (m_nFlags & PhysicFlags::kPad) != 0;
    if (m_nShapeType == kShapeBox || m_nShapeType == kShapeTriMesh) {
        FitBox(centre, size, points, n, minMax, pad);
    } else {
        float radius = 0, length = 0, cylinder = 0;
        FitShape(centre, &radius, &length, &cylinder, points, n, m_nShapeType, minMax, pad);
        *size = {radius, cylinder, length};
    }
    if (m_nShapeType == kShapeTriMesh) return;
    if (m_nFlags & PhysicFlags::kPosition) *centre = m_Position;
    if (m_nFlags & PhysicFlags::kLength) *size = m_Length;
    const bool boundsEmpty = m_BoundsMin.x > m_BoundsMax.x;
    if ((m_nFlags & PhysicFlags::kKeepFit) || boundsEmpty) return;
    const math::Vec3 lo = math::Vec3Minimize(*centre - *size / 2, m_BoundsMin);
    const math::Vec3 hi = math::Vec3Maximize(*centre + *size / 2, m_BoundsMax);
    *centre = (lo + hi) / 2;
    *size = hi - lo;
}

bool CPhysicObject::ComputeMass(const math::Vec3& size, dMass* mass) const {
    const dReal density = m_fDensity;
    if (!(density > 0) || !std::isfinite(density)) {
        char detail[64];
        FormatString(detail, sizeof detail, "%g", m_fDensity);
        Report("A physic object's density must be positive (it is %s); the object gets no body.", detail);
        return false;
    }
    switch (m_nShapeType) {
        case kShapeBox:
        case kShapeTriMesh:
            dMassSetBox(mass, density, MassSize(size.x), MassSize(size.y), MassSize(size.z));
            break;
        case kShapeCapsuleX:
        case kShapeCapsuleY:
        case kShapeCapsuleZ:
            dMassSetCapsule(mass, density, 3, MassSize(size.x), GeomSize(size.y));
            break;
        case kShapeConeX:
        case kShapeConeY:
        case kShapeConeZ:
            dMassSetCylinder(mass, density, 3, MassSize(size.x), MassSize(size.z / 4));
            break;
        case kShapeSphere:
            dMassSetSphere(mass, density, MassSize(size.x));
            break;
        default:
            return false;
    }
    return true;
}

bool CPhysicObject::CreateTriMesh(const float* points, int pointCount, const std::uint16_t* indices16,
                                  const std::uint32_t* indices32, int indexCount) {
    const int triangles = indexCount / 3;
    if (!points || pointCount <= 0 || (!indices16 && !indices32) || triangles <= 0) {
        Report("A %s needs points and triangles; the object gets no geom.", ShapeName(m_nShapeType));
        return false;
    }
    m_TriangleCopy.resize(static_cast<std::size_t>(triangles) * 3);
    for (std::size_t i = 0; i < m_TriangleCopy.size(); ++i) {
        const std::uint32_t index = indices16 ? indices16[i] : indices32[i];
        if (index >= static_cast<std::uint32_t>(pointCount)) {
            m_TriangleCopy.clear();
            Report("A %s has a triangle index beyond its points; the object gets no geom.",
                   ShapeName(m_nShapeType));
            return false;
        }
        m_TriangleCopy[i] = static_cast<int>(index);
    }
    // The vertices relative to the fitted centre, in the body's frame.
    m_VertexCopy.resize(static_cast<std::size_t>(pointCount) * 3);
    for (int i = 0; i < pointCount; ++i) {
        const math::Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        const math::Vec3 v = math::Vec3TransformCoord(p, m_BodyToFrame);
        m_VertexCopy[3 * i] = v.x;
        m_VertexCopy[3 * i + 1] = v.y;
        m_VertexCopy[3 * i + 2] = v.z;
    }
    m_TriMeshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(m_TriMeshData, m_VertexCopy.data(), 3 * sizeof(float), pointCount,
                                m_TriangleCopy.data(), static_cast<int>(m_TriangleCopy.size()),
                                3 * sizeof(int));
    m_Geom = dCreateTriMesh(World()->GetSpace(), m_TriMeshData, nullptr, nullptr, nullptr);
    return true;
}

void CPhysicObject::CreateGeom(const math::Vec3& centre, const math::Vec3& size, const float* points,
                               int pointCount, const std::uint16_t* indices16, const std::uint32_t* indices32,
                               int indexCount) {
    (void)centre;
    dSpaceID space = World()->GetSpace();
    if (m_nShapeType == kShapeTriMesh) {
        CreateTriMesh(points, pointCount, indices16, indices32, indexCount);
        return;
    }
    if (!m_bCollision) return;
    if (m_nShapeType == kShapeBox)
        m_Geom = dCreateBox(space, GeomSize(size.x), GeomSize(size.y), GeomSize(size.z));
    else if (IsCapsule(m_nShapeType))
        m_Geom = dCreateCapsule(space, GeomSize(size.x), GeomSize(size.y));
    else if (IsCone(m_nShapeType))
        m_Geom = dCreateCone(space, GeomSize(size.x), GeomSize(size.z) / 2);
    else if (m_nShapeType == kShapeSphere)
        m_Geom = dCreateSphere(space, GeomSize(size.x));
}

void CPhysicObject::CreateRenderMesh(const math::Vec3& size) {
    if (!m_pDevice) return;
    SDebugMesh mesh;
    if (m_nShapeType == kShapeBox || m_nShapeType == kShapeTriMesh)
        mesh = CreateBoxMesh(size);
    else if (IsCapsule(m_nShapeType))
        mesh = size.y > 0 ? CreateCapsuleMesh(size.x, size.y, kDebugSegments)
                          : CreateSphereMesh(size.x, kDebugSegments, kDebugSegments / 2);
    else if (IsCone(m_nShapeType))
        mesh = CreateConeMesh(size.x, size.z / 2, kDebugSegments);
    else if (m_nShapeType == kShapeSphere)
        mesh = CreateSphereMesh(size.x, kDebugSegments, kDebugSegments / 2);
    m_pRenderMesh = std::make_unique<SDebugMesh>(std::move(mesh));
}

void CPhysicObject::Create(gfx::Device* device, const float* points, int pointCount,
                           const std::uint16_t* indices16, const std::uint32_t* indices32, int indexCount) {
    CPhysic* world = World();
    if (m_bCreated || !world || !world->IsCreated()) {
        DebugTrace("CPhysicObject::Create: %s.\n", m_bCreated ? "already created" : "no physics world");
        return;
    }
    if (m_nShapeType < kShapeBox || m_nShapeType > kShapeTriMesh) {
        char detail[32];
        FormatString(detail, sizeof detail, "%d", m_nShapeType);
        Report("Unknown physic object shape type %s; the object gets no geom and no body.", detail);
    }
    if (m_pMesh) m_pMesh->dynamic = m_bDynamic;
    m_pDevice = device;
    if (!points) pointCount = 0;
    // The mesh's extent is that of its objects made to write it; any other
    // object leaves none, so a stale extent is never read as a gate's posts.
    if (m_pMesh && (m_nFlags & PhysicFlags::kWriteExtent)) {
        math::Vec3 unused;
        FitBox(&unused, &m_pMesh->extent, points, pointCount, true, false);
    } else if (m_pMesh) {
        m_pMesh->extent = {};
    }
    math::Vec3 centre, size;
    FitAndOverride(points, pointCount, &centre, &size);

    const math::Matrix toCentre = math::MatrixTranslation(centre);
    if (m_nShapeType == kShapeCapsuleX || m_nShapeType == kShapeConeX)
        m_FrameToBody = math::MatrixRotationY(kHalfPi) * toCentre;
    else if (m_nShapeType == kShapeCapsuleY || m_nShapeType == kShapeConeY)
        m_FrameToBody = math::MatrixRotationX(kHalfPi) * toCentre;
    else
        m_FrameToBody = toCentre;
    m_BodyToFrame = math::MatrixInverse(m_FrameToBody).value_or(math::MatrixIdentity());

    CreateRenderMesh(size);
    const bool validShape = m_nShapeType >= kShapeBox && m_nShapeType <= kShapeTriMesh;
    bool haveMass = false;
    if (m_bDynamic && validShape) {
        if (m_nFlags & PhysicFlags::kExplicitMass)
            haveMass = true;
        else
            haveMass = ComputeMass(size, &m_Mass);
    }
    if (validShape) CreateGeom(centre, size, points, pointCount, indices16, indices32, indexCount);
    if (m_Geom) {
        dGeomSetData(m_Geom, this);
        if (!m_bCollision) dGeomDisable(m_Geom);
    }
    if (haveMass && dMassCheck(&m_Mass)) {
        m_Body = world->CreateBody(world->GetWorld());
        dBodySetData(m_Body, this);
        dBodySetMass(m_Body, &m_Mass);
        if (m_Geom) dGeomSetBody(m_Geom, m_Body);
    } else if (haveMass) {
        Report("A %s has a mass the physics cannot use; the object gets no body.", ShapeName(m_nShapeType));
    }

    m_Position = centre;
    m_Length = size;
    m_fBoundingRadius = math::Vec3Length(size);
    world->AddObject(this);
    m_fFriction = kNoFriction;
    if (!m_pFrame) SetTransform(m_World, 1, 0, 0, 0);
    m_bCreated = 1;
}

void CPhysicObject::CreateFromFrame(gfx::Device* device) {
    if (!m_pFrame) {
        Create(device, nullptr, 0, nullptr, nullptr, 0);
        return;
    }
    const auto& f = *m_pFrame;
    Create(device, f.points.empty() ? nullptr : &f.points[0].x, static_cast<int>(f.points.size()), nullptr,
           f.indices.empty() ? nullptr : f.indices.data(), static_cast<int>(f.indices.size()));
}

void CPhysicObject::ReleaseGeom() {
    if (m_Geom) dGeomDestroy(m_Geom);
    m_Geom = nullptr;
    if (m_TriMeshData) dGeomTriMeshDataDestroy(m_TriMeshData);
    m_TriMeshData = nullptr;
    m_TriangleCopy.clear();
    m_VertexCopy.clear();
}

void CPhysicObject::Destroy() {
    if (!m_bCreated) return;
    m_bCreated = 0;
    ReleaseGeom();
    m_pRenderMesh.reset();
    // The body stays in the world (joints may still name it) until the world
    // goes, but nothing may find this object through it any more.
    if (m_Body && dBodyGetData(m_Body) == this) dBodySetData(m_Body, nullptr);
    if (CPhysic* world = World()) world->RemoveObject(this);
}

void CPhysicObject::ForgetWorld() {
    // The geom goes before its space; the body goes with the world.
    ReleaseGeom();
    m_Body = nullptr;
    m_pRenderMesh.reset();
    m_bCreated = 0;
}

void CPhysicObject::SetTransform(const math::Matrix& matrix, int push, int setWorld, int setFrame,
                                 int setLocal) {
    // A pose the world cannot take (not finite, beyond its bounds, or
    // without three independent axes) would end the program in the physics
    // library: the object stays as it is. The body's pose comes from the
    // world matrix the object has after this.
    const bool toWorld = push && (m_Body || m_Geom);
    const math::Matrix pose = GetFrameToBody() * (setWorld ? matrix : m_World);
    if (!CPhysic::IsSanePose(matrix) ||
        (toWorld && !(CPhysic::IsSanePose(pose) && CPhysic::HasWholeAxes(pose)))) {
        DebugTrace(
            "A physic object keeps its pose: the new one is not finite, beyond the world's bounds or "
            "without a whole rotation.\n");
        return;
    }
    if (setWorld) m_World = matrix;
    if (setLocal) m_Local = matrix;
    if (toWorld) {
        dMatrix3 R;
        dVector3 p;
        MatrixToOde(pose, R, p);
        if (m_Body) {
            dBodySetPosition(m_Body, p[0], p[1], p[2]);
            dBodySetRotation(m_Body, R);
        } else {
            dGeomSetPosition(m_Geom, p[0], p[1], p[2]);
            dGeomSetRotation(m_Geom, R);
        }
    }
    if (setFrame && m_pFrame) m_pFrame->combined = matrix;
}

void CPhysicObject::GetBodyMatrix(math::Matrix* out) const {
    *out = GetFrameToBody() * m_World;
}

void CPhysicObject::SetMerged(dBodyID sharedBody, dGeomID transform, const math::Matrix& frameToBody,
                              int bodyOwner) {
    m_Body = sharedBody;
    m_Geom = transform;
    m_bMerged = 1;
    m_bBodyOwner = bodyOwner;
    m_MergedFrameToBody = frameToBody;
    m_MergedBodyToFrame = math::MatrixInverse(frameToBody).value_or(math::MatrixIdentity());
}

void CPhysicObject::ResetHistory() {
    const math::Vec3 p{m_World[3][0], m_World[3][1], m_World[3][2]};
    for (math::Vec3& entry : m_Ring)
        entry = p;
}

namespace {

int RingStepsBack(int n) {
    return std::clamp(n, 1, CPhysic::kRingSize - 1);
}

}  // namespace

void CPhysicObject::GetPastPosition(float out[3], int n) const {
    const CPhysic* world = World();
    const int r = world ? world->GetRingIndex() : 0;
    const math::Vec3& p = m_Ring[(r - RingStepsBack(n) + CPhysic::kRingSize) % CPhysic::kRingSize];
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void CPhysicObject::GetVelocity(float out[3], int n) const {
    const CPhysic* world = World();
    const int r = world ? world->GetRingIndex() : 0;
    const float dt = world ? world->GetLastStepTime() : CPhysic::kFixedStep;
    const int steps = RingStepsBack(n);
    float past[3];
    GetPastPosition(past, steps);
    const math::Vec3& now = m_Ring[r];
    const float span = steps * dt;
    out[0] = (now.x - past[0]) / span;
    out[1] = (now.y - past[1]) / span;
    out[2] = (now.z - past[2]) / span;
}

// ---- Debug drawing ---------------------------------------------------------------------

namespace {

void DrawDebugMesh(gfx::Device& device, const SDebugMesh& mesh, const math::Matrix& world,
                   const gfx::Material& material) {
    if (mesh.indices.empty()) return;
    device.SetTransform(gfx::TransformType::World, world);
    device.SetMaterial(material);
    device.SetTexture(0, nullptr);
    device.SetFVF(gfx::FVF::XYZ | gfx::FVF::Normal);
    device.DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, static_cast<int>(mesh.vertices.size()),
                                  mesh.FaceCount(), mesh.indices.data(), gfx::Format::Index16,
                                  mesh.vertices.data(), sizeof(SDebugVertex));
}

}  // namespace

void CPhysicObject::Render(int mode) {
    if (!m_bCreated) return;
    const math::Matrix shapeWorld = m_FrameToBody * m_World;
    switch (mode) {
        case 0: {
            const std::uint32_t meshFlags = m_pMesh ? m_pMesh->flags : 0;
            const bool red = meshFlags & PhysicMeshFlags::kHighlighted;
            const bool grey = meshFlags & PhysicMeshFlags::kGreyed;
            if ((red || grey) && m_pDevice && m_pRenderMesh) {
                const gfx::Material colour =
                    red ? SolidMaterial(1, 0, 0, 0.3f) : SolidMaterial(0.4f, 0.4f, 0.4f, 0.3f);
                DrawDebugMesh(*m_pDevice, *m_pRenderMesh, shapeWorld, colour);
            }
            if (!m_pFrame && m_bRender) Render(1);
            break;
        }
        case 1:
            if (m_pDevice && m_pRenderMesh) DrawDebugMesh(*m_pDevice, *m_pRenderMesh, shapeWorld, m_Material);
            break;
        case 2:
            DrawAxes(m_World, m_fBoundingRadius / 2);
            break;
        case 3: {
            const SPhysicFrame* parent = m_pFrame ? m_pFrame->parent : nullptr;
            if (parent && !(parent->physicObject && parent->physicObject->m_bCreated))
                DrawAxes(parent->combined, m_fBoundingRadius / 2);
            break;
        }
        default:
            break;
    }
}

void CPhysicObject::DrawAxes(const math::Matrix& matrix, float length) {
    if (!m_pApplication) return;
    const math::Vec3 origin{matrix[3][0], matrix[3][1], matrix[3][2]};
    const gfx::Color colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int axis = 0; axis < 3; ++axis) {
        const math::Vec3 direction{matrix[axis][0], matrix[axis][1], matrix[axis][2]};
        m_pApplication->DrawLine(origin, origin + direction * length, colours[axis]);
    }
}
