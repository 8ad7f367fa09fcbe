/*
 * Drives the plot model with made-up controller replies and checks which of them become samples,
 * what time each sample gets and what the plot, cursor and feedback fields then show. Reply()
 * builds one reply and Take() feeds a run of them, moving the caller's stamp on so that later
 * replies continue from it. The model counts reply ticks against its period, so a test that wants
 * a sample from each reply sets 20 ms first. Changing the axis or period, or clearing, discards
 * the points and also ends a freeze and hides the cursor.
 */
#include "machine/tuningplot/TuningPlotModel.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A feedback reply whose three records carry the stamp and an axis-specific position.
AxisFeedback Reply(std::int64_t timeNs, std::int32_t position = 0) {
    AxisFeedback feedback{};
    for (std::size_t axis = 0; axis < feedback.size(); ++axis) {
        feedback[axis].timeNs = timeNs;
        // The offset of 1000 per axis shows which record was read: position 7 gives 7, 1007 and
        // 2007.
        feedback[axis].linPosCmd = position + static_cast<std::int32_t>(axis) * 1000;
    }
    return feedback;
}

// Feeds replies 20 ms apart at the 20 ms period until `samples` were taken.
void Take(TuningPlotModel& model, int samples, std::int64_t& stamp) {
    // A new model does not start at 20 ms, so without this call the first reply would give no
    // sample and the assertion below would fail. The loop index becomes the position, which makes
    // the LinPosCmd of a sample equal to its number, counted from 0.
    model.SetPeriod(20);
    for (int i = 0; i < samples; ++i) {
        stamp += 20 * kMs;
        ASSERT_TRUE(model.OnFeedback(Reply(stamp, i)).has_value());
    }
}

TEST(TuningPlotModel, IntakeTimesFollowTheStampsWithGapsAndSetbacksAddingNothing) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> stampsMs; // one reply per 20 ms tick at the 20 ms period
        std::vector<double> times;          // x of every sample taken
    };
    // Five periods are 100 ms here. A step of 99 ms counts in full, while one of 101 ms adds
    // nothing and the next 20 ms count again from the new stamp. After the setback from 120 to 50
    // the time stays at 0.02, then 70 brings it to 0.04.
    const std::vector<Case> cases = {
        {"first at 0, then the stamp differences", {5000, 5020, 5060}, {0.0, 0.02, 0.06}},
        {"a repeated stamp is not taken", {100, 100, 120}, {0.0, 0.02}},
        {"a gap just within five periods counts", {100, 199}, {0.0, 0.099}},
        {"a longer gap adds no time", {100, 201, 221}, {0.0, 0.0, 0.02}},
        {"a stamp that goes back adds no time", {100, 120, 50, 70}, {0.0, 0.02, 0.02, 0.04}},
    };
    for (const Case& c : cases) {
        TuningPlotModel model;
        model.SetPeriod(20);
        std::vector<double> times;
        for (const std::int64_t ms : c.stampsMs) {
            // A repeated stamp yields no intake, so the list holds just the samples that were
            // taken.
            if (const auto intake = model.OnFeedback(Reply(ms * kMs))) {
                EXPECT_FALSE(intake->dropOldest);
                times.push_back(intake->row.Seconds());
            }
        }
        ASSERT_EQ(times.size(), c.times.size()) << c.name;
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i], c.times[i], 1e-6) << c.name << " sample " << i;
        }
        EXPECT_EQ(model.SampleCount(), static_cast<int>(c.times.size())) << c.name;
    }
}

// A sum of single-precision steps of 20 ms once wrote this sample's time as 57.099999.
TEST(TuningPlotModel, TimesLongIntoAPlotAreTheStampDifferencesExactly) {
    TuningPlotModel model;
    std::int64_t stamp = 0;
    // The first sample is at time 0, so the last of 2856 is at 2855 x 20 ms = 57.1 s. Its position
    // is 2855, and its one set flag is Stopped, because the loop flags are 0.
    Take(model, 2856, stamp);
    EXPECT_EQ(model.Rows().back().timeNs, 57'100'000'000);
    const QString text = QString::fromUtf8(model.DataBytes(TuningDataFormat::Csv));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n57.100000,2855,"
                                             "0.000,0.000,0,0,0.000,0,0.000,0.000,0.000,0.000,"
                                             "0.000,0.000,0.000,0,1,0,0,0,0\r\n")))
        << text.right(120).toStdString();
}

TEST(TuningPlotModel, TakesASampleOnEveryPeriodOver20thTick) {
    for (const int period : kTuningPeriods) {
        TuningPlotModel model;
        model.SetPeriod(period);
        std::vector<int> taken;
        for (int tick = 1; tick <= 20; ++tick) {
            if (model.OnFeedback(Reply(tick * 20 * kMs)).has_value()) {
                taken.push_back(tick);
            }
        }
        std::vector<int> expected;
        // The first sample comes on tick period / 20, not on the first reply: at 60 ms the ticks
        // are 3, 6, 9, 12, 15 and 18. A period below 20 would make the step 0 and this loop
        // endless.
        for (int tick = period / 20; tick <= 20; tick += period / 20) {
            expected.push_back(tick);
        }
        EXPECT_EQ(taken, expected) << period << " ms";
    }
}

TEST(TuningPlotModel, AfterAHundredSamplesTheOldestIsDroppedAndAHundredRowsSaved) {
    TuningPlotModel model;
    std::int64_t stamp = 0;
    Take(model, 100, stamp);
    ASSERT_EQ(model.Rows().size(), 100U);
    const auto intake = model.OnFeedback(Reply(stamp + 20 * kMs, 100));
    ASSERT_TRUE(intake.has_value());
    EXPECT_TRUE(intake->dropOldest);
    // The 101st sample is 100 steps after the first.
    EXPECT_EQ(intake->row.timeNs, 100 * 20 * kMs);
    // SampleCount() goes on counting the samples taken, while Rows() stays at 100.
    EXPECT_EQ(model.SampleCount(), 101);
    ASSERT_EQ(model.Rows().size(), 100U);
    EXPECT_EQ(model.Rows().front().values[0], 1.0); // sample 0 was dropped
    EXPECT_EQ(model.Rows().back(), intake->row);

    // The byte array behind the pointer is a temporary. It lives until the end of this statement,
    // and fromUtf16 has copied the text by then.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(model.DataBytes(TuningDataFormat::Text).constData()),
        model.DataBytes(TuningDataFormat::Text).size() / 2);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 6 + 100); // 3 scales, blank, units, names
    // The oldest saved row keeps its own time of 0.02 s; times are not shifted back to 0 when
    // points are dropped.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n0.020000\t1\t")));
}

TEST(TuningPlotModel, SwitchingTheAxisDiscardsTheHistory) {
    TuningPlotModel model;
    std::int64_t stamp = 0;
    Take(model, 5, stamp);
    model.SetAxis(1);
    EXPECT_EQ(model.SampleCount(), 0);
    EXPECT_TRUE(model.Rows().empty());

    // Time starts again at 0 for the new axis although the stamps run on. The period of 20 ms
    // survives the switch, so a single reply is enough for a sample.
    const auto first = model.OnFeedback(Reply(stamp + 20 * kMs, 7));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->row.timeNs, 0);
    EXPECT_EQ(first->row.values[0], 1007.0); // the Y record

    model.SetAxis(0);
    EXPECT_TRUE(model.Rows().empty()); // the old X points do not come back
    model.SetAxis(3);                  // no such axis
    EXPECT_EQ(model.Axis(), 0);
}

TEST(TuningPlotModel, FreezeStopsTheIntakeButKeepsTheLatestSampleFresh) {
    TuningPlotModel model;
    std::int64_t stamp = 0;
    Take(model, 3, stamp);
    model.Freeze();
    // No sample is taken, yet the reply still reaches LatestSample(). CurrentSample() stays on the
    // last one taken before the freeze, whose position is 2.
    EXPECT_FALSE(model.OnFeedback(Reply(stamp + 20 * kMs, 42)).has_value());
    EXPECT_EQ(model.LatestSample().linPosCmd, 42);
    EXPECT_EQ(model.CurrentSample().linPosCmd, 2);
    EXPECT_EQ(model.SampleCount(), 3);
}

TEST(TuningPlotModel, EachEndingEventEndsAFreeze) {
    const std::vector<std::pair<const char*, std::function<void(TuningPlotModel&)>>> events = {
        {"Un-Freeze, Apply, Go, Cycle, fault clearing, state 0",
         [](TuningPlotModel& m) { m.EndFreeze(); }},
        {"clear", [](TuningPlotModel& m) { m.Clear(); }},
        {"axis change", [](TuningPlotModel& m) { m.SetAxis(2); }},
        {"period change", [](TuningPlotModel& m) { m.SetPeriod(200); }},
    };
    for (const auto& [name, event] : events) {
        TuningPlotModel model;
        std::int64_t stamp = 0;
        Take(model, 2, stamp);
        model.Freeze();
        ASSERT_TRUE(model.Frozen());
        event(model);
        EXPECT_FALSE(model.Frozen()) << name;
    }
    TuningPlotModel model;
    model.Freeze();
    model.SetAxis(0); // the axis already selected: nothing happens
    // A new model already has a period of 60 ms, so this is no change either and the freeze holds.
    model.SetPeriod(60);
    EXPECT_TRUE(model.Frozen());
}

// Fills the ten fields that the cursor readout and the feedback fields show, each with a different
// value so that a mix-up is seen.
records::AxisTuningSample CursorSample() {
    records::AxisTuningSample s;
    s.linPosCmd = -12;
    s.linPosSrc = 5;
    s.linPosErr = -3;
    s.posInteg = 1.5F;
    s.velPosSrc = 40;
    s.velLimited = 0.25F;
    s.velErr = -0.125F;
    s.velInteg = 2.0F;
    s.current = 0.5F;
    s.syncErr = 7;
    return s;
}

TEST(TuningPlotModel, CursorReadsTheFirstPointNotBeforeThePointer) {
    TuningPlotModel model;
    model.SetPeriod(20);
    for (int i = 0; i < 3; ++i) {
        AxisFeedback feedback{};
        // Just the middle point, at 0.02 s, carries values; the points at 0 and 0.04 s are all
        // zero.
        feedback[0] = i == 1 ? CursorSample() : records::AxisTuningSample{};
        feedback[0].timeNs = (i + 1) * 20 * kMs;
        ASSERT_TRUE(model.OnFeedback(feedback).has_value());
    }
    // The pointer at 0.01 s lies between two points and reads the later one. A pointer before the
    // oldest point reads that point.
    EXPECT_EQ(model.CursorReadout(0.01),
              QStringLiteral("LinPosCmd: -12    LinPosSrc: 5    LinPosErr: -3    "
                             "PosInteg: 1.500000    VelPosSrc: 40    VelLimited: 0.250000    "
                             "VelErr: -0.125000    VelInteg: 2.000000    Current: 0.500000    "
                             "SyncErr: 7    "));
    EXPECT_TRUE(model.CursorReadout(-1.0)->startsWith(QStringLiteral("LinPosCmd: 0    ")));
    EXPECT_FALSE(model.CursorReadout(0.05).has_value()); // after the newest point
    EXPECT_FALSE(TuningPlotModel{}.CursorReadout(0.0).has_value());
}

TEST(TuningPlotModel, CursorLineHidesWhenItsPointScrollsToTheLeftEdge) {
    struct Case {
        int before;      // samples taken before the cursor is placed
        double pointer;  // seconds after the oldest stored point
        int lastVisible; // sample count of the last intake that still shows the line
    };
    // Slot 5 of a growing plot reaches slot 0 at sample 105; of a full one, five samples on.
    const std::vector<Case> cases = {{10, 0.1, 104}, {150, 0.1, 154}};
    for (const Case& c : cases) {
        TuningPlotModel model;
        std::int64_t stamp = 0;
        Take(model, c.before, stamp);
        // The pointer is put 1 ms before the point, so that rounding in the sum cannot push it
        // past and select the next one.
        ASSERT_TRUE(model.CursorReadout(model.Rows().front().Seconds() + c.pointer - 0.001));
        // Runs one sample beyond lastVisible, the one that must hide the line.
        for (int n = c.before + 1; n <= c.lastVisible + 1; ++n) {
            stamp += 20 * kMs;
            const auto intake = model.OnFeedback(Reply(stamp));
            ASSERT_TRUE(intake.has_value());
            EXPECT_EQ(intake->cursorVisible, n <= c.lastVisible) << c.before << " then " << n;
        }
    }
}

// The readout shows the values of a point under the pointer; it and the cursor line go when
// the pointer leaves the plot and when the points it read are discarded, so no plot shows
// another's values.
TEST(TuningPlotModel, ReadoutHidesWhenThePointerLeavesOrThePointsAreDiscarded) {
    const std::vector<std::pair<const char*, std::function<void(TuningPlotModel&)>>> events = {
        {"pointer left", [](TuningPlotModel& m) { m.PointerLeft(); }},
        {"axis change", [](TuningPlotModel& m) { m.SetAxis(1); }},
        {"period change", [](TuningPlotModel& m) { m.SetPeriod(200); }},
        {"clear (connection)", [](TuningPlotModel& m) { m.Clear(); }},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        TuningPlotModel model;
        std::int64_t stamp = 0;
        Take(model, 5, stamp);
        EXPECT_TRUE(model.Readout().isEmpty()) << "nothing before the pointer comes";
        EXPECT_FALSE(model.CursorShown());
        // The first point not before 0.03 s is the one at 0.04 s, which is sample 2.
        ASSERT_TRUE(model.CursorReadout(0.03));
        EXPECT_TRUE(model.Readout().startsWith(QStringLiteral("LinPosCmd: 2    ")));
        EXPECT_TRUE(model.CursorShown());
        EXPECT_FALSE(model.CursorReadout(10.0)) << "beyond the newest point";
        EXPECT_TRUE(model.Readout().startsWith(QStringLiteral("LinPosCmd: 2    ")))
            << "kept while the pointer is beyond the newest point";

        event(model);
        EXPECT_TRUE(model.Readout().isEmpty());
        EXPECT_FALSE(model.CursorShown());
        stamp += 20 * kMs;
        // The period change left 200 ms behind, at which one reply would give no sample. For the
        // other events the period is still 20 ms and nothing changes.
        model.SetPeriod(20);
        const auto intake = model.OnFeedback(Reply(stamp, 7));
        ASSERT_TRUE(intake);
        EXPECT_FALSE(intake->cursorVisible) << "a new sample does not bring the line back";
        EXPECT_TRUE(model.Readout().isEmpty());
    }
}

TEST(TuningPlotModel, FeedbackFieldsShowTheCurrentSample) {
    TuningPlotModel model;
    model.SetPeriod(20);
    AxisFeedback feedback{};
    feedback[0] = CursorSample();
    feedback[0].timeNs = 20 * kMs;
    ASSERT_TRUE(model.OnFeedback(feedback).has_value());
    // The order differs from that of the cursor readout: position command and error, limited
    // velocity, velocity error, the two integrators, current, then the two source positions and
    // the synchronisation error. Floats have six decimals.
    const std::array<QString, kTuningFeedbackFields> expected = {
        "-12", "-3", "0.250000", "-0.125000", "1.500000", "2.000000", "0.500000", "5", "40", "7"};
    EXPECT_EQ(model.FeedbackTexts(), expected);
}

} // namespace
} // namespace velmora::machine
