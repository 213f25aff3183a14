// One rigid object of the scene: a collision geom, optionally a dynamic body
// with a mass, a debug mesh, and the link to the mesh frame it moves. Its
// shape is fitted to the frame's vertices (or given explicitly), the physics
// world collides and steps it, and while the simulation runs the body drives
// the frame's matrix.
#pragma once

#include <ode/ode.h>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math/types.h"

class CPhysic;
class CPhysicHost;
struct CPhysicMesh;
struct SPhysicFrame;

// Shape types, with the numbers scripts pass.
enum PhysicShape : int {
    kShapeBox = 1,
    kShapeCapsuleX = 2,
    kShapeCapsuleY = 3,
    kShapeCapsuleZ = 4,
    kShapeConeX = 5,
    kShapeConeY = 6,
    kShapeConeZ = 7,
    kShapeSphere = 8,
    kShapeTriMesh = 9,
};

namespace PhysicFlags {
constexpr std::uint32_t kMinMax = 0x01;        // fit by minimum and maximum, else the robust fit
constexpr std::uint32_t kPosition = 0x02;      // the centre is the stored position
constexpr std::uint32_t kLength = 0x04;        // the size is the stored length
constexpr std::uint32_t kExplicitMass = 0x08;  // the mass was set by SetMassWheel
constexpr std::uint32_t kKeepFit = 0x10;       // not widened over the stored bounds
constexpr std::uint32_t kPad = 0x20;           // 50 added to each fitted side
constexpr std::uint32_t kWriteExtent = 0x40;   // the min-max extent goes to the mesh
}  // namespace PhysicFlags

// The "unset" friction.
constexpr float kNoFriction = FLT_MAX;

// A debug mesh on the CPU: positions with normals and a 16-bit triangle list.
struct SDebugVertex {
    math::Vec3 position;
    math::Vec3 normal;
};
struct SDebugMesh {
    std::vector<SDebugVertex> vertices;
    std::vector<std::uint16_t> indices;
    int FaceCount() const { return static_cast<int>(indices.size() / 3); }
};

// A cylinder of the length along z, centred on the origin and closed by two
// hemispheres: n segments around, n / 4 rings per hemisphere.
SDebugMesh CreateCapsuleMesh(float radius, float cylinderLength, int segments);
// Base circle of the radius at z = 0, apex at z = height.
SDebugMesh CreateConeMesh(float radius, float height, int segments);
SDebugMesh CreateBoxMesh(const math::Vec3& size);
SDebugMesh CreateSphereMesh(float radius, int slices, int stacks);

// Fits a box to n points given as 3 floats each: by minimum and maximum, or
// robustly (per axis the means of the lower and the upper half of the
// coordinates, so a few outliers barely count). The points are not changed.
// No points: centre 0, size 1. The pad adds 50 to each side.
void FitBox(math::Vec3* centre, math::Vec3* size, const float* points, int n, bool minMax, bool pad);
// The box fit and, for capsules and cones (types 2 to 7), the radius, full
// length and cylinder length along the type's axis; for spheres the radius
// of half the box diagonal (length left as it was).
void FitShape(math::Vec3* centre, float* radius, float* length, float* cylinderLength, const float* points,
              int n, int shapeType, bool minMax, bool pad);
// Ascending order of two 3-float points by one coordinate.
int ComparePointX(const void* a, const void* b);
int ComparePointY(const void* a, const void* b);
int ComparePointZ(const void* a, const void* b);

// Row-vector matrix <-> the physics library's rotation and position.
void MatrixToOde(const math::Matrix& matrix, dMatrix3 rotation, dVector3 position);
void OdeToMatrix(math::Matrix* matrix, const dReal* rotation, const dReal* position);

class CPhysicObject {
public:
    CPhysicObject();
    ~CPhysicObject();
    CPhysicObject(const CPhysicObject&) = delete;
    CPhysicObject& operator=(const CPhysicObject&) = delete;

    void Init(CPhysicHost* application, CPhysicMesh* mesh, SPhysicFrame* frame, int shapeType,
              std::uint32_t flags);

    // Configuration before Create.
    void SetPosition(float x, float y, float z);
    void SetLength(float x, float y, float z);
    void SetDensity(float density) { m_fDensity = density; }
    // A hollow wheel along the local z axis: a cylinder of the outer radius
    // minus one of the inner radius, both of the width. Refused (with a
    // message, the fitted mass kept) unless 0 <= inner < outer and width > 0.
    void SetMassWheel(float outerRadius, float innerRadius, float width);
    void EnableCollisionAlways(int on) { m_bCollideAlways = on; }
    void EnableCollisionWithTerrain(int on) { m_bCollideWithTerrain = on; }
    void EnableRender(int on) { m_bRender = on; }
    void EnableOneSidedContact(int on) { m_bOneSidedContact = on; }
    void SetColor(float r, float g, float b, float a);
    // Act on what exists as well.
    void EnableCollision(int on);
    void EnableDynamic(int on);
    // After Create (Create resets it). A friction that is negative or not
    // finite is ignored: the contacts' solver cannot use it.
    void SetFriction(float friction) {
        if (friction >= 0 && friction <= kNoFriction) m_fFriction = friction;
    }
    // Widens the stored bounds (in the frame's space) to take in a point.
    void ExtendBounds(const math::Vec3& point);

    // Builds geom, body, mass and (with a device) the debug mesh from the
    // points (3 floats each) in the frame's space and, for the triangle mesh,
    // the triangle indices (16-bit or 32-bit, index count entries). Bad
    // input (no triangles for a triangle mesh, indices past the points,
    // a density that is not positive) is reported with a message; the object
    // is then created without what could not be built.
    void Create(gfx::Device* device, const float* points, int pointCount, const std::uint16_t* indices16,
                const std::uint32_t* indices32, int indexCount);
    // Create from the frame's own points and triangles.
    void CreateFromFrame(gfx::Device* device);
    void Destroy();
    // The world is going away: its space and bodies are freed with it.
    void ForgetWorld();

    void SetTransform(const math::Matrix& matrix, int push, int setWorld, int setFrame, int setLocal);
    const math::Matrix& GetMatrix() const { return m_World; }
    void GetBodyMatrix(math::Matrix* out) const;
    const math::Matrix& GetFrameToBody() const { return m_bMerged ? m_MergedFrameToBody : m_FrameToBody; }
    const math::Matrix& GetBodyToFrame() const { return m_bMerged ? m_MergedBodyToFrame : m_BodyToFrame; }

    void ResetHistory();
    // Velocity over the last n steps (1 to 49; others are clamped into it).
    void GetVelocity(float out[3], int n) const;
    void GetPastPosition(float out[3], int n) const;

    void Render(int mode);
    void DrawAxes(const math::Matrix& matrix, float length);

    // Merging: several objects share one body (see CPhysic::MergeObjects).
    void SetMerged(dBodyID sharedBody, dGeomID transform, const math::Matrix& frameToBody, int bodyOwner);

    // Contact fields, written by the collision callback, cleared each step.
    void ClearContacts() {
        m_bTerrainContact = 0;
        m_bInContact = 0;
        m_pContactPartner = nullptr;
    }

    math::Matrix m_World;
    CPhysicHost* m_pApplication = nullptr;
    CPhysicMesh* m_pMesh = nullptr;
    std::unique_ptr<SDebugMesh> m_pRenderMesh;
    math::Matrix m_Local;
    math::Matrix m_FrameToBody;
    math::Matrix m_BodyToFrame;
    gfx::Material m_Material;
    gfx::Device* m_pDevice = nullptr;
    dBodyID m_Body = nullptr;
    dGeomID m_Geom = nullptr;
    SPhysicFrame* m_pFrame = nullptr;
    int m_nShapeType = kShapeBox;
    std::uint32_t m_nFlags = 0;
    math::Vec3 m_Position{};
    math::Vec3 m_Length{};
    math::Vec3 m_BoundsMin{FLT_MAX, FLT_MAX, FLT_MAX};
    math::Vec3 m_BoundsMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float m_fBoundingRadius = 0;
    int m_bCreated = 0;
    float m_fDensity = 0.001f;
    int m_bCollision = 1;
    int m_bDynamic = 1;
    int m_bRender = 1;
    int m_bOneSidedContact = 0;
    int m_bCollideWithTerrain = 1;
    math::Vec3 m_Ring[50];
    int m_bMerged = 0;
    int m_bBodyOwner = 1;
    math::Matrix m_MergedFrameToBody;
    math::Matrix m_MergedBodyToFrame;
    int m_bCollideAlways = 0;
    dMass m_Mass;
    int m_bTerrainContact = 0;
    int m_bInContact = 0;
    CPhysicObject* m_pContactPartner = nullptr;
    std::vector<int> m_TriangleCopy;
    std::vector<float> m_VertexCopy;
    dTriMeshDataID m_TriMeshData = nullptr;
    float m_fFriction = kNoFriction;

private:
    CPhysic* World() const;
    void FitAndOverride(const float* points, int n, math::Vec3* centre, math::Vec3* size) const;
    bool ComputeMass(const math::Vec3& size, dMass* mass) const;
    void CreateGeom(const math::Vec3& centre, const math::Vec3& size, const float* points, int pointCount,
                    const std::uint16_t* indices16, const std::uint32_t* indices32, int indexCount);
    bool CreateTriMesh(const float* points, int pointCount, const std::uint16_t* indices16,
                       const std::uint32_t* indices32, int indexCount);
    void CreateRenderMesh(const math::Vec3& size);
    void ReleaseGeom();
};
