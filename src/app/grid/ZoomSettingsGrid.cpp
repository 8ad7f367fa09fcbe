/*
 * Lays out the zoom parameter table from kZoomParamFields and moves values between its cells and a
 * ZoomParams record. Row 0 is the header, so grid row r stands for parameter r - 1 in the labels,
 * the values and the changed-rows bit alike. Showing values fills two columns, and reading takes
 * just the editable one.
 */
#include "app/grid/ZoomSettingsGrid.h"

#include "app/grid/GridNumber.h"
#include "app/grid/SettingsGridStyle.h"
#include "link/records/ZoomParamFields.h"

namespace velmora::grid {

std::unique_ptr<GridTable> NewZoomSettingsGrid(QObject* parent) {
    auto grid = std::make_unique<GridTable>(kZoomGridRows, kZoomGridColumns, parent);
    grid->SetCentred(true);
    static const std::array<QString, kZoomGridColumns> kHeaders{QString(20, QLatin1Char(' ')),
                                                                " Data Index ",
                                                                " Attribute ",
                                                                "     Unit     ",
                                                                " Last Value  ",
                                                                "     Value      ",
                                                                "    Range     "};
    for (int column = 0; column < kZoomGridColumns; ++column) {
        grid->SetText(0, column, kHeaders[static_cast<std::size_t>(column)]);
        grid->SetColours(0, column, kHeaderBackground, kWhite);
    }
    // Row 1 takes field 0 and shows index 0x00; row 17, the last, takes field 16 and shows 0x10.
    for (int row = 1; row < kZoomGridRows; ++row) {
        const records::ZoomParamInfo& info =
            records::kZoomParamFields[static_cast<std::size_t>(row - 1)];
        grid->SetText(row, 0, QString::fromUtf8(info.title));
        grid->SetColours(row, 0, kLabelBackground, kWhite);
        grid->SetText(row, 1, QString::asprintf("0x%02X", row - 1));
        grid->SetText(row, 2, info.readOnly ? QStringLiteral("RO") : QStringLiteral("RW"));
        grid->SetText(row, 3, QString::fromUtf8(info.unit));
        grid->SetText(row, 6, QStringLiteral("-"));
        for (int column = 1; column < kZoomGridColumns; ++column) {
            grid->SetColours(row, column, kWhite, info.readOnly ? kReadOnlyText : kBlack);
        }
        grid->SetEditable(row, kZoomValueColumn, !info.readOnly);
    }
    return grid;
}

void ShowZoomValues(GridTable& grid, const records::ZoomParams& values) {
    for (int row = 1; row < kZoomGridRows; ++row) {
        // Both columns get the same text, so they differ only after an edit, and Last Value still
        // shows what was there before.
        const QString text = GridText(values.values[static_cast<std::size_t>(row - 1)]);
        grid.SetText(row, kZoomLastValueColumn, text);
        grid.SetText(row, kZoomValueColumn, text);
    }
}

records::ZoomParams ReadZoomValues(const GridTable& grid) {
    records::ZoomParams values;
    // Read-only rows are read back too, so the result is complete, with each number as exact as
    // its cell text.
    for (int row = 1; row < kZoomGridRows; ++row) {
        values.values[static_cast<std::size_t>(row - 1)] =
            GridF32(grid.Text(row, kZoomValueColumn));
    }
    return values;
}

std::uint32_t MarkZoomEdited(GridTable& grid, int row, int column) {
    // The header or a row outside the grid gives 0, which changes nothing when OR-ed into a mask.
    // Row 5 gives 1U << 4, or 0x10; row 17 gives bit 16, well within 32 bits.
    if (row < 1 || row >= kZoomGridRows) {
        return 0;
    }
    // Passing the present foreground back keeps the text colour while the background changes.
    grid.SetColours(row, column, kEditedBackground, grid.Cell(row, column).foreground);
    return 1U << (row - 1);
}

} // namespace velmora::grid
