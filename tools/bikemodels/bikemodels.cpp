#include "tools/bikemodels/bikemodels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/paths.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace tools {

using math::Matrix;
using math::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

ModelMaterial Paint(const Vec3& colour, float shine = 0.3f) {
    ModelMaterial m;
    m.diffuse = {colour.x, colour.y, colour.z, 1};
    m.ambient = colour;
    m.power = 10 + 40 * shine;
    m.specular = {shine, shine, shine};
    return m;
}

Vec3 Mirror(const Vec3& p) {
    return {-p.x, p.y, p.z};
}

// A frame at `origin` whose local +z runs along `axis`; its local x is the
// world x made square to the axis.
Matrix AlongAxis(const Vec3& origin, const Vec3& axis) {
    const Vec3 z = math::Vec3Normalize(axis);
    const Vec3 x = math::Vec3Normalize(Vec3{1, 0, 0} - z * z.x);
    const Vec3 y = math::Vec3Cross(z, x);
    Matrix m = math::MatrixTranslation(origin);
    const Vec3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
        m[r][0] = rows[r].x, m[r][1] = rows[r].y, m[r][2] = rows[r].z;
    return m;
}

Matrix Inverse(const Matrix& m) {
    return math::MatrixInverse(m).value_or(math::MatrixIdentity());
}

// Appends `part` carried by the rigid transform `place`.
void Append(ModelMesh& to, const ModelMesh& part, const Matrix& place) {
    const auto base = static_cast<std::uint32_t>(to.positions.size());
    for (std::size_t i = 0; i < part.positions.size(); ++i)
        to.AddVertex(math::Vec3TransformCoord(part.positions[i], place),
                     math::Vec3Normalize(math::Vec3TransformNormal(part.normals[i], place)),
                     part.texCoords[i]);
    for (std::size_t t = 0; t < part.faceMaterials.size(); ++t)
        to.AddTriangle(base + part.indices[3 * t], base + part.indices[3 * t + 1],
                       base + part.indices[3 * t + 2], part.faceMaterials[t]);
}

// A closed box placed by `place`.
void Block(ModelMesh& mesh, const Matrix& place, const Vec3& lo, const Vec3& hi, std::uint32_t material) {
    ModelMesh box;
    box.AddBox(lo, hi, material);
    Append(mesh, box, place);
}

// A closed tube along z from z0 to z1 with an elliptic section whose radii
// (x, y) go from r0 to r1; `segments` sides, flat caps.
void Tube(ModelMesh& mesh, const Matrix& place, math::Vec2 r0, math::Vec2 r1, float z0, float z1,
          int segments, std::uint32_t material) {
    ModelMesh tube;
    auto at = [&](int s, math::Vec2 r, float z) {
        const float a = 2 * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        return Vec3{r.x * std::cos(a), r.y * std::sin(a), z};
    };
    for (int s = 0; s < segments; ++s) {
        tube.AddQuad(at(s, r0, z0), at(s + 1, r0, z0), at(s + 1, r1, z1), at(s, r1, z1), material);
        // Caps as fans, counter-clockwise seen from outside.
        const std::uint32_t top[3] = {tube.AddVertex({0, 0, z1}, {0, 0, 1}, {0.5f, 0.5f}),
                                      tube.AddVertex(at(s, r1, z1), {0, 0, 1}, {0, 0}),
                                      tube.AddVertex(at(s + 1, r1, z1), {0, 0, 1}, {1, 0})};
        tube.AddTriangle(top[0], top[1], top[2], material);
        const std::uint32_t bottom[3] = {tube.AddVertex({0, 0, z0}, {0, 0, -1}, {0.5f, 0.5f}),
                                         tube.AddVertex(at(s + 1, r0, z0), {0, 0, -1}, {1, 0}),
                                         tube.AddVertex(at(s, r0, z0), {0, 0, -1}, {0, 0})};
        tube.AddTriangle(bottom[0], bottom[1], bottom[2], material);
    }
    Append(mesh, tube, place);
}

// A round tube from point a to point b, both carried by `place`.
void Rod(ModelMesh& mesh, const Matrix& place, const Vec3& a, const Vec3& b, float radius,
         std::uint32_t material) {
    const float length = math::Vec3Length(b - a);
    Tube(mesh, AlongAxis(a, b - a) * place, {radius, radius}, {radius, radius}, 0, length, 8, material);
}

// A box on one side of the bike: x from side * inner to side * outer.
void SideBlock(ModelMesh& mesh, const Matrix& place, float side, float inner, float outer, math::Vec2 y,
               math::Vec2 z, std::uint32_t material) {
    const float a = side * inner, b = side * outer;
    Block(mesh, place, {std::min(a, b), y.x, z.x}, {std::max(a, b), y.y, z.y}, material);
}

ModelFrame Frame(const char* name, const Matrix& transform) {
    ModelFrame frame;
    frame.name = name;
    frame.transform = transform;
    frame.mesh.name = std::string(name) + "Mesh";
    return frame;
}

// ---- The bike ----------------------------------------------------------------------------

// Body and trim parts are written in the bike's root space and carried into
// the body frame's space by this matrix.
Matrix BodyCombined() {
    // Half a turn about z, written exactly.
    return math::MatrixScaling(-1, -1, 1) * math::MatrixTranslation(bikegeom::kBodyOrigin);
}

enum BikeMaterial : std::uint32_t { kPlastic, kFrame, kSeat, kAccent, kEngine, kRubber, kChrome };

std::vector<ModelMaterial> BikeMaterials(const BikeLivery& l) {
    return {Paint(l.plastic, 0.5f),
            Paint(l.frame, 0.4f),
            Paint(l.seat, 0.05f),
            Paint(l.accent, 0.3f),
            Paint({0.25f, 0.25f, 0.27f}, 0.6f),
            Paint({0.08f, 0.08f, 0.08f}, 0.02f),
            Paint({0.8f, 0.8f, 0.82f}, 0.9f)};
}

ModelFrame MakeBody(const BikeLivery& livery) {
    const Matrix toBody = Inverse(BodyCombined());
    ModelFrame body = Frame("Body", BodyCombined());
    body.mesh.materials = BikeMaterials(livery);
    // The solid core the chassis' physic object is fitted to: engine,
    // frame spine, radiator.
    Block(body.mesh, toBody, {-13, -22, 30}, {13, 20, 60}, kEngine);
    Block(body.mesh, toBody, {-8, -30, 60}, {8, 26, 78}, kFrame);
    Block(body.mesh, toBody, {-13, 22, 46}, {13, 32, 76}, kAccent);

    ModelFrame trim = Frame("BodyTrim", math::MatrixIdentity());
    trim.mesh.materials = body.mesh.materials;
    ModelMesh& m = trim.mesh;
    const float tank = livery.tankWidth;
    Block(m, toBody, {-tank, 2, 74}, {tank, 36, 92}, kPlastic);
    Block(m, toBody, {-11, -62, 82}, {11, 6, bikegeom::kSeatTop}, kSeat);
    // Rear fender, its tail tilted up by the livery's rise.
    const float tilt = std::atan2(livery.fenderRise, 50.0f);
    Block(m, math::MatrixRotationX(tilt) * math::MatrixTranslation(0, -60, 82) * toBody, {-10, -50, 0},
          {10, 0, 4}, kPlastic);
    for (const float side : {-1.0f, 1.0f}) {
        // Side number plates, swingarm, footpegs.
        SideBlock(m, toBody, side, 12, 16, {-58, -32}, {62, 84}, kAccent);
        Rod(m, toBody, {side * 8, -24, 45}, {side * 8, bikegeom::kRearAxle.y, bikegeom::kWheelRadius}, 3,
            kFrame);
        SideBlock(m, toBody, side, 14, 25, {-6, 8}, {33, 37}, kChrome);
    }
    // Exhaust along the right side from the engine to the tail.
    Rod(m, toBody, {16, -10, 56}, {19, -78, 70}, 4, kChrome);

    ModelFrame seat = Frame("Seat", Inverse(BodyCombined()));
    body.children.push_back(std::move(trim));
    body.children.push_back(std::move(seat));
    return body;
}

ModelFrame MakeFork(const BikeLivery& livery) {
    const Vec3 axis = bikegeom::kSteeringHead - bikegeom::kFrontAxle;
    ModelFrame fork = Frame("Fork", AlongAxis(bikegeom::kSteeringHead, axis));
    fork.mesh.materials = BikeMaterials(livery);
    ModelMesh& m = fork.mesh;
    const float length = math::Vec3Length(axis);
    for (const float side : {-1.0f, 1.0f}) {
        Rod(m, math::MatrixIdentity(), {side * 9, 0, -length}, {side * 9, 0, 4}, 2.5f, kChrome);
        Block(m, math::MatrixIdentity(), {side * 9 - 2, -2.5f, -length + 12},
              {side * 9 + 2, 2.5f, -length + 40}, kFrame);
    }
    Block(m, math::MatrixIdentity(), {-12, -4, 0}, {12, 4, 6}, kFrame);  // triple clamp
    // Handlebar with grips at the rider's hands.
    const Vec3 grip = math::Vec3TransformCoord(bikegeom::LeftGrip(), Inverse(fork.transform));
    Rod(m, math::MatrixIdentity(), grip, Mirror(grip), 1.5f, kFrame);
    for (const Vec3& g : {grip, Mirror(grip)})
        Block(m, math::MatrixIdentity(), g - Vec3{6, 2, 2}, g + Vec3{6, 2, 2}, kRubber);
    // Front number plate, and the fender over the wheel (it steers with the fork).
    Block(m, math::MatrixIdentity(), {-12, 6, -8}, {12, 8, 12}, kAccent);
    const Matrix toFork = Inverse(fork.transform);
    const Vec3 axle = bikegeom::kFrontAxle;
    Block(m, toFork, {-9, axle.y - 28, axle.z + bikegeom::kWheelRadius + 4},
          {9, axle.y + 22, axle.z + bikegeom::kWheelRadius + 7}, kPlastic);
    return fork;
}

ModelFrame MakeWheel(const char* name, const Vec3& axle, const BikeLivery& livery) {
    // Local z along world x.
    ModelFrame wheel = Frame(name, math::MatrixRotationY(kPi / 2) * math::MatrixTranslation(axle));
    wheel.mesh.materials = BikeMaterials(livery);
    const float r = bikegeom::kWheelRadius, half = bikegeom::kTyreWidth / 2;
    Tube(wheel.mesh, math::MatrixIdentity(), {r, r}, {r, r}, -half, half, 24, kRubber);
    // Hub and disc stand out of the tyre on both sides.
    Tube(wheel.mesh, math::MatrixIdentity(), {8, 8}, {8, 8}, -half - 3, half + 3, 12, kChrome);
    Tube(wheel.mesh, math::MatrixIdentity(), {r - 9, r - 9}, {r - 9, r - 9}, -half - 0.5f, half + 0.5f, 24,
         kAccent);
    return wheel;
}

// ---- The rider ---------------------------------------------------------------------------

enum RiderMaterial : std::uint32_t { kJersey, kPants, kHelmet, kVisor, kBoots, kGloves };

std::vector<ModelMaterial> RiderMaterials(const RiderOutfit& o) {
    return {Paint(o.jersey, 0.1f), Paint(o.pants, 0.1f), Paint(o.helmet, 0.8f),
            Paint(o.visor, 0.9f),  Paint(o.boots, 0.3f), Paint(o.gloves, 0.1f)};
}

// A limb from joint `from` to joint `to`: its frame at `from` (in the rider
// root's space, which is also the parent's as every part hangs off the
// root), a tapered tube along its local z.
ModelFrame Limb(const char* name, const Vec3& from, const Vec3& to, math::Vec2 r0, math::Vec2 r1,
                std::uint32_t material, const RiderOutfit& outfit) {
    ModelFrame limb = Frame(name, AlongAxis(from, to - from));
    limb.mesh.materials = RiderMaterials(outfit);
    Tube(limb.mesh, math::MatrixIdentity(), r0, r1, 0, math::Vec3Length(to - from), 8, material);
    return limb;
}

ModelFrame Placed(const char* name, const Vec3& at, const RiderOutfit& outfit) {
    ModelFrame frame = Frame(name, math::MatrixTranslation(at));
    frame.mesh.materials = RiderMaterials(outfit);
    return frame;
}

void AddSide(ModelFrame& root, const RiderOutfit& o, bool left) {
    using namespace bikegeom;
    auto side = [left](const Vec3& p) { return left ? p : Mirror(p); };
    auto name = [left](const char* base) { return std::string(base) + (left ? "L" : "R"); };
    const float b = o.build;
    const Vec3 shoulder = side({kShoulder.x * b, kShoulder.y, kShoulder.z});
    const Vec3 hip = side({kHip.x * b, kHip.y, kHip.z});
    const Vec3 elbow = side(kElbow), hand = side(LeftGrip()), knee = side(kKnee), ankle = side(kAnkle);

    root.children.push_back(
        Limb(name("UpperArm").c_str(), shoulder, elbow, {5.5f * b, 5.5f * b}, {4.5f, 4.5f}, kJersey, o));
    root.children.push_back(Limb(name("LowerArm").c_str(), elbow, hand - (hand - elbow) * (5.0f / 25),
                                 {4.5f, 4.5f}, {3.5f, 3.5f}, kJersey, o));
    ModelFrame glove = Placed(name("Hand").c_str(), hand, o);
    Block(glove.mesh, math::MatrixIdentity(), {-5, -5, -4}, {5, 5, 4}, kGloves);
    root.children.push_back(std::move(glove));

    root.children.push_back(Limb(name("Thigh").c_str(), hip, knee, {8 * b, 8 * b}, {6, 6}, kPants, o));
    root.children.push_back(Limb(name("Shin").c_str(), knee, ankle, {6, 6}, {5.5f, 5.5f}, kBoots, o));
    ModelFrame boot = Placed(name("Foot").c_str(), ankle, o);
    Block(boot.mesh, math::MatrixIdentity(), {-5, -7, -8}, {5, 20, 4}, kBoots);
    root.children.push_back(std::move(boot));
}

}  // namespace

math::Vec3 bikegeom::LeftGrip() {
    // On the handlebar, level with the top of the steering head and a little
    // behind it.
    return {-34, kSteeringHead.y - 11.5f, kSteeringHead.z + 8.7f};
}

const std::vector<BikeLivery>& BikeLiveries() {
    static const std::vector<BikeLivery> liveries = {
        {"Flame",
         {0.9f, 0.12f, 0.08f},
         {0.2f, 0.2f, 0.22f},
         {0.1f, 0.1f, 0.1f},
         {0.95f, 0.95f, 0.95f},
         12,
         8},
        {"Lime",
         {0.45f, 0.85f, 0.1f},
         {0.15f, 0.15f, 0.15f},
         {0.1f, 0.1f, 0.1f},
         {0.05f, 0.05f, 0.05f},
         13,
         12},
        {"Marine",
         {0.1f, 0.3f, 0.85f},
         {0.75f, 0.75f, 0.78f},
         {0.15f, 0.15f, 0.2f},
         {0.95f, 0.9f, 0.2f},
         11,
         6},
        {"Citrus",
         {0.98f, 0.55f, 0.05f},
         {0.3f, 0.3f, 0.32f},
         {0.12f, 0.1f, 0.08f},
         {0.1f, 0.1f, 0.1f},
         12.5f,
         14},
        {"Arctic",
         {0.92f, 0.92f, 0.95f},
         {0.6f, 0.1f, 0.6f},
         {0.2f, 0.05f, 0.25f},
         {0.6f, 0.1f, 0.6f},
         11.5f,
         10},
    };
    return liveries;
}

const std::vector<RiderOutfit>& RiderOutfits() {
    static const std::vector<RiderOutfit> outfits = {
        {"Ember",
         {0.85f, 0.1f, 0.1f},
         {0.15f, 0.15f, 0.15f},
         {0.95f, 0.95f, 0.95f},
         {0.1f, 0.1f, 0.1f},
         {0.9f, 0.9f, 0.9f},
         {0.1f, 0.1f, 0.1f},
         1.0f,
         10},
        {"Moss",
         {0.2f, 0.6f, 0.15f},
         {0.9f, 0.9f, 0.85f},
         {0.2f, 0.6f, 0.15f},
         {0.9f, 0.6f, 0.1f},
         {0.1f, 0.1f, 0.1f},
         {0.9f, 0.9f, 0.85f},
         1.08f,
         14},
        {"Azure",
         {0.15f, 0.35f, 0.9f},
         {0.1f, 0.15f, 0.4f},
         {0.95f, 0.85f, 0.1f},
         {0.2f, 0.2f, 0.25f},
         {0.15f, 0.35f, 0.9f},
         {0.95f, 0.85f, 0.1f},
         0.94f,
         6},
        {"Amber",
         {0.98f, 0.6f, 0.05f},
         {0.05f, 0.05f, 0.05f},
         {0.05f, 0.05f, 0.05f},
         {0.98f, 0.6f, 0.05f},
         {0.98f, 0.6f, 0.05f},
         {0.05f, 0.05f, 0.05f},
         1.04f,
         12},
        {"Frost",
         {0.95f, 0.95f, 0.97f},
         {0.55f, 0.1f, 0.6f},
         {0.55f, 0.1f, 0.6f},
         {0.7f, 0.85f, 0.95f},
         {0.3f, 0.3f, 0.3f},
         {0.55f, 0.1f, 0.6f},
         0.97f,
         8},
    };
    return outfits;
}

std::vector<ModelFrame> MakeBikeModel(const BikeLivery& livery) {
    ModelFrame root;
    root.name = "Bike";
    root.children.push_back(MakeBody(livery));
    root.children.push_back(MakeFork(livery));
    root.children.push_back(MakeWheel("FrontWheel", bikegeom::kFrontAxle, livery));
    root.children.push_back(MakeWheel("RearWheel", bikegeom::kRearAxle, livery));
    return {root};
}

std::vector<ModelFrame> MakeRiderModel(const RiderOutfit& outfit) {
    using namespace bikegeom;
    ModelFrame root;
    root.name = "Rider";
    const float b = outfit.build;

    ModelFrame pelvis = Placed("Pelvis", kSeatPoint, outfit);
    Block(pelvis.mesh, math::MatrixIdentity(), {-15 * b, -10, 0}, {15 * b, 10, 16}, kPants);
    root.children.push_back(std::move(pelvis));

    const Vec3 shoulders{0, kShoulder.y, kShoulder.z};
    ModelFrame torso = Frame("Torso", AlongAxis(kWaist, shoulders - kWaist));
    torso.mesh.materials = RiderMaterials(outfit);
    const float length = math::Vec3Length(shoulders - kWaist);
    Tube(torso.mesh, math::MatrixIdentity(), {15 * b, 10}, {19 * b, 11}, 0, length, 10, kJersey);
    root.children.push_back(std::move(torso));

    ModelFrame head = Placed("Head", kNeck, outfit);
    Tube(head.mesh, math::MatrixIdentity(), {5, 5}, {5, 5}, 0, 6, 8, kJersey);  // neck
    Tube(head.mesh, math::MatrixTranslation(0, 1, 0), {11, 13}, {9, 11}, 5, 28, 12, kHelmet);
    Block(head.mesh, math::MatrixIdentity(), {-7, 12, 13}, {7, 16, 21}, kVisor);
    Block(head.mesh, math::MatrixRotationX(-0.25f), {-8, 8, 27}, {8, 8 + outfit.helmetPeak, 29}, kHelmet);
    root.children.push_back(std::move(head));

    AddSide(root, outfit, true);
    AddSide(root, outfit, false);
    return {root};
}

std::vector<std::string> BikeModelFiles() {
    std::vector<std::string> files;
    for (std::size_t i = 1; i <= BikeLiveries().size(); ++i)
        files.push_back("models/bikes/bike" + std::to_string(i) + ".x");
    for (std::size_t i = 1; i <= RiderOutfits().size(); ++i)
        files.push_back("models/riders/rider" + std::to_string(i) + ".x");
    return files;
}

bool WriteBikeModels(std::string_view folder, std::string& error) {
    std::vector<std::string> texts;
    for (const BikeLivery& livery : BikeLiveries())
        texts.push_back(WriteXText(MakeBikeModel(livery)));
    for (const RiderOutfit& outfit : RiderOutfits())
        texts.push_back(WriteXText(MakeRiderModel(outfit)));
    const std::vector<std::string> files = BikeModelFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = std::string(folder) + "/" + files[i];
        platform::MakeDirectories(path.substr(0, path.rfind('/')));
        if (!platform::WriteFileAtomic(path, texts[i])) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace tools
