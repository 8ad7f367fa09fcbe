/*
 * Carries one axis's tuning values between the parameter blocks and the edit texts. The table
 * drives both directions: ShowTuningFields formats each row, and TakeTuningFields parses the rows
 * into copies that replace the caller's blocks only when no row is refused. FloatOf and UnsignedOf
 * find the storage behind a row; Rot to Lin has none, so it is shown from a ratio passed in and
 * never taken.
 */
#include "machine/tuning/TuningFields.h"

#include "machine/testing/NumberFields.h"

#include <cmath>
#include <limits>

namespace velmora::machine {

namespace {

constexpr int kFloatDigits = 6;

const QString kEnterANumber = QStringLiteral("Enter a number.");
const QString kEnterAPositiveInteger = QStringLiteral("Enter a positive integer.");

// The rows must stand in the order of TuningField, because InfoOf uses the enum value as the
// index. The order also decides which of several bad fields TakeTuningFields reports: the first
// one in the table.
constexpr std::array<TuningFieldInfo, kTuningFieldCount> kTable = {{
    {TuningField::Kvp, 1109, "Kvp", false, "fVelKp"},
    {TuningField::Kvi, 1110, "Kvi", false, "fVelKi"},
    {TuningField::Kpp, 1111, "Kpp", false, "fPosKp"},
    {TuningField::Kpi, 1112, "Kpi", false, "fPosKi"},
    {TuningField::Kvff, 1113, "Kvff", false, "fKvff"},
    {TuningField::Kaff, 1114, "Kaff", false, "fKaff"},
    {TuningField::SyncErr, 1138, "Sync Err", true, "uiSyncErrWindow"},
    {TuningField::PosErr, 1145, "Pos Err", true, "uiFollowingErrWindow"},
    {TuningField::RotToLin, 1137, "Rot to Lin", false, nullptr},
    {TuningField::VelLowPass, 3451, "Vel Low Pass", true, "uiLPFFreq"},
    {TuningField::VelIntegSettle, 3450, "Vel Integral Limit (Settle)", false,
     "fVelIntegSettleLimit"},
    {TuningField::VelInteg, 3627, "Vel Integral Limit", false, "fVelIntegLimit"},
}};

// The block entry behind each editable float field.
float* FloatOf(TuningField field, config::AxisTuningParams& tuning) {
    // Null means "not a float of the block", and the callers then try UnsignedOf. A new editable
    // field needs a case in one of the two functions as well as a table row.
    switch (field) {
    case TuningField::Kvp:
        return &tuning.fVelKp;
    case TuningField::Kvi:
        return &tuning.fVelKi;
    case TuningField::Kpp:
        return &tuning.fPosKp;
    case TuningField::Kpi:
        return &tuning.fPosKi;
    case TuningField::Kvff:
        return &tuning.fKvff;
    case TuningField::Kaff:
        return &tuning.fKaff;
    case TuningField::VelIntegSettle:
        return &tuning.fVelIntegSettleLimit;
    case TuningField::VelInteg:
        return &tuning.fVelIntegLimit;
    default:
        return nullptr;
    }
}

// Sync Err is the one field here kept in the axis definition block, which is why the functions
// below take both blocks.
std::uint32_t* UnsignedOf(TuningField field, config::AxisTuningParams& tuning,
                          config::AxisDefineParams& define) {
    switch (field) {
    case TuningField::SyncErr:
        return &define.uiSyncErrWindow;
    case TuningField::PosErr:
        return &tuning.uiFollowingErrWindow;
    case TuningField::VelLowPass:
        return &tuning.uiLPFFreq;
    default:
        return nullptr;
    }
}

// Showing and taking must format alike: TakeTuningFields recognises an untouched float by
// comparing its text with this one.
QString FloatText(float value) {
    return FormatSignificant(value, kFloatDigits);
}

} // namespace

const std::array<TuningFieldInfo, kTuningFieldCount>& TuningFieldTable() {
    return kTable;
}

const TuningFieldInfo& InfoOf(TuningField field) {
    return kTable[static_cast<std::size_t>(field)];
}

std::optional<TuningField> FieldOfBlockName(std::string_view name) {
    for (const TuningFieldInfo& info : kTable) {
        // Rot to Lin has a null block name, and comparing a string_view with a null pointer is
        // undefined, so the null test must come first.
        if (info.blockField != nullptr && name == info.blockField) {
            return info.field;
        }
    }
    return std::nullopt;
}

std::optional<QString> LoopValueRefusal(TuningField field, double value, const QString& name) {
    const QString shown = QString::number(value, 'g', 7);
    switch (field) {
    case TuningField::Kvp:
    case TuningField::Kvi:
    case TuningField::Kpp:
    case TuningField::Kpi:
        // Infinity would pass the comparison with 0 alone, so the finite test is needed too.
        if (std::isfinite(value) && value >= 0.0) {
            return std::nullopt;
        }
        return QStringLiteral("%1 must be a finite number of 0 or more (not %2).").arg(name, shown);
    case TuningField::SyncErr:
    case TuningField::PosErr:
        // Written so that NaN is refused as well, since a comparison with NaN is false. A window
        // of 0 counts is refused, 1 is accepted.
        if (value >= 1.0) {
            return std::nullopt;
        }
        return QStringLiteral("%1 must be 1 or more counts (not %2).").arg(name, shown);
    default:
        return std::nullopt;
    }
}

TuningFieldTexts ShowTuningFields(const config::AxisTuningParams& tuning,
                                  const config::AxisDefineParams& define, float rotaryToLinear) {
    // Copies, because FloatOf and UnsignedOf hand out writable pointers and the arguments are
    // const.
    config::AxisTuningParams t = tuning;
    config::AxisDefineParams d = define;
    TuningFieldTexts texts;
    for (const TuningFieldInfo& info : kTable) {
        QString& text = texts[static_cast<std::size_t>(info.field)];
        if (info.field == TuningField::RotToLin) {
            text = FloatText(rotaryToLinear);
        } else if (const float* f = FloatOf(info.field, t)) {
            text = FloatText(*f);
        } else {
            // Dereferenced without a test: a table row other than Rot to Lin that neither lookup
            // knows would crash here.
            text = QString::number(*UnsignedOf(info.field, t, d));
        }
    }
    return texts;
}

std::optional<TuningFieldError> TakeTuningFields(const TuningFieldTexts& texts,
                                                 config::AxisTuningParams& tuning,
                                                 config::AxisDefineParams& define) {
    // The edits go into copies, so a refusal in a late row does not leave earlier rows half taken
    // in the caller's blocks.
    config::AxisTuningParams t = tuning;
    config::AxisDefineParams d = define;
    for (const TuningFieldInfo& info : kTable) {
        const QString& text = texts[static_cast<std::size_t>(info.field)];
        if (float* f = FloatOf(info.field, t)) {
            // A stored 0.123456789 is shown as 0.123457; if that text comes back, the stored value
            // stays as it is. An untouched value also skips the range check, so an out-of-range
            // value already stored does not block changes to other fields.
            if (text == FloatText(*f)) {
                continue;
            }
            const std::optional<float> value = ParseFieldFloat(text);
            if (!value) {
                return TuningFieldError{info.field, kEnterANumber};
            }
            if (auto refused =
                    LoopValueRefusal(info.field, double{*value}, QLatin1String(info.label))) {
                return TuningFieldError{info.field, *refused};
            }
            *f = *value;
        } else if (std::uint32_t* u = UnsignedOf(info.field, t, d)) {
            const std::optional<std::uint32_t> value = ParseFieldUnsigned(text);
            if (!value) {
                return TuningFieldError{info.field, kEnterAPositiveInteger};
            }
            // Only a changed value is checked: a stored window of 0 that is still shown as 0
            // passes, but changing a window from 5 to 0 is refused.
            if (*value != *u) {
                if (auto refused = LoopValueRefusal(info.field, static_cast<double>(*value),
                                                    QLatin1String(info.label))) {
                    return TuningFieldError{info.field, *refused};
                }
            }
            *u = *value;
        }
    }
    tuning = t;
    define = d;
    return std::nullopt;
}

std::optional<std::uint32_t> ParseFieldUnsigned(QStringView text) {
    const QStringView digits = text.trimmed();
    // Without this test a blank text would fall through the loop and read as 0.
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        // Signs, decimal points, blanks between digits and digits of other scripts are all refused
        // here.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tested after each digit, so value is at most 4294967295 before the next one and
        // 42949672959 after it, which fits 64 bits. "4294967295" is accepted and "4294967296" is
        // refused.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// With a linear resolution of 2000, a lead of 5 and a rotary resolution of 10000 the ratio is 2000
// * 5 / 10000 = 1.
float RotaryToLinear(std::uint32_t linearResolution, std::uint32_t rotaryResolution,
                     float leadInUse) {
    if (rotaryResolution == 0) {
        return 0.0F;
    }
    const float ratio =
        static_cast<float>(linearResolution) * leadInUse / static_cast<float>(rotaryResolution);
    // Catches a lead that is infinite or not a number, and a product too large for a float.
    return std::isfinite(ratio) ? ratio : 0.0F;
}

} // namespace velmora::machine
