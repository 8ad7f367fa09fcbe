#pragma once

// The motion control settings grid: every define, tuning and accessory parameter with a column
// per axis, its unit and a baseline column, as rows generated from the parameter field tables.
// Row 0 holds the headers, column 0 the labels; rows 1 to 35 hold a value per axis, rows 36 to
// 43 (the accessory settings of the whole machine) only an X value.

#include "app/grid/GridTable.h"
#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "machine/motiongrid/MotionSettings.h"

#include <memory>
#include <span>
#include <variant>

namespace velmora::grid {

using MotionSettings = machine::MotionSettings;

struct MotionSettingsRow {
    using DefineField = const config::FieldInfo<config::AxisDefineParams>*;
    using TuningField = const config::FieldInfo<config::AxisTuningParams>*;
    // Per axis; Y and Z are null in the rows that hold one machine-wide value.
    using AccessoryFields = std::array<const config::FieldInfo<config::AccessoryParams>*, 3>;

    std::variant<DefineField, TuningField, AccessoryFields> field;

    std::string_view Label() const;
    std::string_view Unit() const;
    bool XOnly() const;
};

inline constexpr int kMotionGridRows = 44;
inline constexpr int kMotionGridColumns = 9;
inline constexpr int kMotionUnitColumn = 3;
inline constexpr int kMotionDefaultColumn = 4;
inline constexpr int kMotionFirstValueColumn = 5; // X; Y and Z follow

// Rows 1 to 43 in grid order.
std::span<const MotionSettingsRow> MotionSettingsRows();

// The grid with its headers, labels, units, attributes, colours and editable value cells.
std::unique_ptr<GridTable> NewMotionSettingsGrid(QObject* parent = nullptr);

// Column 4: the baseline of axis (0 = X); the machine-wide rows show their one value.
void ShowMotionBaseline(GridTable& grid, const MotionSettings& baseline, int axis);
// Columns 5 to 7: the current values.
void ShowMotionValues(GridTable& grid, const MotionSettings& current);
// Reads every value cell back into current: u32 fields truncated to their low 32 bits, f32
// fields rounded (see GridNumber.h).
void ReadMotionValues(const GridTable& grid, MotionSettings& current);

} // namespace velmora::grid
