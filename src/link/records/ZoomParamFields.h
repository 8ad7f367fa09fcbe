#pragma once

// One row per zoom-motor parameter, in `ZoomParams` index order: its title in the settings
// grid, its unit and whether the controller lets it be written.

#include "link/records/ZoomParams.h"

#include <string_view>

namespace velmora::records {

struct ZoomParamInfo {
    std::string_view title;
    std::string_view unit;
    bool readOnly;
};

inline constexpr std::array<ZoomParamInfo, ZoomParams::kCount> kZoomParamFields{{
    {"Zoom Motor Rated Voltage", "V", false},
    {"Zoom Motor Rated Current", "A", false},
    {"Zoom Motor Rated Velocity", "rpm", false},
    {"Zoom Motor Max Velocity", "rpm", false},
    {"Zoom Motor Stall Voltage", "V", false},
    {"Zoom Gearhead Reduction Ratio", "-", false},
    {"Zoom Encoder Lines Revolution", "-", false},
    {"Zoom Motor Velocity Kp", "-", false},
    {"Zoom Motor Velocity Ki", "-", false},
    {"Zoom Motor Position Kp", "-", false},
    {"Zoom Motor Position Ki", "-", false},
    {"Zoom Position SW Pos Limit", "rad", false},
    {"Zoom Position SW Neg Limit", "rad", false},
    {"Zoom Position ME Pos Limit", "rad", true},
    {"Zoom Position ME Neg Limit", "rad", true},
    {"Zoom Motor Initial Position", "rad", false},
    {"Zoom Motor Settle Window", "count", false},
}};

} // namespace velmora::records
