// When a chart with lines drawn off the UI thread prepares, waits and replots: one preparation
// per burst of changes, no replot while a picture is coming, an older picture ignored, a late
// picture replotting nothing once a replot drew its lines.

#include "app/charts/LineSchedule.h"

#include <gtest/gtest.h>

namespace velmora::charts {
namespace {

using Step = LineSchedule::Step;
using Arrival = LineSchedule::Arrival;

// A burst of changes prepared and sent, as a shown chart does it.
LineSchedule Sent(int changes = 1) {
    LineSchedule schedule;
    for (int i = 0; i < changes; ++i) {
        schedule.Changed(true);
    }
    schedule.Preparing();
    schedule.Sent();
    return schedule;
}

TEST(LineSchedule, ABurstOfChangesIsPreparedOnceAndHoldsOtherReplots) {
    LineSchedule schedule;
    EXPECT_TRUE(schedule.MayReplot());
    EXPECT_EQ(schedule.Changed(true), Step::Prepare);
    EXPECT_EQ(schedule.Changed(true), Step::None);
    EXPECT_EQ(schedule.Version(), 2U);
    EXPECT_FALSE(schedule.MayReplot()) << "the preparation replots";
    schedule.Preparing();
    schedule.Sent();
    EXPECT_FALSE(schedule.MayReplot()) << "the picture replots";
    EXPECT_EQ(schedule.PictureArrived(2), Arrival::Replot);
    EXPECT_TRUE(schedule.MayReplot());
}

TEST(LineSchedule, AHiddenChartReplotsUnlessAPictureIsComing) {
    LineSchedule idle;
    EXPECT_EQ(idle.Changed(false), Step::Replot);
    LineSchedule drawing = Sent();
    EXPECT_EQ(drawing.Changed(false), Step::None) << "the picture's arrival replots";
    EXPECT_EQ(drawing.PictureArrived(1), Arrival::Replot);
}

TEST(LineSchedule, WhatAPictureArrivingDoes) {
    struct Case {
        const char* name;
        bool changedSince; // a change after the scene was sent, not yet prepared
        bool drawnByLateReplot;
        std::uint64_t arriving;
        Arrival expected;
    };
    const Case cases[] = {
        {"the newest scene's picture replots", false, false, 1, Arrival::Replot},
        {"a picture of an older scene waits for the newer", false, false, 0, Arrival::Older},
        {"with a change waiting, its preparation replots", true, false, 1, Arrival::Drawn},
        {"lines a late replot drew are not replotted again", false, true, 1, Arrival::Drawn},
    };
    for (const Case& c : cases) {
        LineSchedule schedule = Sent();
        if (c.drawnByLateReplot) {
            EXPECT_TRUE(schedule.Late()) << c.name;
            schedule.Replotting();
        }
        if (c.changedSince) {
            schedule.Changed(true);
        }
        EXPECT_EQ(schedule.PictureArrived(c.arriving), c.expected) << c.name;
    }
}

TEST(LineSchedule, ALatePictureLetsTheReplotGoAheadUnlessAChangeIsWaiting) {
    LineSchedule late = Sent();
    EXPECT_TRUE(late.Late());
    EXPECT_TRUE(late.MayReplot());

    LineSchedule changed = Sent();
    EXPECT_EQ(changed.Changed(true), Step::Prepare);
    EXPECT_FALSE(changed.Late()) << "the queued preparation sends a newer scene";
}

} // namespace
} // namespace velmora::charts
