#pragma once

// Cuts the servo records of one axis into the legs of the moves the tool commanded. A leg starts
// with the last record of the command at rest (the controller's moving flag clear) before the
// command leaves it (the flag set, or the command changed), and only when the
// tool said it commanded that move (a Go, a CLI move) or while it cycles the axis: the travel of
// Find Volume, a fault clearing, a jog or another tool's move makes no leg. A leg ends
//   - kSettledTail after the axis settled: the error inside the band and the controller's
//     Settled flag set, both for good,
//   - when the command leaves rest again (the next leg of a cycle, any other move),
//   - when the owner reports the axis faulted,
//   - kLegCap after it started.
// Single-threaded and UI-free: the owner feeds it the records as it drains them, oldest first.

#include "link/records/AxisTuningSample.h"
#include "machine/stepresponse/StepAnalysis.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::machine {

inline constexpr std::int64_t kSettledTailNs = 500'000'000;
inline constexpr std::int64_t kLegCapNs = 10'000'000'000;
// A commanded move whose command has not left rest within this is taken as not made (the
// controller refused it, or the axis stood at the target already).
inline constexpr std::int64_t kStartWaitNs = 1'000'000'000;

struct CapturedLeg {
    std::vector<records::AxisTuningSample> records;
    std::optional<std::int32_t> commandedTarget; // counts, when the tool said where to
    LegEnd end = LegEnd::Settled;
};

class MoveCapture {
public:
    // band: the settling band in counts (the end of a leg waits for the error inside it).
    explicit MoveCapture(std::uint32_t band = 0) : band_(band) {}
    void SetBand(std::uint32_t band) { band_ = band; }
    std::uint32_t Band() const { return band_; }

    // The tool commanded a move of the axis (to target counts when known): the next time the
    // command leaves rest starts a leg.
    void Commanded(std::optional<std::int32_t> target = {});
    // While set, every move of the command is a commanded leg (the tool cycles the axis).
    void SetCycling(bool cycling) { cycling_ = cycling; }
    bool Cycling() const { return cycling_; }

    // The next record (controller time rising). A leg this record ends comes back once.
    std::optional<CapturedLeg> Take(const records::AxisTuningSample& record);
    // The axis faulted: an open leg ends here; a commanded move not started is dropped.
    std::optional<CapturedLeg> Faulted();
    // The capture stops (the end of a command-line capture): an open leg ends as it is.
    std::optional<CapturedLeg> Finish();

    // A leg is open, or a commanded move or a cycle is awaited: the records are wanted.
    bool Wanted() const { return open_.has_value() || pending_ || cycling_; }
    bool LegOpen() const { return open_.has_value(); }

private:
    std::optional<CapturedLeg> Close(LegEnd end);

    std::uint32_t band_;
    bool cycling_ = false;
    bool pending_ = false;
    std::optional<std::int32_t> pendingTarget_;
    std::optional<std::int64_t> pendingSince_; // stamp of the first record after Commanded
    std::optional<records::AxisTuningSample> last_;
    std::optional<CapturedLeg> open_;
    std::int64_t legStart_ = 0;
    std::optional<std::int64_t> bandSince_; // the error in the band, command at rest, since
    std::optional<std::int64_t> flagSince_; // the Settled flag set since
};

} // namespace velmora::machine
