// The Auto-Tune dialog's rules: the form read into a request, the stages from Start to Accept or
// Revert, and the curves it draws from a report.

#include "machine/autotune/AutoTunePresenter.h"

#include "machine/autotune/AutoTuneCurves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace velmora::machine::autotune {
namespace {

// Fields stay text, as typed. The defaults leave both caps empty and the current at 70 percent,
// which Prepare accepts, so a case spells out little more than the field it is about.
AutoTuneForm Form(const char* p1, const char* p2, const char* speed = "",
                  const char* acceleration = "", const char* current = "70") {
    AutoTuneForm form;
    form.position1 = QString::fromLatin1(p1);
    form.position2 = QString::fromLatin1(p2);
    form.speedCap = QString::fromLatin1(speed);
    form.accelerationCap = QString::fromLatin1(acceleration);
    form.currentPercent = QString::fromLatin1(current);
    return form;
}

TEST(AutoTunePresenter, FormBecomesARequestOrSaysWhatIsWrong) {
    struct Case {
        const char* name;
        AutoTuneForm form;
        const char* error; // a part of the message; nullptr: a request
    };
    // An empty cap means no cap was given and passes, while a cap of zero is refused; an empty
    // current is refused too. Blanks around a number are tolerated, as in " 120.5 ". A text that
    // parses as a number can still fail, as "inf" does.
    const Case cases[] = {
        {"positions in either order", Form("180", " 120.5 "), nullptr},
        {"caps given", Form("120", "180", "50", "400", "55"), nullptr},
        {"position 1 not a number", Form("abc", "180"), "Position 1"},
        {"position 2 empty", Form("120", ""), "Position 2"},
        {"position not finite", Form("inf", "180"), "Position 1"},
        {"speed cap zero", Form("120", "180", "0"), "speed cap"},
        {"speed cap text", Form("120", "180", "fast"), "speed cap"},
        {"acceleration cap negative", Form("120", "180", "", "-5"), "acceleration cap"},
        {"current too low", Form("120", "180", "", "", "5"), "current cap"},
        {"current above the limit", Form("120", "180", "", "", "101"), "current cap"},
        {"current empty", Form("120", "180", "", "", ""), "current cap"},
    };
    // Axis 1 is the one the confirmation calls the Y axis. The empty second argument is the reason
    // against starting, so here nothing blocks a run.
    const AutoTunePresenter presenter(1, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedRun run = presenter.Prepare(c.form);
        if (c.error == nullptr) {
            // This must be an ASSERT, because the next lines dereference the request.
            ASSERT_TRUE(run.request.has_value()) << run.error.toStdString();
            EXPECT_LE(run.request->window.low, run.request->window.high);
            EXPECT_EQ(run.request->axis, 1);
            EXPECT_TRUE(run.request->keep);
            EXPECT_TRUE(run.confirm.contains(QStringLiteral("Y axis")));
        } else {
            EXPECT_FALSE(run.request.has_value());
            EXPECT_TRUE(run.error.contains(QLatin1String(c.error))) << run.error.toStdString();
        }
    }
    // The loop above checks only that the window is ordered; this run checks the values
    // themselves. 180 and 120.5 come out swapped into low and high, and 55 percent becomes the
    // share 0.55.
    const PreparedRun run = presenter.Prepare(Form("180", "120.5", "50", "400", "55"));
    ASSERT_TRUE(run.request);
    EXPECT_DOUBLE_EQ(run.request->window.low, 120.5);
    EXPECT_DOUBLE_EQ(run.request->window.high, 180.0);
    EXPECT_DOUBLE_EQ(run.request->speedCap, 50.0);
    EXPECT_DOUBLE_EQ(run.request->accelerationCap, 400.0);
    EXPECT_DOUBLE_EQ(run.request->currentShare, 0.55);
    EXPECT_TRUE(run.confirm.contains(QStringLiteral("between 120.500 and 180.000 mm")));
}

TEST(AutoTunePresenter, NothingStartsWhereTheViewDoesNotAllowIt) {
    const QString why = QStringLiteral("Greyed: enter the engineering password.");
    const AutoTunePresenter presenter(0, why);
    EXPECT_FALSE(presenter.Screen().startEnabled);
    EXPECT_EQ(presenter.Screen().startWhy, why);
    // Prepare refuses by itself and returns the same reason, so the block does not depend on the
    // Start button being disabled.
    const PreparedRun run = presenter.Prepare(AutoTunePresenter::DefaultForm("120", "180"));
    EXPECT_FALSE(run.request.has_value());
    EXPECT_EQ(run.error, why);
}

// The two gains differ, 7 before and 11 proposed, so a test can tell which set a revert would
// write. The two flags are separate because both can be false: the new gains were not kept and the
// old ones could not be restored.
TuneReport ReportWith(TuneOutcome outcome, bool kept, bool oldInForce) {
    TuneReport report;
    report.outcome = outcome;
    report.reason = QStringLiteral("the reason");
    report.before.fVelKp = 7.0F;
    report.proposed.fVelKp = 11.0F;
    report.newGainsKept = kept;
    report.oldGainsInForce = oldInForce;
    return report;
}

// From Start to the report: what may be pressed at each stage, and what closing must do.
TEST(AutoTunePresenter, StagesFromStartToTheChoice) {
    struct Case {
        const char* name;
        TuneReport report;
        AutoTuneStage stage;
        const char* says;
    };
    const Case cases[] = {
        {"better, kept", ReportWith(TuneOutcome::Better, true, false), AutoTuneStage::Choosing,
         "Revert writes back"},
        {"not better", ReportWith(TuneOutcome::NotBetter, false, true), AutoTuneStage::Finished,
         "old gains"},
        {"aborted, restore failed", ReportWith(TuneOutcome::Aborted, false, false),
         AutoTuneStage::Finished, "could not be written back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoTunePresenter presenter(0, {});
        presenter.Started();
        presenter.OnPhase(TunePhase::Fitting);
        // The reference is taken once and read again after later events. That works only while
        // Screen() returns the presenter's own object; a copy would go on showing the Fitting
        // stage.
        const AutoTuneScreen& s = presenter.Screen();
        EXPECT_EQ(s.progress, PhaseText(TunePhase::Fitting));
        EXPECT_TRUE(s.cancelEnabled);
        EXPECT_FALSE(s.closeEnabled);
        EXPECT_FALSE(s.startEnabled);
        EXPECT_FALSE(s.formEnabled);
        presenter.CancelRequested();
        EXPECT_EQ(s.stage, AutoTuneStage::Stopping);
        EXPECT_FALSE(s.cancelEnabled);
        EXPECT_FALSE(s.closeEnabled);
        // A phase reported while stopping does not hide that it stops.
        presenter.OnPhase(TunePhase::Proving);
        EXPECT_NE(s.progress, PhaseText(TunePhase::Proving));

        // The report arrives while the presenter is in Stopping, yet the report alone decides the
        // next stage: a run that still ended with better gains kept offers the choice despite the
        // cancel request.
        presenter.Finished(c.report);
        EXPECT_EQ(s.stage, c.stage);
        EXPECT_TRUE(s.result.contains(QLatin1String("the reason")));
        EXPECT_TRUE(s.result.contains(QLatin1String(c.says))) << s.result.toStdString();
        EXPECT_TRUE(s.saveEnabled);
        EXPECT_TRUE(s.closeEnabled);
        // Accept, Revert and revert on close hold together exactly while the choice is open. Start
        // is the opposite: a new run has to wait until the kept gains are accepted or reverted.
        const bool choosing = c.stage == AutoTuneStage::Choosing;
        EXPECT_EQ(s.acceptEnabled, choosing);
        EXPECT_EQ(s.revertEnabled, choosing);
        EXPECT_EQ(presenter.RevertOnClose(), choosing);
        EXPECT_EQ(presenter.RevertGains().has_value(), choosing);
        EXPECT_EQ(s.startEnabled, !choosing);
    }
}

TEST(AutoTunePresenter, AcceptKeepsRevertWritesTheOldGainsBack) {
    AutoTunePresenter accepted(2, {});
    accepted.Started();
    accepted.Finished(ReportWith(TuneOutcome::Better, true, false));
    accepted.Accepted();
    EXPECT_EQ(accepted.Screen().stage, AutoTuneStage::Finished);
    EXPECT_FALSE(accepted.RevertOnClose());
    EXPECT_FALSE(accepted.RevertGains());
    // A later Revert does nothing once accepted.
    accepted.Reverted(true);
    EXPECT_TRUE(accepted.Report()->newGainsKept);

    AutoTunePresenter reverted(2, {});
    reverted.Started();
    reverted.Finished(ReportWith(TuneOutcome::Better, true, false));
    ASSERT_TRUE(reverted.RevertGains());
    // The gains offered for the revert are those from before the run, 7, not the proposed 11.
    EXPECT_FLOAT_EQ(reverted.RevertGains()->fVelKp, 7.0F);
    // A write the controller refused leaves the choice open: the new gains are still in force.
    reverted.Reverted(false);
    EXPECT_EQ(reverted.Screen().stage, AutoTuneStage::Choosing);
    EXPECT_TRUE(reverted.RevertOnClose());
    EXPECT_TRUE(reverted.Screen().result.contains(QLatin1String("failed")));
    // A second attempt is possible after the refused one. Success also flips both flags in the
    // stored report, so the report keeps telling which gains are in force.
    reverted.Reverted(true);
    EXPECT_EQ(reverted.Screen().stage, AutoTuneStage::Finished);
    EXPECT_FALSE(reverted.RevertOnClose());
    EXPECT_FALSE(reverted.Report()->newGainsKept);
    EXPECT_TRUE(reverted.Report()->oldGainsInForce);
}

// The Bode plot's model and loop curves follow the model, and the margins are marked where the
// design says they are: the gain crossover at 0 dB with the phase margin above -180 degrees.
TEST(AutoTuneCurves, BodeMarksTheDesignsMargins) {
    // A default model and one with different numbers, so the curves cannot pass by matching one
    // fixed plant.
    const PlantModel models[] = {{}, {150.0, 0.3, 6.0, 0.02, 15.0, 2.0}};
    for (const PlantModel& model : models) {
        TuneReport report;
        report.fit = PlantFit{model, 1.0, 1.0, 1000};
        report.design = DesignGains(model, TunePreset::Standard);
        ASSERT_TRUE(report.design);
        const BodeCurves c = BodeOf(report, {});
        // The sizes are asserted because front() and the index loop below would otherwise read
        // outside the curves.
        ASSERT_EQ(c.labels.size(), static_cast<std::size_t>(kBodePoints));
        ASSERT_EQ(c.modelDb.size(), c.labels.size());
        ASSERT_EQ(c.loopDeg.size(), c.labels.size());
        EXPECT_TRUE(c.measuredDb.empty());
        // The model's gain at the lowest frequency: the rigid mass.
        const double low = 2.0 * std::numbers::pi * kBodeLowHz;
        // For a rigid mass with viscous drag, the gain from current to speed is accelPerAmp / |jw
        // + viscous|, and hypot gives that magnitude. The 0.5 dB leaves room for what this simple
        // formula omits.
        EXPECT_NEAR(c.modelDb.front(),
                    20.0 * std::log10(model.accelPerAmp / std::hypot(low, model.viscous)), 0.5);
        // Unwrapped: neighbouring points never jump by a half turn.
        for (std::size_t i = 1; i < c.loopDeg.size(); ++i) {
            EXPECT_LT(std::abs(c.loopDeg[i] - c.loopDeg[i - 1]), 180.0);
        }
        // At the highest gain crossover the mark sits on 0 dB, its phase the loop's own there.
        const Margins& v = report.design->velocity;
        ASSERT_TRUE(v.crossoverHz);
        // The points are evenly spaced in the logarithm of frequency, with kBodePoints - 1 steps
        // between the two ends. A crossover at the geometric mean of the ends would therefore get
        // the index (kBodePoints - 1) / 2. The result is usually fractional.
        const double step = std::log(kBodeHighHz / kBodeLowHz) / (kBodePoints - 1);
        const double expected = std::log(*v.crossoverHz / kBodeLowHz) / step;
        const Complex loop = VelocityOpenLoop(model, report.design->gains,
                                              {0.0, 2.0 * std::numbers::pi * *v.crossoverHz});
        const double truth = std::arg(loop) * 180.0 / std::numbers::pi;
        bool found = false;
        for (std::size_t i = 0; i < c.marginMarksDb.size(); ++i) {
            // Marks for other margins share these lists, so the wanted one is picked by its level
            // of exactly 0 dB and an index within one point of the expected place. Entry i of the
            // dB and degree lists belongs to the same mark.
            if (c.marginMarksDb[i].value == 0.0 &&
                std::abs(c.marginMarksDb[i].index - expected) < 1.0) {
                found = true;
                // std::arg stays within half a turn of zero while the curve is unwrapped, so the
                // two may differ by whole turns. A mark at -190 against a truth of 170 gives -1
                // turn, which is a match; the tolerance amounts to 6 degrees.
                const double turns = (c.marginMarksDeg[i].value - truth) / 360.0;
                EXPECT_NEAR(turns, std::round(turns), 6.0 / 360.0);
            }
        }
        // Without this check, a missing mark would skip the phase comparison and pass unnoticed.
        EXPECT_TRUE(found);
        EXPECT_TRUE(c.marginText.contains(QLatin1String("Velocity loop: phase margin")));
        EXPECT_TRUE(c.marginText.contains(QLatin1String("Position loop")));
    }
}

TEST(AutoTuneCurves, StepsReadFromTheirFirstRecordInMillimetres) {
    TuneReport report;
    for (int i = 0; i < 3; ++i) {
        records::AxisTuningSample r;
        // The clock starts at 5 s and advances 1 ms per record, so times must come out as 0, 1 and
        // 2 ms. At 2000 counts per mm the positions are 10, 11 and 12 mm, which also relies on the
        // default scale being 2000.
        r.timeNs = 5'000'000'000 + i * 1'000'000;
        r.linPosSrc = 2000 * (10 + i);
        r.linPosCmd = 2000 * 12;
        report.oldMove.records.push_back(r);
    }
    const StepCurves steps = StepsOf(report, {});
    ASSERT_EQ(steps.oldGains.ms.size(), 3U);
    EXPECT_DOUBLE_EQ(steps.oldGains.ms[0], 0.0);
    EXPECT_DOUBLE_EQ(steps.oldGains.ms[2], 2.0);
    EXPECT_DOUBLE_EQ(steps.oldGains.mm[1], 11.0);
    EXPECT_TRUE(steps.newGains.ms.empty());
    // The old move's records do carry a commanded position, yet they alone produce no command
    // curve.
    EXPECT_TRUE(steps.command.ms.empty());
    // An axis without a linear resolution gives no curve rather than infinities.
    EncoderScale none;
    // Dividing counts by this zero would give infinite positions.
    none.linearCountsPerMm = 0.0;
    EXPECT_TRUE(StepsOf(report, none).oldGains.ms.empty());
}

} // namespace
} // namespace velmora::machine::autotune
