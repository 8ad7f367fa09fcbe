/*
 * Turns the parameter field tables into one static list of rows, then uses that list to lay out
 * the motion table, to write settings into it and to read them back. The passes walk the list in
 * the same order from grid row 1, so list order is what ties a grid row to a field. A value is
 * reached in two steps: a visit of the row's kind picks the record for the axis, then a visit of
 * the field's accessor picks the member and its type. Reading stores whatever text the value cells
 * hold, so values have to be shown before they are read back.
 */
#include "app/grid/MotionSettingsGrid.h"

#include "app/grid/GridNumber.h"
#include "app/grid/SettingsGridStyle.h"

#include <vector>

namespace velmora::grid {
namespace {

using config::AccessoryParams;
using config::AxisDefineParams;
using config::AxisTuningParams;
using config::FieldInfo;
using config::FieldType;

// Joins several lambdas into one callable, so that std::visit picks the branch by the alternative
// held. An alternative without a branch does not compile, which catches a new kind of row.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Rows keep the order of the field tables: define, then tuning, then accessory. They store
// pointers into those tables, so the tables have to outlive the static list made from this result.
std::vector<MotionSettingsRow> BuildRows() {
    std::vector<MotionSettingsRow> rows;
    for (const FieldInfo<AxisDefineParams>& field : AxisDefineParams::Fields()) {
        if (field.Type() != FieldType::Flag) { // the swap directions are check boxes
            rows.push_back({&field});
        }
    }
    for (const FieldInfo<AxisTuningParams>& field : AxisTuningParams::Fields()) {
        rows.push_back({&field});
    }
    // Per-axis accessory fields come once per axis; their row is made at the first.
    for (const FieldInfo<AccessoryParams>& field : AccessoryParams::Fields()) {
        // Axis 0 or below opens a new row with the field in slot 0. Slots 1 and 2 stay null unless
        // a later field of the same name fills them, and XOnly relies on that null.
        if (field.axis <= 0) {
            rows.push_back({MotionSettingsRow::AccessoryFields{&field, nullptr, nullptr}});
            continue;
        }
        // A field of axis 1 or 2 goes into slot 1 or 2 of the row whose first slot has the same
        // name. Its axis 0 entry must therefore come earlier in the table, or there is no row to
        // join.
        for (MotionSettingsRow& row : rows) {
            auto* fields = std::get_if<MotionSettingsRow::AccessoryFields>(&row.field);
            if (fields != nullptr && (*fields)[0]->name == field.name) {
                (*fields)[static_cast<std::size_t>(field.axis)] = &field;
            }
        }
    }
    return rows;
}

// The record is taken by copy, which gives the accessor a modifiable object while the caller's
// settings stay const.
template <class R> QString ValueText(const FieldInfo<R>& field, R record) {
    return std::visit(
        [&](auto access) {
            const auto& value = access(record);
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::uint32_t> || std::is_same_v<V, float>) {
                return GridText(value);
            } else {
                return QString(); // flags, u16 and names have no row
            }
        },
        field.access);
}

// The branch is chosen at compile time from the member's type. For a type other than u32 or float
// nothing is stored and the record keeps its value.
template <class R> void StoreText(const FieldInfo<R>& field, R& record, QStringView text) {
    std::visit(
        [&](auto access) {
            auto& value = access(record);
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::uint32_t>) {
                value = GridU32(text);
            } else if constexpr (std::is_same_v<V, float>) {
                value = GridF32(text);
            }
        },
        field.access);
}

// Define and tuning settings hold a record per axis, picked by a. The accessory settings are one
// record, where the axis picks a different field instead.
QString RowText(const MotionSettingsRow& row, const MotionSettings& settings, int axis) {
    const auto a = static_cast<std::size_t>(axis);
    return std::visit(
        Overloaded{
            [&](MotionSettingsRow::DefineField f) { return ValueText(*f, settings.define[a]); },
            [&](MotionSettingsRow::TuningField f) { return ValueText(*f, settings.tuning[a]); },
            [&](const MotionSettingsRow::AccessoryFields& f) {
                // Slots 1 and 2 are null in an X-only row, so slot 0 serves whichever axis is
                // asked for.
                return ValueText(*f[row.XOnly() ? 0 : a], settings.accessory);
            }},
        row.field);
}

void StoreRowText(const MotionSettingsRow& row, MotionSettings& settings, int axis,
                  QStringView text) {
    const auto a = static_cast<std::size_t>(axis);
    std::visit(
        Overloaded{
            [&](MotionSettingsRow::DefineField f) { StoreText(*f, settings.define[a], text); },
            [&](MotionSettingsRow::TuningField f) { StoreText(*f, settings.tuning[a], text); },
            [&](const MotionSettingsRow::AccessoryFields& f) {
                // There is no fallback to slot 0 here: an X-only row must come with axis 0, as
                // axis 1 would dereference a null pointer. ReadMotionValues keeps to this by
                // looping up to AxesOf.
                StoreText(*f[a], settings.accessory, text);
            }},
        row.field);
}

// Define and tuning rows hold a bare pointer, accessory rows an array. Slot 0 is never null, so it
// can supply the label and unit for the whole row.
template <class F> auto FirstField(const F& field) {
    if constexpr (std::is_pointer_v<F>) {
        return field;
    } else {
        return field[0];
    }
}

// Shared limit of the loops that unlock, fill and read value cells, so the three agree: columns 5
// to 7 for a per-axis row, column 5 alone for an X-only one.
int AxesOf(const MotionSettingsRow& row) {
    return row.XOnly() ? 1 : 3;
}

} // namespace

std::string_view MotionSettingsRow::Label() const {
    return std::visit([](const auto& f) { return FirstField(f)->gridLabel; }, field);
}

std::string_view MotionSettingsRow::Unit() const {
    return std::visit([](const auto& f) { return FirstField(f)->unit; }, field);
}

bool MotionSettingsRow::XOnly() const {
    const auto* fields = std::get_if<AccessoryFields>(&field);
    return fields != nullptr && (*fields)[1] == nullptr;
}

std::span<const MotionSettingsRow> MotionSettingsRows() {
    // Built at the first call and kept, so the returned span stays valid and later calls cost
    // nothing.
    static const std::vector<MotionSettingsRow> rows = BuildRows();
    return rows;
}

std::unique_ptr<GridTable> NewMotionSettingsGrid(QObject* parent) {
    // The size comes from constants, not from the list: 43 rows plus the header make 44. A field
    // added to the tables needs kMotionGridRows raised with it.
    auto grid = std::make_unique<GridTable>(kMotionGridRows, kMotionGridColumns, parent);
    static const std::array<QString, kMotionGridColumns> kHeaders{QString(20, QLatin1Char(' ')),
                                                                  QString(12, QLatin1Char(' ')),
                                                                  " Attribute ",
                                                                  " Unit ",
                                                                  " Default Value ",
                                                                  " Value For X ",
                                                                  " Value For Y ",
                                                                  " Value For Z ",
                                                                  " Range "};
    for (int column = 0; column < kMotionGridColumns; ++column) {
        grid->SetText(0, column, kHeaders[static_cast<std::size_t>(column)]);
        grid->SetColours(0, column, kHeaderBackground, kWhite);
    }
    int r = 1;
    for (const MotionSettingsRow& row : MotionSettingsRows()) {
        grid->SetText(r, 0, QString::fromUtf8(row.Label()));
        grid->SetColours(r, 0, kLabelBackground, kWhite);
        grid->SetText(r, 2, QStringLiteral("RW"));
        grid->SetText(r, kMotionUnitColumn, QString::fromUtf8(row.Unit()));
        grid->SetText(r, 8, QStringLiteral("-"));
        // Machine-wide rows take only the X cell: Y and Z edits would never be read back.
        for (int axis = 0; axis < AxesOf(row); ++axis) {
            grid->SetEditable(r, kMotionFirstValueColumn + axis, true);
        }
        ++r;
    }
    return grid;
}

// Column 4 has one cell per row and so shows one axis at a time; another axis needs another call.
void ShowMotionBaseline(GridTable& grid, const MotionSettings& baseline, int axis) {
    int r = 1;
    for (const MotionSettingsRow& row : MotionSettingsRows()) {
        grid.SetText(r++, kMotionDefaultColumn, RowText(row, baseline, row.XOnly() ? 0 : axis));
    }
}

void ShowMotionValues(GridTable& grid, const MotionSettings& current) {
    int r = 1;
    for (const MotionSettingsRow& row : MotionSettingsRows()) {
        for (int axis = 0; axis < AxesOf(row); ++axis) {
            grid.SetText(r, kMotionFirstValueColumn + axis, RowText(row, current, axis));
        }
        ++r;
    }
}

// Updates current in place. Members without a row, such as the flags, keep what they held, so pass
// the settings being edited and not an empty object.
void ReadMotionValues(const GridTable& grid, MotionSettings& current) {
    int r = 1;
    for (const MotionSettingsRow& row : MotionSettingsRows()) {
        for (int axis = 0; axis < AxesOf(row); ++axis) {
            StoreRowText(row, current, axis, grid.Text(r, kMotionFirstValueColumn + axis));
        }
        ++r;
    }
}

} // namespace velmora::grid
