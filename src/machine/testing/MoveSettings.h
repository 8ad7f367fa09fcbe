#pragma once

// The test-move settings the axis panels of the Testing and Tuning views share, and the texts
// of those panels' controls as the widgets show and hand them back.

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::machine {

inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 1;
inline constexpr int kAxisZ = 2;
// The XYZ-Grouped panel, in place of an axis.
inline constexpr int kGrouped = 3;

// Indices of the two targets.
inline constexpr int kPosition1 = 0;
inline constexpr int kPosition2 = 1;

// Drop-down entries: profile 0 "S-Curve", 1 "Trapezoidal"; control mode 0 "Position Mode",
// 1 "Velocity Mode".
inline constexpr int kProfileSCurve = 0;
inline constexpr int kProfileTrapezoidal = 1;
inline constexpr int kPositionMode = 0;
inline constexpr int kVelocityMode = 1;

// Cycle flags: bits 0-2 an axis cycling on its own, bit 3 the grouped cycle.
inline constexpr std::uint8_t kGroupedCycleBit = 0x08;

// The defaults last taken from the volume data and the define set, so that a later change of
// either replaces only fields that still hold the old default.
struct MoveDefaults {
    std::array<std::array<double, 3>, 2> softLimit{}; // [target index][axis], mm
    std::array<float, 3> speed{};
    std::array<float, 3> acceleration{};
    std::array<float, 3> jerk{};
};

// One per application, zero at start.
struct MoveSettings {
    std::array<std::array<double, 3>, 2> position{}; // [target index][axis], mm
    std::array<float, 3> velocity{};                 // mm/s
    std::array<float, 3> acceleration{};             // mm/s^2
    std::array<float, 3> jerk{};                     // mm/s^3
    std::array<int, 3> profile{};
    std::array<int, 3> controlMode{};
    std::array<bool, 3> enable{};
    bool synchronized = false;
    bool logCycleCount = false;
    std::uint8_t cycleFlags = 0;
    std::uint8_t movingFlags = 0; // axes the cycle step moved at the last status
    std::array<std::uint8_t, 3> lastTarget{};
    MoveDefaults defaults;
};

// The texts of one axis panel's fields; the widget never parses numbers.
struct AxisMoveForm {
    int controlMode = kPositionMode;
    int profile = kProfileSCurve;
    QString position1;
    QString position2;
    QString velocity;
    QString acceleration;
    QString jerk;

    bool operator==(const AxisMoveForm&) const = default;
};

// The three axis panels and the grouped panel's check boxes.
struct MoveForm {
    std::array<AxisMoveForm, 3> axes;
    std::array<bool, 3> enable{};
    bool synchronized = false;
    bool logCycleCount = false;

    bool operator==(const MoveForm&) const = default;
};

} // namespace velmora::machine
