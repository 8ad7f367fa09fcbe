/*
 * Converts each record's counts to mm and amps, then walks the records once, filling every grid
 * time between two accepted records by a straight line. Each segment has its own grid, anchored at
 * its first record, so sample i lies at startNs plus i steps. All five series grow together, which
 * is why the length of one stands for all.
 */
#include "machine/autotune/UniformSeries.h"

namespace velmora::machine::autotune {
namespace {
struct Reading {
    double carriage;
    double motor;
    double windUp;
    double current;
    double command;
};

Reading Read(const records::AxisTuningSample& r, const EncoderScale& scale) {
    // With 5 mm per turn and 4000 counts per turn, a count is 0.00125 mm and 800 counts are 1 mm.
    const double rotary = scale.mmPerRev / scale.rotaryCountsPerRev;
    return {r.linPosSrc / scale.linearCountsPerMm, r.velPosSrc * rotary,
            r.syncErr / scale.linearCountsPerMm, double{r.current},
            r.linPosCmd / scale.linearCountsPerMm};
}

// t runs from 0 at a to 1 at b.
void Append(Segment& s, const Reading& a, const Reading& b, double t) {
    s.carriage.push_back(a.carriage + t * (b.carriage - a.carriage));
    s.motor.push_back(a.motor + t * (b.motor - a.motor));
    s.windUp.push_back(a.windUp + t * (b.windUp - a.windUp));
    s.current.push_back(a.current + t * (b.current - a.current));
    s.command.push_back(a.command + t * (b.command - a.command));
}
} // namespace

EncoderScale ScaleOf(const config::AxisDefineParams& define) {
    return {static_cast<double>(define.uiLinearResolution),
            static_cast<double>(define.uiRotaryResolution), double{define.fMechanicalLead}};
}

std::vector<Segment> ToSegments(std::span<const records::AxisTuningSample> records,
                                const EncoderScale& scale) {
    std::vector<Segment> segments;
    const records::AxisTuningSample* previous = nullptr;
    std::int64_t next = 0; // the next grid time to fill
    for (const records::AxisTuningSample& r : records) {
        // A repeated or older stamp would make the span below zero or negative.
        if (previous != nullptr && r.timeNs <= previous->timeNs) {
            continue;
        }
        // A gap of exactly 5 ms is still bridged.
        if (previous == nullptr || r.timeNs - previous->timeNs > kLongestGapNs) {
            segments.push_back(Segment{r.timeNs, {}, {}, {}, {}, {}});
            Append(segments.back(), Read(r, scale), Read(r, scale), 0.0);
            next = r.timeNs + kSeriesStepNs;
            previous = &r;
            continue;
        }
        const Reading a = Read(*previous, scale);
        const Reading b = Read(r, scale);
        const auto span = static_cast<double>(r.timeNs - previous->timeNs);
        // The next grid time is always later than the previous record. With a segment starting at
        // 0 and records at 0.4 and 2.6 ms, the first adds nothing and the second fills 1 and 2 ms,
        // at t = 0.27 and 0.73.
        for (; next <= r.timeNs; next += kSeriesStepNs) {
            Append(segments.back(), a, b, static_cast<double>(next - previous->timeNs) / span);
        }
        previous = &r;
    }
    return segments;
}

} // namespace velmora::machine::autotune
