#pragma once

// The zoom settings grid: the seventeen zoom-motor parameters with their index, attribute,
// unit, last value read and the value being edited. Only the Value cells of writable rows are
// editable; an edited Value cell turns light yellow.

#include "app/grid/GridTable.h"
#include "link/records/ZoomParams.h"

#include <memory>

namespace velmora::grid {

inline constexpr int kZoomGridRows = 18;
inline constexpr int kZoomGridColumns = 7;
inline constexpr int kZoomLastValueColumn = 4;
inline constexpr int kZoomValueColumn = 5;

std::unique_ptr<GridTable> NewZoomSettingsGrid(QObject* parent = nullptr);

// Both the Last Value and the Value column show values ("%f").
void ShowZoomValues(GridTable& grid, const records::ZoomParams& values);
// The Value column read back (text that is not a number reads as 0).
records::ZoomParams ReadZoomValues(const GridTable& grid);
// Colours the edited cell; returns the changed-rows bit of its row (bit row - 1).
std::uint32_t MarkZoomEdited(GridTable& grid, int row, int column);

} // namespace velmora::grid
