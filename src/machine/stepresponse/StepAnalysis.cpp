#include "machine/stepresponse/StepAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velmora::machine {
namespace {

using Sample = records::AxisTuningSample;

double Seconds(const Sample& s) {
    return static_cast<double>(s.timeNs) * 1e-9;
}

std::int64_t Off(const Sample& s, std::int32_t target) {
    return std::int64_t{s.linPosSrc} - target;
}

// The first index from which every later record is inside (inside(i) true), when the last one
// is; none otherwise.
template <class Inside>
std::optional<std::size_t> FinalRunStart(std::span<const Sample> leg, std::size_t from,
                                         Inside inside) {
    std::optional<std::size_t> start;
    for (std::size_t i = leg.size(); i-- > from;) {
        if (!inside(leg[i])) {
            break;
        }
        start = i;
    }
    return start;
}

struct Lobe {
    std::int64_t peak = 0; // |counts|
    std::size_t first = 0; // first and last record of the lobe with a non-zero error
    std::size_t last = 0;
    bool positive = false;
};

// The error after the command end split where it changes sign; records with no error belong to
// the lobe they are in.
std::vector<Lobe> Lobes(std::span<const Sample> leg, std::size_t from, std::int32_t target) {
    std::vector<Lobe> lobes;
    for (std::size_t i = from; i < leg.size(); ++i) {
        const std::int64_t off = Off(leg[i], target);
        if (off == 0) {
            continue;
        }
        const bool positive = off > 0;
        if (lobes.empty() || lobes.back().positive != positive) {
            lobes.push_back({0, i, i, positive});
        }
        Lobe& lobe = lobes.back();
        lobe.peak = std::max(lobe.peak, std::abs(off));
        lobe.last = i;
    }
    return lobes;
}

// Where the error crosses zero between the last record of one lobe and the first of the next,
// linear between them.
double Crossing(const Sample& a, const Sample& b, std::int32_t target) {
    const auto offA = static_cast<double>(Off(a, target));
    const auto offB = static_cast<double>(Off(b, target));
    return Seconds(a) + (Seconds(b) - Seconds(a)) * offA / (offA - offB);
}

std::optional<Ringing> RingingOf(std::span<const Sample> leg, std::size_t commandEnd,
                                 std::int32_t target, std::uint32_t band) {
    const std::vector<Lobe> lobes = Lobes(leg, commandEnd, target);
    // The run of lobes beyond the band, from the first one that is.
    std::size_t first = 0;
    while (first < lobes.size() && lobes[first].peak <= band) {
        ++first;
    }
    std::size_t end = first;
    while (end < lobes.size() && lobes[end].peak > band) {
        ++end;
    }
    const std::size_t count = end - first;
    if (count < 3) {
        return std::nullopt; // less than a full cycle beyond the band: an overshoot, no ring
    }
    const double firstCrossing =
        Crossing(leg[lobes[first].last], leg[lobes[first + 1].first], target);
    const double lastCrossing =
        Crossing(leg[lobes[end - 2].last], leg[lobes[end - 1].first], target);
    Ringing ringing;
    ringing.halfCycles = static_cast<int>(count - 1);
    // count - 1 crossings span count - 2 half cycles.
    ringing.frequencyHz = static_cast<double>(count - 2) / (2.0 * (lastCrossing - firstCrossing));
    ringing.decayPerCycle =
        std::pow(static_cast<double>(lobes[end - 1].peak) / static_cast<double>(lobes[first].peak),
                 2.0 / static_cast<double>(count - 1));
    return ringing;
}

} // namespace

bool StepFigures::SettlingAgrees() const {
    if (settlingTime.has_value() != controllerSettled.has_value()) {
        return false;
    }
    return !settlingTime || std::abs(*settlingTime - *controllerSettled) <= kSettleAgreementSeconds;
}

std::optional<StepFigures> AnalyseStep(std::span<const records::AxisTuningSample> leg,
                                       std::uint32_t band, LegEnd end,
                                       std::optional<std::int32_t> commandedTarget) {
    if (leg.empty()) {
        return std::nullopt;
    }
    StepFigures f;
    f.from = leg.front().linPosCmd;
    f.target = leg.back().linPosCmd;
    f.band = band;
    f.end = end;
    std::size_t start = 1;
    while (start < leg.size() && leg[start].linPosCmd == f.from) {
        ++start;
    }
    if (start == leg.size()) {
        return std::nullopt; // the command never moved
    }
    f.commandStart = Seconds(leg[start - 1]);
    std::size_t commandEnd = leg.size() - 1;
    while (commandEnd > start && leg[commandEnd - 1].linPosCmd == f.target) {
        --commandEnd;
    }
    f.interrupted = end == LegEnd::Fault ||
                    (commandedTarget && std::abs(std::int64_t{*commandedTarget} - f.target) > 1);

    // The move's following error; an interrupted move's up to its end.
    const std::size_t errorEnd = f.interrupted ? leg.size() - 1 : commandEnd;
    double squares = 0.0;
    for (std::size_t i = start; i <= errorEnd; ++i) {
        const std::int64_t error = std::abs(std::int64_t{leg[i].linPosErr});
        f.peakFollowingError = static_cast<std::int32_t>(
            std::max<std::int64_t>(f.peakFollowingError, std::min<std::int64_t>(error, INT32_MAX)));
        squares += static_cast<double>(error) * static_cast<double>(error);
    }
    f.rmsFollowingError = std::sqrt(squares / static_cast<double>(errorEnd - start + 1));
    for (std::size_t i = start; i < leg.size(); ++i) {
        f.peakCurrent = std::max(f.peakCurrent, std::abs(double{leg[i].current}));
    }
    if (f.interrupted) {
        return f;
    }

    const double endTime = Seconds(leg[commandEnd]);
    f.commandEnd = endTime;
    f.moveTime = endTime - f.commandStart;

    const std::int64_t step = std::int64_t{f.target} - f.from;
    const std::int64_t direction = step >= 0 ? 1 : -1;
    std::int64_t beyond = INT64_MIN;
    for (std::size_t i = start; i < leg.size(); ++i) {
        beyond = std::max(beyond, Off(leg[i], f.target) * direction);
    }
    f.overshootCounts =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(beyond, INT32_MIN, INT32_MAX));
    f.overshootPercent = static_cast<double>(beyond) / static_cast<double>(std::abs(step)) * 100.0;

    const auto inBand = [&f, band](const Sample& s) {
        return static_cast<std::uint64_t>(std::abs(Off(s, f.target))) <= band;
    };
    if (const auto settled = FinalRunStart(leg, commandEnd, inBand)) {
        const double at = Seconds(leg[*settled]);
        if (Seconds(leg.back()) - at >= kSettleHoldSeconds) {
            f.settlingTime = at - endTime;
        }
    }
    const auto flagged = FinalRunStart(leg, commandEnd, [](const Sample& s) {
        return (s.loopFlags & records::AxisTuningSample::kLoopSettled) != 0;
    });
    if (flagged) {
        f.controllerSettled = Seconds(leg[*flagged]) - endTime;
    }
    f.ringing = RingingOf(leg, commandEnd, f.target, band);
    return f;
}

} // namespace velmora::machine
