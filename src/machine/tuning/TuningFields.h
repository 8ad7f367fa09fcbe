#pragma once

// The parameter fields of the Tuning view: which block field each edit shows, how its text is
// written (floats to six significant digits, unsigned values in decimal) and read back, and the
// axis's rotary-to-linear ratio shown beside them.

#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::machine {

// The edits in the order of the view's table.
enum class TuningField : std::size_t {
    Kvp,
    Kvi,
    Kpp,
    Kpi,
    Kvff,
    Kaff,
    SyncErr,
    PosErr,
    RotToLin,
    VelLowPass,
    VelIntegSettle,
    VelInteg,
};
inline constexpr std::size_t kTuningFieldCount = 12;

struct TuningFieldInfo {
    TuningField field;
    int id; // the control number, also the widget's object name "edit<id>"
    const char* label;
    bool unsignedValue;     // decimal unsigned text; otherwise a float
    const char* blockField; // the block field's name; none for Rot to Lin
};

const std::array<TuningFieldInfo, kTuningFieldCount>& TuningFieldTable();
const TuningFieldInfo& InfoOf(TuningField field);
// The field shown for a block field's name ("fVelKp", "uiSyncErrWindow"); none when no edit
// shows it.
std::optional<TuningField> FieldOfBlockName(std::string_view name);

// The texts of the edits, indexed by TuningField.
using TuningFieldTexts = std::array<QString, kTuningFieldCount>;

// The edits for one axis: its entries of the two blocks and its rotary-to-linear ratio.
TuningFieldTexts ShowTuningFields(const config::AxisTuningParams& tuning,
                                  const config::AxisDefineParams& define, float rotaryToLinear);

// A field whose text is not a value of its type, and the message the user sees.
struct TuningFieldError {
    TuningField field;
    // "Enter a number.", "Enter a positive integer." or the range a loop can run with.
    QString message;
};

// Values no servo loop can run with: a loop gain (Kvp, Kvi, Kpp, Kpi) that is negative, not a
// number or infinite, and a window (Sync Err, Pos Err) of no width. The message names the field
// as given and its allowed range, "Kvp must be a finite number of 0 or more (not -40)."; none
// for a value in range and for the other fields.
std::optional<QString> LoopValueRefusal(TuningField field, double value, const QString& name);

// Takes the editable fields into the axis's entries (Rot to Lin is never taken). A text that
// still reads as the entry shows keeps the stored value, so a float with more than six
// significant digits is not rounded by a write of other fields. The first field that does not
// parse, or whose new value no loop can run with (LoopValueRefusal), is reported and nothing is
// changed.
std::optional<TuningFieldError> TakeTuningFields(const TuningFieldTexts& texts,
                                                 config::AxisTuningParams& tuning,
                                                 config::AxisDefineParams& define);

// The whole text, blanks around it aside, as decimal digits that fit 32 bits.
std::optional<std::uint32_t> ParseFieldUnsigned(QStringView text);

// uiLinearResolution x lead in use / uiRotaryResolution in single precision; 0 when that is not
// a finite number (no lead known yet, no rotary resolution).
float RotaryToLinear(std::uint32_t linearResolution, std::uint32_t rotaryResolution,
                     float leadInUse);

} // namespace velmora::machine
