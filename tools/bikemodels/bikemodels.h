// The bikes and riders: five liveries of one motorbike and five outfits of
// one rider, as frame trees whose rigid parts the race scene fits physic
// objects to and joins with joints. Centimetres, z up.
//
// Bike mesh, root "Bike" at ground level below the middle of the wheelbase,
// +y the direction of travel, +x to the right:
//   Body        the chassis; turned half a turn about z, so its own -y is
//               the direction of travel; its mesh is the solid core
//     BodyTrim  tank, seat, fenders, plates, exhaust, swingarm (no object)
//     Seat      no mesh; its combined matrix equals the root's, so a rider
//               authored in the bike's root space rides on it
//   Fork        origin at the steering head, local +z up the steering axis,
//               carries the handlebar
//   FrontWheel  origin at the axle, local z along the axle (world x)
//   RearWheel   the same
//
// Rider mesh, root "Rider" (the frame the bike carries), authored in the
// bike's root space in the riding pose. Every part's frame origin is the
// joint that ties it to its parent, so joints made between a part (first)
// and its parent (second) are anchored in the right place:
//   Pelvis (origin on the seat), Torso (waist), Head (neck),
//   UpperArmL/R (shoulder), LowerArmL/R (elbow), HandL/R (on the grip),
//   ThighL/R (hip), ShinL/R (knee), FootL/R (ankle, above the footpeg).
// Limb frames have their local +z along the limb, so capsules along z fit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/types.h"
#include "tools/trackassets/xwriter.h"

namespace tools {

// Measures shared by the bike and the rider, in the bike's root space.
namespace bikegeom {
inline constexpr float kWheelBase = 145;
inline constexpr float kWheelRadius = 35;
inline constexpr float kTyreWidth = 11;
inline constexpr math::Vec3 kRearAxle{0, -kWheelBase / 2, kWheelRadius};
inline constexpr math::Vec3 kFrontAxle{0, kWheelBase / 2, kWheelRadius};
inline constexpr math::Vec3 kBodyOrigin{0, -5, 62};     // near the chassis' centre of mass
inline constexpr math::Vec3 kSteeringHead{0, 50, 100};  // top of the steering axis
inline constexpr float kSeatTop = 90;
// The rider's joints (left side; the right side mirrors x).
inline constexpr math::Vec3 kSeatPoint{0, -22, kSeatTop};
inline constexpr math::Vec3 kWaist{0, -18, 104};
inline constexpr math::Vec3 kNeck{0, 9, 147};
inline constexpr math::Vec3 kShoulder{-19, 6, 144};
inline constexpr math::Vec3 kElbow{-29, 24, 122};
inline constexpr math::Vec3 kHip{-10, -20, 100};
inline constexpr math::Vec3 kKnee{-17, 20, 84};
inline constexpr math::Vec3 kAnkle{-19, 0, 45};
// The left grip: where the left hand holds the handlebar.
math::Vec3 LeftGrip();
}  // namespace bikegeom

struct BikeLivery {
    const char* name;
    math::Vec3 plastic;  // fenders, tank, plates
    math::Vec3 frame;    // chassis and fork
    math::Vec3 seat;
    math::Vec3 accent;  // number plates' ground and stripes
    float tankWidth;    // half width
    float fenderRise;   // how far the rear fender's tail rises
};

struct RiderOutfit {
    const char* name;
    math::Vec3 jersey;
    math::Vec3 pants;
    math::Vec3 helmet;
    math::Vec3 visor;
    math::Vec3 boots;
    math::Vec3 gloves;
    float build;       // shoulder and hip width factor
    float helmetPeak;  // length of the helmet's peak
};

// The five liveries and five outfits, in the order of the game's lists.
const std::vector<BikeLivery>& BikeLiveries();
const std::vector<RiderOutfit>& RiderOutfits();

std::vector<ModelFrame> MakeBikeModel(const BikeLivery& livery);
std::vector<ModelFrame> MakeRiderModel(const RiderOutfit& outfit);

// The files WriteBikeModels makes, relative to the install folder:
// "models/bikes/bike1.x" .. "bike5.x" and "models/riders/rider1.x" .. "rider5.x".
std::vector<std::string> BikeModelFiles();

// Writes every file of BikeModelFiles under `folder` (atomically, making the
// folders). On failure answers false with a message naming the file.
bool WriteBikeModels(std::string_view folder, std::string& error);

}  // namespace tools
