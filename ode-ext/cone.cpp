#include "ode-ext/cone.h"

#include <cmath>

#include "Neural/diagnostics.h"
#include "ode-ext/geomclasses.h"

namespace {

struct ConeData {
    dReal radius;
    dReal length;
};

// Projections of the two base points closer than this count as one point.
constexpr dReal kDegenerateProjection = 0.000000001;

// The low bits of a collider's flags: how many contacts the caller has room
// for.
constexpr int kContactsAsked = 0xffff;

ConeData* DataOf(dGeomID geom) {
    if (!geom || dGeomGetClass(geom) != odeext::GeomClassOf(odeext::GeomKind::Cone)) return nullptr;
    return static_cast<ConeData*>(dGeomGetClassData(geom));
}

int Budget(int flags) {
    const int wanted = flags & kContactsAsked;
    return wanted < 1 ? 1 : wanted;
}

dContactGeom* ContactAt(dContactGeom* contacts, int skip, int i) {
    return reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(contacts) + i * skip);
}

// ODE rotations are 3 rows of 4 and act on column vectors: world = R local.
void ToWorld(const dReal* R, const dReal* local, dReal* world) {
    for (int i = 0; i < 3; ++i)
        world[i] = R[i * 4] * local[0] + R[i * 4 + 1] * local[1] + R[i * 4 + 2] * local[2];
}

void ToLocal(const dReal* R, const dReal* world, dReal* local) {
    for (int i = 0; i < 3; ++i)
        local[i] = R[i] * world[0] + R[4 + i] * world[1] + R[8 + i] * world[2];
}

void Column(const dReal* R, int column, dVector3 out) {
    out[0] = R[column];
    out[1] = R[4 + column];
    out[2] = R[8 + column];
    out[3] = 0;
}

void Set3(dReal* out, dReal x, dReal y, dReal z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0;
}

void SetContact(dContactGeom* c, const dReal* position, const dReal* normal, dReal depth, dGeomID g1,
                dGeomID g2) {
    for (int k = 0; k < 3; ++k) {
        c->pos[k] = position[k];
        c->normal[k] = normal[k];
    }
    c->pos[3] = c->normal[3] = 0;
    c->depth = depth;
    c->g1 = g1;
    c->g2 = g2;
    c->side1 = c->side2 = -1;
}

void ConeAABB(dGeomID cone, dReal aabb[6]) {
    const ConeData* d = static_cast<const ConeData*>(dGeomGetClassData(cone));
    const dReal* p = dGeomGetPosition(cone);
    const dReal* R = dGeomGetRotation(cone);
    for (int k = 0; k < 3; ++k) {
        const dReal extent = d->radius + std::fabs(R[k * 4 + 2] * d->length);
        aabb[2 * k] = p[k] - extent;
        aabb[2 * k + 1] = p[k] + extent;
    }
}

// A sphere of the cone's radius at the cone's pose, alive for one collider
// call.
class StandInSphere {
public:
    StandInSphere(dGeomID cone, const ConeData& d) : sphere_(dCreateSphere(nullptr, d.radius)) {
        const dReal* p = dGeomGetPosition(cone);
        dGeomSetPosition(sphere_, p[0], p[1], p[2]);
        dGeomSetRotation(sphere_, dGeomGetRotation(cone));
    }
    ~StandInSphere() { dGeomDestroy(sphere_); }
    StandInSphere(const StandInSphere&) = delete;
    StandInSphere& operator=(const StandInSphere&) = delete;
    dGeomID id() const { return sphere_; }

private:
    dGeomID sphere_;
};

// Renames the stand-in spheres in the contacts to the cones they stood for.
void RenameGeoms(dContactGeom* contacts, int skip, int count, dGeomID from, dGeomID to) {
    for (int i = 0; i < count; ++i) {
        dContactGeom* c = ContactAt(contacts, skip, i);
        if (c->g1 == from) c->g1 = to;
        if (c->g2 == from) c->g2 = to;
    }
}

// Cone against a library geom through the stand-in sphere. dCollide already
// orients the contacts from the sphere's side, also for the triangle mesh
// (whose own collider works from the mesh's side), so no normal is flipped
// here.
int CollideAsSphere(dGeomID cone, dGeomID other, int flags, dContactGeom* contacts, int skip) {
    const ConeData* d = DataOf(cone);
    if (!d || d->radius <= 0) return 0;
    StandInSphere sphere(cone, *d);
    const int count = dCollide(sphere.id(), other, flags, contacts, skip);
    RenameGeoms(contacts, skip, count, sphere.id(), cone);
    return count;
}

// Ray parameters of the cone's mantle x^2 + y^2 = k (h - z)^2 hit by the
// local segment o + t d; returns how many were found (0 to 2).
int MantleRoots(const dReal* o, const dReal* d, dReal h, dReal k, dReal roots[2]) {
    const dReal a = d[0] * d[0] + d[1] * d[1] - k * d[2] * d[2];
    const dReal b = 2 * (o[0] * d[0] + o[1] * d[1]) + 2 * k * d[2] * (h - o[2]);
    const dReal c = o[0] * o[0] + o[1] * o[1] - k * (h - o[2]) * (h - o[2]);
    if (a == 0) {
        if (b == 0) return 0;  // the segment runs along the mantle or misses it
        roots[0] = -c / b;
        return 1;
    }
    const dReal discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return 0;
    if (discriminant == 0) {
        roots[0] = -b / (2 * a);
        return 1;
    }
    const dReal s = std::sqrt(discriminant);
    roots[0] = (-b - s) / (2 * a);
    roots[1] = (-b + s) / (2 * a);
    return 2;
}

struct RayHit {
    dReal t;
    dVector3 localNormal;
};

}  // namespace

namespace odeext {

int ConeClass() {
    const int known = GeomClassOf(GeomKind::Cone);
    if (known >= 0) return known;
    const dGeomClass description = {static_cast<int>(sizeof(ConeData)), &NoColliderFor, &ConeAABB, nullptr,
                                    nullptr};
    const int cone = RegisterGeomClass(GeomKind::Cone, description,
                                       {
                                           {dRayClass, &dCollideRayCone, false},
                                           {dPlaneClass, &dCollideConePlane, true},
                                           {dSphereClass, &dCollideConeSphere, true},
                                           {dBoxClass, &dCollideConeBox, true},
                                           {dTriMeshClass, &dCollideConeTriMesh, true},
                                       });
    if (cone >= 0) SetPairCollider(cone, cone, &dCollideConeCone);
    return cone;
}

}  // namespace odeext

dGeomID dCreateCone(dSpaceID space, dReal radius, dReal length) {
    const int cone = odeext::ConeClass();
    if (cone < 0) return nullptr;
    dGeomID geom = dCreateGeom(cone);
    ConeData* d = static_cast<ConeData*>(dGeomGetClassData(geom));
    d->radius = radius;
    d->length = length;
    if (space) dSpaceAdd(space, geom);
    return geom;
}

void dGeomConeSetParams(dGeomID cone, dReal radius, dReal length) {
    ConeData* d = DataOf(cone);
    if (!d) {
        DebugTrace("dGeomConeSetParams: the geom is not a cone.\n");
        return;
    }
    dGeomGetPosition(cone);  // brings the cached pose up to date
    d->radius = radius;
    d->length = length;
    dGeomMoved(cone);
}

void dGeomConeGetParams(dGeomID cone, dReal* radius, dReal* length) {
    const ConeData* d = DataOf(cone);
    if (radius) *radius = d ? d->radius : 0;
    if (length) *length = d ? d->length : 0;
}

dReal dGeomConePointDepth(dGeomID cone, dReal x, dReal y, dReal z) {
    const ConeData* d = DataOf(cone);
    if (!d) return -dInfinity;
    const dReal* p = dGeomGetPosition(cone);
    const dVector3 q = {x - p[0], y - p[1], z - p[2], 0};
    dVector3 local;
    ToLocal(dGeomGetRotation(cone), q, local);
    const dReal h = local[2];
    const dReal rho = std::sqrt(local[0] * local[0] + local[1] * local[1]);
    // The distance inside the mantle, measured across the axis.
    const dReal mantle = d->length > 0 ? d->radius - d->radius * h / d->length - rho : -rho;
    return std::fmin(h, std::fmin(mantle, d->length - h));
}

int dCollideConePlane(dGeomID cone, dGeomID plane, int flags, dContactGeom* contacts, int skip) {
    const ConeData* d = DataOf(cone);
    if (!d) return 0;
    const dReal* p = dGeomGetPosition(cone);
    const dReal* R = dGeomGetRotation(cone);
    dVector3 axis, side;
    Column(R, 2, axis);
    Column(R, 0, side);
    dVector4 params;
    dGeomPlaneGetParams(plane, params);
    auto project = [&params](const dReal* point, dReal* out) {
        const dReal distance = dCalcVectorDot3(params, point) - params[3];
        for (int k = 0; k < 3; ++k)
            out[k] = point[k] - distance * params[k];
        out[3] = 0;
    };

    dVector3 apex, base, projectedApex, projectedBase;
    for (int k = 0; k < 3; ++k) {
        base[k] = p[k];
        apex[k] = p[k] + axis[k] * d->length;
    }
    base[3] = apex[3] = 0;
    project(apex, projectedApex);
    project(base, projectedBase);
    if (dCalcPointsDistance3(projectedApex, projectedBase) < kDegenerateProjection) {
        // The axis stands on the plane: any radius of the base will do.
        dVector3 moved;
        for (int k = 0; k < 3; ++k)
            moved[k] = apex[k] + side[k] * d->length;
        moved[3] = 0;
        project(moved, projectedApex);
    }
    // A radius of the base disc in the plane through the axis and the
    // plane's normal: the projections' difference without its axial part.
    dVector3 difference, across, radius;
    dSubtractVectors3(difference, projectedApex, projectedBase);
    dCalcVectorCross3(across, difference, axis);
    dCalcVectorCross3(radius, axis, across);
    radius[3] = 0;
    if (!dSafeNormalize3(radius)) {
        // The axis lies parallel to the plane, so the projections differ
        // only along it; the wanted radius is then the normal's direction.
        Set3(radius, -params[0], -params[1], -params[2]);
    }
    dScaleVector3(radius, d->radius);

    dVector3 points[3];
    for (int k = 0; k < 3; ++k) {
        points[0][k] = apex[k];
        points[1][k] = base[k] + radius[k];
        points[2][k] = base[k] - radius[k];
    }
    const int budget = Budget(flags);
    int count = 0;
    for (const dVector3& point : points) {
        const dReal depth = dGeomPlanePointDepth(plane, point[0], point[1], point[2]);
        if (depth <= 0) continue;
        SetContact(ContactAt(contacts, skip, count), point, params, depth, cone, plane);
        if (++count == budget) break;
    }
    return count;
}

int dCollideRayCone(dGeomID ray, dGeomID cone, int, dContactGeom* contacts, int) {
    const ConeData* d = DataOf(cone);
    if (!d || d->length <= 0 || d->radius <= 0) return 0;
    const dReal h = d->length;
    const dReal r = d->radius;
    const dReal k = (r / h) * (r / h);
    const dReal rayLength = dGeomRayGetLength(ray);
    const dReal* p = dGeomGetPosition(cone);
    const dReal* R = dGeomGetRotation(cone);
    dVector3 start, direction;
    dGeomRayGet(ray, start, direction);
    dVector3 offset = {start[0] - p[0], start[1] - p[1], start[2] - p[2], 0};
    dScaleVector3(direction, rayLength);
    dVector3 o, dir;
    ToLocal(R, offset, o);
    ToLocal(R, direction, dir);
    auto pointAt = [&](dReal t, dReal* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = o[i] + t * dir[i];
    };

    RayHit hits[2];
    int found = 0;
    dReal roots[2];
    const int rootCount = MantleRoots(o, dir, h, k, roots);
    for (int i = 0; i < rootCount; ++i) {
        const dReal t = roots[i];
        dVector3 at;
        pointAt(t, at);
        if (t < 0 || t > 1 || at[2] < 0 || at[2] > h) continue;
        RayHit& hit = hits[found++];
        hit.t = t;
        hit.localNormal[0] = at[0];
        hit.localNormal[1] = at[1];
        hit.localNormal[2] = k * (h - at[2]);
        hit.localNormal[3] = 0;
        dSafeNormalize3(hit.localNormal);
    }
    if (found < 2 && dir[2] != 0) {
        const dReal t = -o[2] / dir[2];
        dVector3 at;
        pointAt(t, at);
        if (t >= 0 && t <= 1 && at[0] * at[0] + at[1] * at[1] < r * r) {
            RayHit& hit = hits[found++];
            hit.t = t;
            hit.localNormal[0] = hit.localNormal[1] = hit.localNormal[3] = 0;
            hit.localNormal[2] = -1;
        }
    }
    if (found == 0) return 0;
    const RayHit& nearest = (found == 2 && hits[1].t < hits[0].t) ? hits[1] : hits[0];
    dVector3 localPoint, position, normal;
    pointAt(nearest.t, localPoint);
    ToWorld(R, localPoint, position);
    for (int i = 0; i < 3; ++i)
        position[i] += p[i];
    ToWorld(R, nearest.localNormal, normal);
    SetContact(contacts, position, normal, nearest.t * rayLength, ray, cone);
    return 1;
}

int dCollideConeSphere(dGeomID cone, dGeomID sphere, int flags, dContactGeom* contacts, int skip) {
    return CollideAsSphere(cone, sphere, flags, contacts, skip);
}

int dCollideConeBox(dGeomID cone, dGeomID box, int flags, dContactGeom* contacts, int skip) {
    return CollideAsSphere(cone, box, flags, contacts, skip);
}

int dCollideConeTriMesh(dGeomID cone, dGeomID mesh, int flags, dContactGeom* contacts, int skip) {
    return CollideAsSphere(cone, mesh, flags, contacts, skip);
}

int dCollideConeCone(dGeomID cone1, dGeomID cone2, int flags, dContactGeom* contacts, int skip) {
    const ConeData* d1 = DataOf(cone1);
    const ConeData* d2 = DataOf(cone2);
    if (!d1 || !d2 || d1->radius <= 0 || d2->radius <= 0) return 0;
    StandInSphere sphere1(cone1, *d1);
    StandInSphere sphere2(cone2, *d2);
    const int count = dCollide(sphere1.id(), sphere2.id(), flags, contacts, skip);
    RenameGeoms(contacts, skip, count, sphere1.id(), cone1);
    RenameGeoms(contacts, skip, count, sphere2.id(), cone2);
    return count;
}
