#include "ode-ext/terrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "ode-ext/cone.h"
#include "ode-ext/geomclasses.h"
#include "ode-ext/odelibrary.h"

namespace {

using odeext::GeomKind;

// The low bits of a collider's flags: how many contacts the caller has room
// for.
constexpr int kContactsAsked = 0xffff;
// The room each probe collision inside a cell gets. Its contacts land in a
// local array and only what the caller still has room for is copied.
constexpr int kProbeContacts = 10;
// Bounds on the work of one call: a geom whose bounds cover more cells gets
// no contacts, and a ray march stops after this many node lengths.
constexpr long long kMaxCells = 1 << 16;
constexpr int kMaxMarchSteps = 1 << 16;
// Cell numbers beyond this are out of range (keeps the conversion to an
// integer defined for any finite position).
constexpr dReal kMaxCellNumber = 1e15;

// ---- Small vector helpers -----------------------------------------------------

struct V3 {
    dReal x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, dReal k) {
    return {a.x * k, a.y * k, a.z * k};
}
dReal Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Normalised(V3 a) {
    dVector3 v = {a.x, a.y, a.z, 0};
    dSafeNormalize3(v);
    return {v[0], v[1], v[2]};
}
V3 FromOde(const dReal* v) {
    return {v[0], v[1], v[2]};
}
bool IsFinite(V3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// ---- Terrain data -------------------------------------------------------------

struct GeomDeleter {
    void operator()(dxGeom* geom) const { dGeomDestroy(geom); }
};
using GeomPtr = std::unique_ptr<dxGeom, GeomDeleter>;

// The cell number of a coordinate; false when it is not finite or too far.
bool CellOf(dReal v, dReal node, long long* cell) {
    const dReal c = std::floor(v / node);
    if (!(std::fabs(c) <= kMaxCellNumber)) return false;
    *cell = static_cast<long long>(c);
    return true;
}

struct TerrainData {
    std::vector<float> heights;
    dReal side = 0;
    dReal node = 0;
    dReal maxHeight = 0;
    int n = 0;
    int shift = 0;
    long long mask = 0;
    int mode = odeext::kTerrainEverywhere;
    // Probes, in no space: one ray per probed cell edge, one plane per
    // triangle of a cell.
    GeomPtr edgeRays[3];
    GeomPtr planes[2];

    dReal At(long long x, long long y) const { return heights[(x & mask) + ((y & mask) << shift)]; }
    V3 Node(long long x, long long y) const {
        return {static_cast<dReal>(x) * node, static_cast<dReal>(y) * node, At(x, y)};
    }
    bool IsInside(long long i, long long j) const { return i >= 0 && i < n && j >= 0 && j < n; }

    // The two-triangle interpolation of the drawn terrain; cell (i, j) is
    // split along the diagonal from node (i + 1, j) to node (i, j + 1).
    dReal Height(dReal x, dReal y) const {
        long long i = 0, j = 0;
        if (!CellOf(x, node, &i) || !CellOf(y, node, &j)) return 0;
        const dReal fx = (x - static_cast<dReal>(i) * node) / node;
        const dReal fy = (y - static_cast<dReal>(j) * node) / node;
        if (fx + fy < 1) return At(i, j) + fx * (At(i + 1, j) - At(i, j)) + fy * (At(i, j + 1) - At(i, j));
        return At(i + 1, j + 1) + (At(i + 1, j) - At(i + 1, j + 1)) * (1 - fy) +
               (At(i, j + 1) - At(i + 1, j + 1)) * (1 - fx);
    }
};

struct PairData {
    GeomPtr track;
    GeomPtr perimeter;
    dReal side = 0;
    dReal node = 0;
    // The ray a ray march collides with the surface, so that the caller's
    // ray is never moved (it may sit in a space that is being collided).
    GeomPtr probeRay;

    const TerrainData& TerrainAt(dReal x, dReal y) const;
    dReal Height(dReal x, dReal y) const { return TerrainAt(x, y).Height(x, y); }
};

template <class T>
T* DataOf(dGeomID geom, GeomKind kind) {
    if (!geom || dGeomGetClass(geom) != odeext::GeomClassOf(kind)) return nullptr;
    return *static_cast<T**>(dGeomGetClassData(geom));
}
TerrainData* TerrainOf(dGeomID geom) {
    return DataOf<TerrainData>(geom, GeomKind::Terrain);
}
PairData* PairOf(dGeomID geom) {
    return DataOf<PairData>(geom, GeomKind::TerrainTrackAndPerimeter);
}

const TerrainData& PairData::TerrainAt(dReal x, dReal y) const {
    const TerrainData& inner = *TerrainOf(track.get());
    if (!perimeter || inner.mode == odeext::kTerrainEverywhere) return inner;
    if (x >= 0 && x < side && y >= 0 && y < side) return inner;
    return *TerrainOf(perimeter.get());
}

std::unique_ptr<TerrainData> MakeTerrainData(const float* heights, dReal side, int n) {
    if (!heights || n <= 0 || !std::has_single_bit(static_cast<unsigned>(n))) return nullptr;
    if (!std::isfinite(side) || side <= 0) return nullptr;
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (!std::all_of(heights, heights + count, [](float h) { return std::isfinite(h); })) return nullptr;
    auto t = std::make_unique<TerrainData>();
    t->heights.assign(heights, heights + count);
    t->maxHeight = *std::max_element(t->heights.begin(), t->heights.end());
    t->side = side;
    t->n = n;
    t->node = side / n;
    t->shift = std::countr_zero(static_cast<unsigned>(n));
    t->mask = n - 1;
    for (GeomPtr& ray : t->edgeRays)
        ray.reset(dCreateRay(nullptr, 1));
    for (GeomPtr& plane : t->planes)
        plane.reset(dCreatePlane(nullptr, 0, 0, 1, 0));
    return t;
}

// A geom of a terrain class owning `data`, in `space` unless it is null.
template <class T>
dGeomID MakeGeom(GeomKind kind, dSpaceID space, std::unique_ptr<T> data) {
    const int geomClass = odeext::GeomClassOf(kind);
    if (!data || geomClass < 0) return nullptr;
    dGeomID geom = dCreateGeom(geomClass);
    *static_cast<T**>(dGeomGetClassData(geom)) = data.release();
    if (space) dSpaceAdd(space, geom);
    return geom;
}

// ---- Bounds and clean-up ------------------------------------------------------

// Unbounded in x and y; in z from below everything up to the highest node.
// The terrain is solid beneath its surface, so a body sunk below the lowest
// node still overlaps it and reaches the collider.
void TerrainBounds(dGeomID geom, dReal aabb[6]) {
    const TerrainData* t = TerrainOf(geom);
    for (int i = 0; i < 6; ++i)
        aabb[i] = i % 2 ? dInfinity : -dInfinity;
    if (t) aabb[5] = t->maxHeight;
}

void PairBounds(dGeomID geom, dReal aabb[6]) {
    const PairData* pair = PairOf(geom);
    TerrainBounds(pair ? pair->track.get() : nullptr, aabb);
    if (!pair || !pair->perimeter) return;
    dReal other[6];
    TerrainBounds(pair->perimeter.get(), other);
    aabb[5] = std::max(aabb[5], other[5]);
}

void TerrainCleanup(dGeomID geom) {
    delete TerrainOf(geom);
}
void PairCleanup(dGeomID geom) {
    delete PairOf(geom);
}

// ---- Contacts -----------------------------------------------------------------

int Budget(int flags) {
    const int wanted = flags & kContactsAsked;
    return wanted < 1 ? 1 : wanted;
}
int ProbeFlags(int flags) {
    return (flags & ~kContactsAsked) | kProbeContacts;
}

dContactGeom* ContactAt(dContactGeom* contacts, int skip, int i) {
    return reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(contacts) + i * skip);
}

// The caller's contact array and how much of it is used.
class ContactSink {
public:
    ContactSink(dContactGeom* contacts, int skip, int budget)
        : contacts_(contacts), skip_(skip), budget_(budget) {}

    bool Full() const { return count_ >= budget_; }
    int Count() const { return count_; }
    dContactGeom& operator[](int i) { return *ContactAt(contacts_, skip_, i); }

    void Add(V3 position, V3 normal, dReal depth) {
        if (Full()) return;
        dContactGeom& c = (*this)[count_++];
        const dReal p[3] = {position.x, position.y, position.z};
        const dReal n[3] = {normal.x, normal.y, normal.z};
        for (int k = 0; k < 3; ++k) {
            c.pos[k] = p[k];
            c.normal[k] = n[k];
        }
        c.pos[3] = c.normal[3] = 0;
        c.depth = depth;
        c.g1 = c.g2 = nullptr;
        c.side1 = c.side2 = -1;
    }

    void Label(dGeomID g1, dGeomID g2) {
        for (int i = 0; i < count_; ++i) {
            (*this)[i].g1 = g1;
            (*this)[i].g2 = g2;
        }
    }

private:
    dContactGeom* contacts_;
    int skip_;
    int budget_;
    int count_ = 0;
};

// What a cell needs of the other geom: rays meet only the triangle planes;
// the solids also get edge probes and report the depth of the probe hits.
struct Partner {
    dGeomID geom;
    bool isRay;
    dReal (*pointDepth)(dGeomID, dReal, dReal, dReal);
};

bool PartnerOf(dGeomID geom, Partner* out) {
    const int c = dGeomGetClass(geom);
    *out = {geom, c == dRayClass, nullptr};
    if (c == dSphereClass) out->pointDepth = &dGeomSpherePointDepth;
    if (c == dBoxClass) out->pointDepth = &dGeomBoxPointDepth;
    if (c == dCapsuleClass) out->pointDepth = &dGeomCapsulePointDepth;
    if (c == odeext::GeomClassOf(GeomKind::Cone)) out->pointDepth = &dGeomConePointDepth;
    return out->isRay || out->pointDepth;
}

struct Bounds {
    V3 low, high;
};
bool BoundsOf(dGeomID geom, Bounds* out) {
    dReal aabb[6];
    dGeomGetAABB(geom, aabb);
    *out = {{aabb[0], aabb[2], aabb[4]}, {aabb[1], aabb[3], aabb[5]}};
    return IsFinite(out->low) && IsFinite(out->high);
}

// A geom sunk below the surface: one contact at the top of its bounds that
// pushes it straight up, by at most half its height per step.
bool AddDeepContact(dReal heightAtCentre, const Bounds& box, ContactSink& sink) {
    const dReal top = box.high.z;
    if (!(heightAtCentre > top)) return false;
    const V3 at = {(box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2, top};
    sink.Add(at, {0, 0, -1}, std::min(heightAtCentre - top, (top - box.low.z) / 2));
    return true;
}

// One cell (i, j) of a terrain against the other geom.
class CellCollider {
public:
    CellCollider(const TerrainData& t, const Partner& partner, int probeFlags, ContactSink& sink)
        : t_(t), partner_(partner), probeFlags_(probeFlags), sink_(sink) {}

    void Collide(long long i, long long j) {
        i_ = i;
        j_ = j;
        const V3 a = t_.Node(i, j), b = t_.Node(i + 1, j), c = t_.Node(i, j + 1), d = t_.Node(i + 1, j + 1);
        if (!partner_.isRay) {
            // Each edge normal leans over both triangles that share the edge.
            const V3 e = t_.Node(i + 2, j), f = t_.Node(i, j + 2);
            ProbeEdge(0, b, c, Cross(d - a, Direction(b, c)));
            ProbeEdge(1, b, d, Cross(e - c, Direction(b, d)));
            ProbeEdge(2, c, d, Cross(b - f, Direction(c, d)));
        }
        CollideTriangle(0, Normalised(Cross(b - a, c - a)), a, true);
        CollideTriangle(1, Normalised(Cross(Direction(c, d), Direction(b, d))), d, false);
    }

private:
    static V3 Direction(V3 from, V3 to) { return Normalised(to - from); }

    // Casts the edge's ray from each end towards the other; when both meet
    // the geom, the midpoint of the two hits lies inside it near the edge.
    void ProbeEdge(int edge, V3 from, V3 to, V3 normal) {
        if (sink_.Full()) return;
        dGeomID ray = t_.edgeRays[edge].get();
        const V3 along = to - from;
        const dReal length = std::sqrt(Dot(along, along));
        const V3 dir = along * (1 / length);
        dContactGeom forward[kProbeContacts], backward[kProbeContacts];
        dGeomRaySetLength(ray, length);
        dGeomRaySet(ray, from.x, from.y, from.z, dir.x, dir.y, dir.z);
        if (!dCollide(ray, partner_.geom, probeFlags_, forward, sizeof(dContactGeom))) return;
        dGeomRaySet(ray, to.x, to.y, to.z, -dir.x, -dir.y, -dir.z);
        if (!dCollide(ray, partner_.geom, probeFlags_, backward, sizeof(dContactGeom))) return;
        const V3 mid = (FromOde(forward[0].pos) + FromOde(backward[0].pos)) * 0.5;
        sink_.Add(mid, Normalised(normal) * -1, partner_.pointDepth(partner_.geom, mid.x, mid.y, mid.z));
    }

    // The geom against the plane of one triangle; only contacts over the
    // triangle's half of the cell count.
    void CollideTriangle(int triangle, V3 up, V3 through, bool lowerHalf) {
        if (sink_.Full()) return;
        dGeomID plane = t_.planes[triangle].get();
        dGeomPlaneSetParams(plane, up.x, up.y, up.z, Dot(up, through));
        dContactGeom found[kProbeContacts];
        const int count = dCollide(partner_.geom, plane, probeFlags_, found, sizeof(dContactGeom));
        for (int k = 0; k < count && !sink_.Full(); ++k) {
            if (IsOverTriangle(FromOde(found[k].pos), lowerHalf))
                sink_.Add(FromOde(found[k].pos), up * -1, found[k].depth);
        }
    }

    bool IsOverTriangle(V3 p, bool lowerHalf) const {
        const dReal x0 = static_cast<dReal>(i_) * t_.node, y0 = static_cast<dReal>(j_) * t_.node;
        if (p.x < x0 || p.x > x0 + t_.node || p.y < y0 || p.y > y0 + t_.node) return false;
        const dReal sum = (p.x - x0) / t_.node + (p.y - y0) / t_.node;
        return lowerHalf ? sum <= 1 : sum >= 1;
    }

    const TerrainData& t_;
    const Partner& partner_;
    int probeFlags_;
    ContactSink& sink_;
    long long i_ = 0, j_ = 0;
};

// The cells under the geom's bounds that the terrain's mode admits.
void CollideCells(const TerrainData& t, const Partner& partner, const Bounds& box, int probeFlags,
                  ContactSink& sink) {
    long long i0, i1, j0, j1;
    if (!CellOf(box.low.x, t.node, &i0) || !CellOf(box.high.x, t.node, &i1) ||
        !CellOf(box.low.y, t.node, &j0) || !CellOf(box.high.y, t.node, &j1))
        return;
    if (t.mode == odeext::kTerrainInside) {
        i0 = std::max(i0, 0LL);
        j0 = std::max(j0, 0LL);
        i1 = std::min(i1, static_cast<long long>(t.n) - 1);
        j1 = std::min(j1, static_cast<long long>(t.n) - 1);
    }
    if (i1 < i0 || j1 < j0 || (i1 - i0 + 1) * (j1 - j0 + 1) > kMaxCells) return;
    CellCollider cell(t, partner, probeFlags, sink);
    for (long long i = i0; i <= i1; ++i) {
        for (long long j = j0; j <= j1; ++j) {
            if (t.mode == odeext::kTerrainOutside && t.IsInside(i, j)) continue;
            cell.Collide(i, j);
            if (sink.Full()) return;
        }
    }
}

// One terrain against the geom, without labelling the contacts.
void CollideTerrain(const TerrainData& t, const Partner& partner, const Bounds& box, int flags,
                    ContactSink& sink) {
    if (t.mode == odeext::kTerrainEverywhere && !partner.isRay) {
        const dReal h = t.Height((box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2);
        if (AddDeepContact(h, box, sink)) return;
    }
    CollideCells(t, partner, box, ProbeFlags(flags), sink);
}

// The pair against the geom, without labelling the contacts.
void CollidePair(const PairData& pair, const Partner& partner, const Bounds& box, int flags,
                 ContactSink& sink) {
    if (!partner.isRay) {
        const dReal h = pair.Height((box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2);
        if (AddDeepContact(h, box, sink)) return;
    }
    CollideTerrain(*TerrainOf(pair.track.get()), partner, box, flags, sink);
    if (pair.perimeter && !sink.Full())
        CollideTerrain(*TerrainOf(pair.perimeter.get()), partner, box, flags, sink);
}

// Collides `tested` with a terrain or pair through `collide` and labels the
// contacts (self, other); `depthOffset` is added to every depth.
template <class Data>
using CollideFn = void (*)(const Data&, const Partner&, const Bounds&, int, ContactSink&);

template <class Data>
int RunCollider(const Data* data, CollideFn<Data> collide, dGeomID self, dGeomID tested, dGeomID other,
                int flags, dContactGeom* contacts, int skip, dReal depthOffset = 0) {
    Partner partner;
    Bounds box;
    if (!data || !tested || !contacts || !PartnerOf(tested, &partner) || !BoundsOf(tested, &box)) return 0;
    ContactSink sink(contacts, skip, Budget(flags));
    collide(*data, partner, box, flags, sink);
    for (int i = 0; i < sink.Count(); ++i)
        sink[i].depth += depthOffset;
    sink.Label(self, other);
    return sink.Count();
}

}  // namespace

// ---- Public interface -----------------------------------------------------------

namespace odeext {

void InstallTerrainGeoms() {
    SetTerrainBehaviour(GeomKind::Terrain, &TerrainBounds, &TerrainCleanup);
    SetTerrainBehaviour(GeomKind::TerrainTrackAndPerimeter, &PairBounds, &PairCleanup);
    for (int other : {static_cast<int>(dSphereClass), static_cast<int>(dBoxClass),
                      static_cast<int>(dCapsuleClass), static_cast<int>(dRayClass), ConeClass()}) {
        SetTerrainCollider(GeomKind::Terrain, other, &dCollideTerrain);
        SetTerrainCollider(
            GeomKind::TerrainTrackAndPerimeter, other,
            other == dRayClass ? &dCollideRayTerrainTrackAndPerimeter : &dCollideTerrainTrackAndPerimeter);
    }
}

}  // namespace odeext

dGeomID dCreateTerrain(dSpaceID space, const float* heights, dReal side, int n) {
    odeext::InitLibrary();
    return MakeGeom(GeomKind::Terrain, space, MakeTerrainData(heights, side, n));
}

dGeomID dCreateTerrainTrackAndPerimeter(dSpaceID space, const float* trackHeights,
                                        const float* perimeterHeights, dReal side, int n) {
    odeext::InitLibrary();
    auto pair = std::make_unique<PairData>();
    pair->track.reset(dCreateTerrain(nullptr, trackHeights, side, n));
    if (!pair->track) return nullptr;
    if (perimeterHeights) {
        pair->perimeter.reset(dCreateTerrain(nullptr, perimeterHeights, side, n));
        if (!pair->perimeter) return nullptr;
        dGeomTerrainSetMode(pair->track.get(), odeext::kTerrainInside);
        dGeomTerrainSetMode(pair->perimeter.get(), odeext::kTerrainOutside);
    }
    pair->side = side;
    pair->node = side / n;
    pair->probeRay.reset(dCreateRay(nullptr, 1));
    return MakeGeom(GeomKind::TerrainTrackAndPerimeter, space, std::move(pair));
}

dReal dGeomTerrainGetHeight(dGeomID terrain, dReal x, dReal y) {
    const TerrainData* t = TerrainOf(terrain);
    return t ? t->Height(x, y) : 0;
}

dReal dGeomTerrainTrackAndPerimeterGetHeight(dGeomID pair, dReal x, dReal y) {
    const PairData* p = PairOf(pair);
    return p ? p->Height(x, y) : 0;
}

dReal dGeomTerrainPointDepth(dGeomID terrain, dReal x, dReal y, dReal z) {
    return dGeomTerrainGetHeight(terrain, x, y) - z;
}

dReal dGeomTerrainTrackAndPerimeterPointDepth(dGeomID pair, dReal x, dReal y, dReal z) {
    return dGeomTerrainTrackAndPerimeterGetHeight(pair, x, y) - z;
}

void dGeomTerrainSetMode(dGeomID terrain, int mode) {
    TerrainData* t = TerrainOf(terrain);
    if (t && mode >= odeext::kTerrainInside && mode <= odeext::kTerrainEverywhere) t->mode = mode;
}

int dGeomTerrainGetMode(dGeomID terrain) {
    const TerrainData* t = TerrainOf(terrain);
    return t ? t->mode : -1;
}

dGeomID dGeomTerrainTrackAndPerimeterGetTrack(dGeomID pair) {
    const PairData* p = PairOf(pair);
    return p ? p->track.get() : nullptr;
}

dGeomID dGeomTerrainTrackAndPerimeterGetPerimeter(dGeomID pair) {
    const PairData* p = PairOf(pair);
    return p ? p->perimeter.get() : nullptr;
}

int dCollideTerrain(dGeomID terrain, dGeomID other, int flags, dContactGeom* contacts, int skip) {
    return RunCollider(TerrainOf(terrain), &CollideTerrain, terrain, other, other, flags, contacts, skip);
}

int dCollideTerrainTrackAndPerimeter(dGeomID pair, dGeomID other, int flags, dContactGeom* contacts,
                                     int skip) {
    return RunCollider(PairOf(pair), &CollidePair, pair, other, other, flags, contacts, skip);
}

int dCollideRayTerrainTrackAndPerimeter(dGeomID pair, dGeomID ray, int flags, dContactGeom* contacts,
                                        int skip) {
    const PairData* p = PairOf(pair);
    if (!p || !ray || !contacts || dGeomGetClass(ray) != dRayClass) return 0;
    dVector3 rayStart, rayDir;
    dGeomRayGet(ray, rayStart, rayDir);
    const V3 start = FromOde(rayStart), dir = FromOde(rayDir);
    const dReal length = dGeomRayGetLength(ray);
    // An endless ray (infinite length) is marched as far as any other.
    if (!IsFinite(start) || !IsFinite(dir) || std::isnan(length) || !(length > 0)) return 0;
    auto isBelow = [&](dReal t) {
        const V3 at = start + dir * t;
        return at.z < p->Height(at.x, at.y);
    };
    // March a node length at a time (the last step ends at the ray's end);
    // where two points lie on different sides of the surface, collide that
    // step alone with the triangle planes.
    dGeomID probe = p->probeRay.get();
    bool wasBelow = isBelow(0);
    dReal previous = 0;
    for (int k = 1; k <= kMaxMarchSteps && previous < length; ++k) {
        const dReal t = std::min(static_cast<dReal>(k) * p->node, length);
        const bool below = isBelow(t);
        if (below != wasBelow) {
            const V3 from = start + dir * previous;
            dGeomRaySet(probe, from.x, from.y, from.z, dir.x, dir.y, dir.z);
            dGeomRaySetLength(probe, t - previous);
            const int count = RunCollider(p, &CollidePair, pair, probe, ray, flags, contacts, skip, previous);
            if (count) return count;
        }
        wasBelow = below;
        previous = t;
    }
    return 0;
}
