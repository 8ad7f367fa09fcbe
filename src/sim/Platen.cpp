#include "sim/Platen.h"

#include <array>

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
    tuning_ = records::WithPlatenChecksum(tuning_);
}

bool Platen::WriteTuning(const records::PlatenParams& params) {
    std::array<std::uint8_t, records::PlatenParams::kSize> bytes{};
    records::EncodePlatenParams(params, bytes);
    if (records::PlatenParamsChecksum(bytes) != params.checksum) {
        return false;
    }
    tuning_ = params;
    paramUpdateLeft_ = kParamUpdateSeconds;
    return true;
}

bool Platen::Act(Action action) {
    if (Faults() != 0) {
        return false;
    }
    switch (action) {
    case Action::Close:
        targetClosed_ = true;
        break;
    case Action::Open:
        targetClosed_ = false;
        break;
    case Action::BackOff:
        targetClosed_ = !closed_;
        break;
    }
    travelLeft_ = kTravelSeconds;
    return true;
}

void Platen::Stall() {
    faults_ |= FaultInFault | FaultStall;
    travelLeft_ = 0.0;
}

void Platen::ClearFaults() {
    faults_ = 0;
}

void Platen::Tick(double dt) {
    if (travelLeft_ > 0.0) {
        travelLeft_ -= dt;
        if (travelLeft_ <= 0.0) {
            closed_ = targetClosed_;
        }
    }
    if (paramUpdateLeft_ > 0.0) {
        paramUpdateLeft_ -= dt;
    }
}

std::uint16_t Platen::Status() const {
    std::uint16_t s = Operational;
    if (travelLeft_ <= 0.0) {
        s |= static_cast<std::uint16_t>((closed_ ? Closed : Opened) | Settled | Standby);
    }
    if (paramUpdateLeft_ > 0.0) {
        s |= ParamUpdate;
    }
    return s;
}

std::uint16_t Platen::Faults() const {
    std::uint16_t f = faults_;
    if (!identity_.HasSerial() && identity_.modelCode == 0xFFFF) {
        f |= FaultUnConfig;
    }
    return f;
}

} // namespace velmora::sim
