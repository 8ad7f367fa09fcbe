#pragma once

// The optional motorized platen: its identity record, its tuning record (checked against its
// 16-bit sum on every write), the open, close and back-off moves and the status and fault words
// they move. The platen travels between closed (0 mm) and the opening move's upper limit at the
// rapid speed of the move under way; a back-off lifts it by the closing lift-off length and
// faults with Limit when that would take it past the upper limit.

#include "link/records/PlatenParams.h"
#include "link/records/PlatenRecord.h"

#include <cstdint>

namespace velmora::sim {

class Platen {
public:
    enum StatusBit : std::uint16_t {
        Closed = 1U << 0,
        Opened = 1U << 1,
        Settled = 1U << 2,
        Standby = 1U << 3,
        Operational = 1U << 4,
        ParamUpdate = 1U << 5
    };
    enum FaultBit : std::uint16_t {
        FaultInFault = 1U << 0,
        FaultLimit = 1U << 2,
        FaultStall = 1U << 3,
        FaultUnConfig = 1U << 7
    };
    enum class Action : std::uint8_t { Close = 0, Open = 1, BackOff = 2 };
    // The speed of a move at 100 % rapid; a rapid of 0 still creeps at the slowest speed.
    static constexpr double kFullSpeedMmPerS = 50.0;
    static constexpr double kSlowestMmPerS = 1.0;

    Platen();

    const records::PlatenRecord& Identity() const { return identity_; }
    void SetIdentity(const records::PlatenRecord& identity) { identity_ = identity; }
    const records::PlatenParams& Tuning() const { return tuning_; }
    // False when the record's sum does not match its fields.
    bool WriteTuning(const records::PlatenParams& params);
    // False (nothing moves) while a fault is set.
    bool Act(Action action);
    void Stall();
    void ClearFaults();

    void Tick(double dt);
    std::uint16_t Status() const;
    std::uint16_t Faults() const;
    // Height above closed, mm.
    double Position() const { return position_; }

private:
    double OpenHeight() const;

    records::PlatenRecord identity_;
    records::PlatenParams tuning_;
    double position_ = 0.0;
    double target_ = 0.0;
    double speed_ = kSlowestMmPerS;
    double paramUpdateLeft_ = 0.0;
    std::uint16_t faults_ = 0;
};

} // namespace velmora::sim
