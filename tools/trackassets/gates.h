// The start/finish gate models and the road widths they span. The track
// generator names in each track the narrowest gate whose posts stand clear
// of the road at the start; the asset writer makes one model per entry.
#pragma once

#include <cstdint>
#include <iterator>

namespace tools {

struct GateModel {
    const char* file;
    std::int32_t roadWidth;  // centimetres; the posts stand just outside a road this wide
};

inline constexpr GateModel kGateModels[] = {
    {"models/gates/gatelarge.x", 2400},
    {"models/gates/gatewide.x", 3200},
};

// The narrowest gate that spans a road this wide; the widest gate when none
// does.
constexpr const GateModel& GateModelFor(std::int32_t roadWidth) {
    for (const GateModel& gate : kGateModels)
        if (gate.roadWidth >= roadWidth) return gate;
    return kGateModels[std::size(kGateModels) - 1];
}

}  // namespace tools
