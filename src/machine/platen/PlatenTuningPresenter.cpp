/*
 * Holds the text of the fourteen edits and the indicators in screen_, and carries them to and from
 * the controller through the command port. Load turns a record into text, FieldEdited stores
 * typing unchecked, and Save checks every edit before it builds and writes a new record. One flat
 * index addresses the edits: closing at 0 to 5, opening at 6 to 11, then acceleration and current
 * limit. Each status also leaves its fault word behind, from which Move explains a refusal.
 */
#include "machine/platen/PlatenTuningPresenter.h"

#include "machine/CommandPort.h"
#include "machine/testing/NumberFields.h"

#include <cmath>
#include <limits>

namespace velmora::machine {
namespace {

// The order must match MoveParams and kPlatenMoveRows, since a position in this array is also the
// edit's offset within its move.
std::array<std::uint8_t, kPlatenMoveFields> Bytes(const records::PlatenMoveParams& m) {
    return {m.nearLimit, m.liftOff, m.rapid, m.nearLimitBuffer, m.liftOffLength, m.upperLimit};
}

records::PlatenMoveParams MoveParams(const std::array<std::uint8_t, kPlatenMoveFields>& b) {
    return {b[0], b[1], b[2], b[3], b[4], b[5]};
}

// The first twelve edits are single bytes, so they end at 255; the last two are 16-bit and go up
// to 65535.
double FieldMaximum(std::size_t field) {
    return field < 2 * kPlatenMoveFields ? std::numeric_limits<std::uint8_t>::max()
                                         : std::numeric_limits<std::uint16_t>::max();
}

} // namespace

PlatenTuningPresenter::PlatenTuningPresenter(CommandPort& port, std::function<bool()> accessGranted,
                                             std::function<std::uint32_t()> now)
    : port_(port), accessGranted_(std::move(accessGranted)), now_(std::move(now)) {
    RefreshAccess();
}

QString PlatenTuningPresenter::FieldTitle(std::size_t field) {
    if (field == kPlatenAccelerationField) {
        return QStringLiteral("Acceleration");
    }
    if (field == kPlatenCurrentLimitField) {
        return QStringLiteral("Current Limit");
    }
    // Index 8, for example, is not below 6, so it belongs to the opening move, and 8 % 6 = 2 picks
    // the row: "Opening Rapid".
    const QString move =
        field < kPlatenMoveFields ? QStringLiteral("Closing") : QStringLiteral("Opening");
    return move + QLatin1Char(' ') + QLatin1String(kPlatenMoveRows[field % kPlatenMoveFields]);
}

void PlatenTuningPresenter::RefreshAccess() {
    // An empty accessGranted_ counts as no access.
    screen_.parameterButtons = accessGranted_ && accessGranted_();
}

bool PlatenTuningPresenter::Load() {
    const std::optional<records::PlatenParams> params = port_.ReadPlatenTuning();
    if (!params) {
        screen_.fields = {};
        screen_.message = QStringLiteral("The platen parameters could not be read.");
        return false;
    }
    Show(*params);
    screen_.message.clear();
    return true;
}

void PlatenTuningPresenter::Show(const records::PlatenParams& params) {
    const auto closing = Bytes(params.closing);
    const auto opening = Bytes(params.opening);
    for (std::size_t i = 0; i < kPlatenMoveFields; ++i) {
        screen_.fields[i] = QString::number(closing[i]);
        screen_.fields[kPlatenMoveFields + i] = QString::number(opening[i]);
    }
    screen_.fields[kPlatenAccelerationField] = QString::number(params.acceleration);
    screen_.fields[kPlatenCurrentLimitField] = QString::number(params.currentLimit);
}

void PlatenTuningPresenter::FieldEdited(std::size_t field, const QString& text) {
    // The text is kept as typed, half-finished numbers included, and is checked only in Save. An
    // index past the last edit is ignored.
    if (field < kPlatenFields) {
        screen_.fields[field] = text;
    }
}

bool PlatenTuningPresenter::Save() {
    std::array<std::uint16_t, kPlatenFields> values{};
    for (std::size_t field = 0; field < kPlatenFields; ++field) {
        // A decimal fraction is cut off; a value that does not fit its field is refused rather
        // than cut down to its low bits, which would write something nobody typed.
        const std::optional<double> typed = ParseFieldDouble(screen_.fields[field]);
        // Truncation comes before the range check, so in a byte field 255.9 passes as 255 while
        // 256 is refused, and -0.5 passes as 0. The -1.0 only fills in where nothing could be
        // parsed.
        const double whole = typed ? std::trunc(*typed) : -1.0;
        if (!typed || whole < 0.0 || whole > FieldMaximum(field)) {
            screen_.message = FieldTitle(field) + QStringLiteral(": enter a number from 0 to ") +
                              QString::number(FieldMaximum(field)) + QLatin1Char('.');
            // Leaves at the first bad edit, before anything is written, so its message names the
            // lowest-numbered one.
            return false;
        }
        values[field] = static_cast<std::uint16_t>(whole);
    }
    std::array<std::uint8_t, kPlatenMoveFields> closing{};
    std::array<std::uint8_t, kPlatenMoveFields> opening{};
    for (std::size_t i = 0; i < kPlatenMoveFields; ++i) {
        // These casts lose nothing, because FieldMaximum has held the first twelve values to 255.
        closing[i] = static_cast<std::uint8_t>(values[i]);
        opening[i] = static_cast<std::uint8_t>(values[kPlatenMoveFields + i]);
    }
    records::PlatenParams params;
    params.marker1 = 1;
    params.marker2 = 1;
    params.writeTime = now_();
    params.closing = MoveParams(closing);
    params.opening = MoveParams(opening);
    params.acceleration = values[kPlatenAccelerationField];
    params.currentLimit = values[kPlatenCurrentLimitField];
    // The checksum goes on last, once the other members have their final values.
    const bool written = port_.WritePlatenTuning(records::WithPlatenChecksum(params));
    screen_.message = written
                          ? QStringLiteral("The platen parameters were written.")
                          : QStringLiteral("The controller did not take the platen parameters.");
    return written;
}

bool PlatenTuningPresenter::Move(PlatenMove move) {
    const bool sent = port_.MovePlaten(move);
    if (sent) {
        screen_.message.clear();
        return true;
    }
    // The remedy: a platen at a limit backs off before its faults are cleared.
    const QString fault = PlatenFaultText(lastFaults_);
    // Faults 0x000C, bits 2 and 3, give "Platen fault: Limit, Stall" here. When the last status
    // showed no fault, or none has arrived, the advice stays conditional.
    screen_.message =
        fault.isEmpty()
            ? QStringLiteral("The controller refused the move. If the platen is in fault, back "
                             "it off (Backoff Platen), then clear the faults (Tools > Clear All "
                             "Fault).")
            : QStringLiteral("The controller refused the move (%1). Back the platen off "
                             "(Backoff Platen), then clear the faults (Tools > Clear All Fault).")
                  .arg(fault);
    return false;
}

void PlatenTuningPresenter::OnStatus(const link::MachineStatus& status) {
    OnPlatenStatus(status.platenStatus, status.platenFaults);
}

void PlatenTuningPresenter::OnPlatenStatus(std::uint16_t status, std::uint16_t faults) {
    // Access is asked for again with each status, so a change shows on the buttons without a new
    // Load.
    RefreshAccess();
    lastFaults_ = faults;
    // Only bits that have a label are shown: status 0x0005 turns Closed and Settled green and the
    // other four neutral.
    for (std::size_t bit = 0; bit < screen_.status.size(); ++bit) {
        screen_.status[bit] =
            BitSet(status, bit) ? PlatenIndicator::Green : PlatenIndicator::Neutral;
    }
    for (std::size_t bit = 0; bit < screen_.faults.size(); ++bit) {
        screen_.faults[bit] = BitSet(faults, bit) ? PlatenIndicator::Red : PlatenIndicator::Neutral;
    }
}

} // namespace velmora::machine
