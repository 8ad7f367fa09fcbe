/*
 * Moves a simulated platen at constant speed towards a target height. Act sets the target and
 * speed from the tuning record, and Tick advances the position and runs down the parameter-update
 * timer. Status and Faults work out their words from that state when asked.
 */
#include "sim/Platen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::sim {
namespace {
constexpr double kParamUpdateSeconds = 0.2;
} // namespace

Platen::Platen() {
    identity_ = records::ErasedPlatenRecord();
    identity_.serialNumber = records::FieldOf<16>(QStringLiteral("PB0042"));
    identity_.deviceName = records::FieldOf<16>(QStringLiteral("Platen"));
    identity_.modelName = records::FieldOf<16>(QStringLiteral("PB-A"));
    identity_.modelCode = 1;
    tuning_.writeTime = 1733011200;
    tuning_.closing = {40, 20, 80, 5, 3, 30};
    tuning_.opening = {40, 20, 80, 5, 3, 30};
    tuning_.acceleration = 200;
    tuning_.currentLimit = 1500;
    // Must follow the field assignments, since the checksum depends on them.
    tuning_ = records::WithPlatenChecksum(tuning_);
}

bool Platen::WriteTuning(const records::PlatenParams& params) {
    std::array<std::uint8_t, records::PlatenParams::kSize> bytes{};
    records::EncodePlatenParams(params, bytes);
    if (records::PlatenParamsChecksum(bytes) != params.checksum) {
        return false;
    }
    // A move under way keeps the target and speed that Act gave it, but the open height follows
    // the new record at once.
    tuning_ = params;
    paramUpdateLeft_ = kParamUpdateSeconds;
    return true;
}

double Platen::OpenHeight() const {
    // The floor of 1 mm keeps open distinct from closed when the upper limit is 0.
    return std::max(1.0, static_cast<double>(tuning_.opening.upperLimit));
}

bool Platen::Act(Action action) {
    // Asks Faults() rather than faults_, so an unconfigured platen refuses too, and ClearFaults
    // cannot lift that.
    if (Faults() != 0) {
        return false;
    }
    // A back-off takes its rapid from the opening move, though its length comes from the closing
    // one. A rapid of 40 gives 50 * 40 / 100 = 20 mm/s.
    const records::PlatenMoveParams& move =
        action == Action::Close ? tuning_.closing : tuning_.opening;
    speed_ = std::max(kSlowestMmPerS, kFullSpeedMmPerS * move.rapid / 100.0);
    switch (action) {
    case Action::Close:
        target_ = 0.0;
        break;
    case Action::Open:
        target_ = OpenHeight();
        break;
    case Action::BackOff:
        // From 78 mm, a lift of 5 with an upper limit of 80 would reach 83, so it faults and holds
        // position. The call still returns true; the failure shows in the fault word.
        if (position_ + tuning_.closing.liftOffLength > OpenHeight()) {
            faults_ |= FaultInFault | FaultLimit;
            target_ = position_;
            break;
        }
        target_ = position_ + tuning_.closing.liftOffLength;
        break;
    }
    return true;
}

void Platen::Stall() {
    faults_ |= FaultInFault | FaultStall;
    target_ = position_;
}

void Platen::ClearFaults() {
    faults_ = 0;
}

void Platen::Tick(double dt) {
    const double step = speed_ * dt;
    // Landing exactly on the target prevents overshoot and lets Status compare the two heights for
    // equality.
    if (std::abs(target_ - position_) <= step) {
        position_ = target_;
    } else {
        position_ += target_ > position_ ? step : -step;
    }
    if (paramUpdateLeft_ > 0.0) {
        paramUpdateLeft_ -= dt;
    }
}

std::uint16_t Platen::Status() const {
    std::uint16_t s = Operational;
    if (position_ == target_) {
        s |= Settled | Standby;
        if (position_ == 0.0) {
            s |= Closed;
        } else if (position_ >= OpenHeight()) {
            s |= Opened;
        }
    }
    if (paramUpdateLeft_ > 0.0) {
        s |= ParamUpdate;
    }
    return s;
}

std::uint16_t Platen::Faults() const {
    std::uint16_t f = faults_;
    // Derived from the identity on each call, so it disappears once SetIdentity supplies a serial
    // number or model code.
    if (!identity_.HasSerial() && identity_.modelCode == 0xFFFF) {
        f |= FaultUnConfig;
    }
    return f;
}

} // namespace velmora::sim
