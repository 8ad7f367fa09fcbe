/*
 * Turns a tune report into point lists for two plots and keeps no state between calls. The Bode
 * side uses one logarithmic frequency grid, so measured points, model, loop and marks share its
 * index. The model needs a fit, and the loop a fit and a design; without them those lists stay
 * empty. Phases are unwrapped before the margin marks are interpolated between neighbours. The
 * step side counts each move's time from its own first record and turns encoder counts into mm.
 */
#include "machine/autotune/AutoTuneCurves.h"

#include "machine/autotune/ResponseEstimate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::machine::autotune {
namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;

Complex At(double hz) {
    return {0.0, 2.0 * std::numbers::pi * hz};
}

double Db(Complex value) {
    // The floor keeps a zero response finite: 1e-12 gives -240 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(std::abs(value), 1e-12));
}

// The phases of a response along the grid, unwrapped so that a curve turning past -180 degrees
// goes on below it instead of jumping.
std::vector<double> UnwrappedDeg(const std::vector<Complex>& values) {
    std::vector<double> deg;
    deg.reserve(values.size());
    for (const Complex& value : values) {
        double d = std::arg(value) * kDegPerRad;
        if (!deg.empty()) {
            // Each phase is brought within 180 degrees of the one before: after -170 a raw 175
            // lies 345 higher, so it becomes -185. The first value stays as std::arg gives it.
            while (d - deg.back() > 180.0) {
                d -= 360.0;
            }
            while (d - deg.back() < -180.0) {
                d += 360.0;
            }
        }
        deg.push_back(d);
    }
    return deg;
}

QString LoopText(const QString& name, const Margins& m) {
    const QString phase = m.phaseMarginDeg ? QStringLiteral("phase margin %1\u00b0 at %2 Hz")
                                                 .arg(*m.phaseMarginDeg, 0, 'f', 1)
                                                 .arg(m.crossoverHz.value_or(0.0), 0, 'f', 1)
                                           : QStringLiteral("no gain crossover");
    const QString gain = m.gainMarginDb
                             ? QStringLiteral("gain margin %1 dB").arg(*m.gainMarginDb, 0, 'f', 1)
                             : QStringLiteral("gain margin unlimited");
    // The three texts go in with one call, so a percent sign inside them is not taken for a place
    // marker.
    return QStringLiteral("%1: %2, %3, closed-loop peak %4 dB")
        .arg(name, phase, gain)
        .arg(m.closedLoopPeakDb, 0, 'f', 1);
}

// Needs loopDb and loopDeg of equal length and the phase unwrapped: a wrapped phase jumps up
// instead of passing below -180, and that crossing would be missed.
void MarkMargins(BodeCurves& c) {
    for (std::size_t i = 1; i < c.loopDb.size(); ++i) {
        const double a = c.loopDb[i - 1];
        const double b = c.loopDb[i];
        if ((a >= 0.0) != (b >= 0.0)) {
            // Straight-line interpolation: 3 dB followed by -1 dB gives t = 0.75, three quarters
            // of the way to point i. The signs differ here, so a - b is not zero.
            const double t = a / (a - b);
            const double index = static_cast<double>(i - 1) + t;
            c.marginMarksDb.push_back({index, 0.0});
            c.marginMarksDeg.push_back(
                {index, c.loopDeg[i - 1] + t * (c.loopDeg[i] - c.loopDeg[i - 1])});
        }
        const double p = c.loopDeg[i - 1] + 180.0;
        const double q = c.loopDeg[i] + 180.0;
        if ((p >= 0.0) != (q >= 0.0)) {
            const double t = p / (p - q);
            const double index = static_cast<double>(i - 1) + t;
            c.marginMarksDeg.push_back({index, -180.0});
            c.marginMarksDb.push_back({index, c.loopDb[i - 1] + t * (c.loopDb[i] - a)});
        }
    }
}

StepCurve CurveOf(const std::vector<records::AxisTuningSample>& records, double countsPerMm,
                  bool command) {
    StepCurve curve;
    // The negated test refuses a NaN scale along with zero and negative ones.
    if (records.empty() || !(countsPerMm > 0.0)) {
        return curve;
    }
    const std::int64_t start = records.front().timeNs;
    for (const records::AxisTuningSample& r : records) {
        // Subtracted as integers first, so large stamps lose no precision; 2500000 ns after the
        // start becomes 2.5 ms.
        curve.ms.push_back(static_cast<double>(r.timeNs - start) / 1e6);
        curve.mm.push_back((command ? r.linPosCmd : r.linPosSrc) / countsPerMm);
    }
    return curve;
}

} // namespace

BodeCurves BodeOf(const TuneReport& report, const EncoderScale& scale) {
    BodeCurves c;
    const std::vector<double> hz = LogFrequencies(kBodeLowHz, kBodeHighHz, kBodePoints);
    for (const double f : hz) {
        c.labels.push_back(QStringLiteral("%1 Hz").arg(f, 0, 'g', 3));
    }
    if (!report.excitation.empty() && scale.linearCountsPerMm > 0.0 &&
        scale.rotaryCountsPerRev > 0.0) {
        const std::vector<Segment> segments = ToSegments(report.excitation, scale);
        const std::vector<ResponsePoint> measured = EstimateMotorResponse(segments, hz);
        double strongest = 0.0;
        for (const ResponsePoint& p : measured) {
            strongest = std::max(strongest, p.power);
        }
        std::vector<Complex> values;
        std::vector<double> indices;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            // With a strongest power of 2.0 a point needs 0.002. Without the test for a positive
            // maximum, a recording with no power at all would pass every point.
            if (strongest > 0.0 && measured[i].power >= kLeastPowerShare * strongest) {
                values.push_back(measured[i].value);
                indices.push_back(static_cast<double>(i));
            }
        }
        const std::vector<double> deg = UnwrappedDeg(values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            c.measuredDb.push_back({indices[i], Db(values[i])});
            c.measuredDeg.push_back({indices[i], deg[i]});
        }
    }
    if (report.fit) {
        std::vector<Complex> model;
        for (const double f : hz) {
            model.push_back(MotorResponse(report.fit->model, At(f)));
            c.modelDb.push_back(Db(model.back()));
        }
        c.modelDeg = UnwrappedDeg(model);
    }
    if (report.fit && report.design) {
        std::vector<Complex> loop;
        for (const double f : hz) {
            loop.push_back(VelocityOpenLoop(report.fit->model, report.design->gains, At(f)));
            c.loopDb.push_back(Db(loop.back()));
        }
        c.loopDeg = UnwrappedDeg(loop);
        // Both loop lists must be complete here. The text below takes its margins from the design,
        // not from these marks.
        MarkMargins(c);
        c.marginText = LoopText(QStringLiteral("Velocity loop"), report.design->velocity) +
                       QLatin1Char('\n') +
                       LoopText(QStringLiteral("Position loop"), report.design->position);
    }
    return c;
}

StepCurves StepsOf(const TuneReport& report, const EncoderScale& scale) {
    return {CurveOf(report.oldMove.records, scale.linearCountsPerMm, false),
            CurveOf(report.newMove.records, scale.linearCountsPerMm, false),
            CurveOf(report.newMove.records, scale.linearCountsPerMm, true)};
}

} // namespace velmora::machine::autotune
