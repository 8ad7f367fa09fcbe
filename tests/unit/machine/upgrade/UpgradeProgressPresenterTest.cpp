/*
 * Feeds upgrade progress messages to the presenter and checks the step it returns, which tells the
 * caller to start or stop the restart limit, resume the view or read the versions back. The
 * presenter remembers earlier messages, so the same state can lead to different steps. A wait
 * begins with Restarting and ends with a final state or when the limit runs out.
 */
#include "machine/upgrade/UpgradeProgressPresenter.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using firmware::UpgradeState;

// OnProgress() takes the state as a plain number, which is also what lets a test pass one that no
// state has.
constexpr int S(UpgradeState state) {
    return static_cast<int>(state);
}

TEST(UpgradeProgressPresenterTest, WhatEachProgressMessageChanges) {
    struct Case {
        const char* name;
        std::vector<int> before; // states already shown
        int state;
        bool start;
        bool stop;
        bool resume;
        bool versions;
        bool mayClose;
        bool waitsForRestart;
    };
    // The flags follow the order of the fields in Case. Just Restarting starts the limit, and the
    // other states stop it. Done resumes the view after installing (0, 1) but not after a restart
    // (0, 2).
    const Case cases[] = {
        {"downloading", {}, S(UpgradeState::Downloading), false, true, false, false, false, false},
        {"installing", {0}, S(UpgradeState::Installing), false, true, false, false, false, false},
        {"restarting", {0}, S(UpgradeState::Restarting), true, false, false, false, false, true},
        {"done after installing resumes the view",
         {0, 1},
         S(UpgradeState::Done),
         false,
         true,
         true,
         true,
         true,
         false},
        {"done after the restart: the restart already resumed it",
         {0, 2},
         S(UpgradeState::Done),
         false,
         true,
         false,
         true,
         true,
         false},
        {"failed", {0}, S(UpgradeState::Failed), false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        UpgradeProgressPresenter presenter;
        for (int shown : c.before) {
            ASSERT_TRUE(presenter.OnProgress(50, shown)) << c.name;
        }
        const auto step = presenter.OnProgress(100, c.state);
        ASSERT_TRUE(step) << c.name;
        EXPECT_EQ(step->startRestartLimit, c.start) << c.name;
        EXPECT_EQ(step->stopRestartLimit, c.stop) << c.name;
        EXPECT_EQ(step->resumeView, c.resume) << c.name;
        EXPECT_EQ(step->readVersionsBack, c.versions) << c.name;
        EXPECT_EQ(presenter.MayClose(), c.mayClose) << c.name;
        EXPECT_EQ(presenter.WaitsForRestart(), c.waitsForRestart) << c.name;
    }
}

TEST(UpgradeProgressPresenterTest, AnUnknownStateChangesNothing) {
    UpgradeProgressPresenter presenter;
    ASSERT_TRUE(presenter.OnProgress(100, S(UpgradeState::Restarting)));
    // No state has the number 9, so no step is returned and the wait for the restart goes on.
    EXPECT_FALSE(presenter.OnProgress(100, 9));
    EXPECT_TRUE(presenter.WaitsForRestart());
    EXPECT_FALSE(presenter.MayClose());
}

TEST(UpgradeProgressPresenterTest, TheRestartLimitFailsOnlyAWaitForTheRestart) {
    using namespace std::chrono_literals;
    UpgradeProgressPresenter presenter;
    // The first text is the label shown while sending; the second is the name that the failure
    // text below begins with.
    EXPECT_EQ(presenter.OnComponent(QStringLiteral("P2LB Pkg: "), QStringLiteral("P2LB Pkg")),
              QStringLiteral("Sending P2LB Pkg: "));
    ASSERT_TRUE(presenter.OnProgress(60, S(UpgradeState::Downloading)));
    EXPECT_FALSE(presenter.OnRestartLimit(60000ms)) << "a timer left over from another wait";

    ASSERT_TRUE(presenter.OnProgress(100, S(UpgradeState::Restarting)));
    const auto step = presenter.OnRestartLimit(60000ms);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->display.statusText, QStringLiteral("Upgrade Failed"));
    EXPECT_EQ(step->display.progress, 100);
    EXPECT_EQ(
        step->display.failureText,
        QStringLiteral("P2LB Pkg: the controller did not come back within 60 s of its restart."));
    EXPECT_TRUE(step->stopRestartLimit);
    // Versions are read back after Done, not after a failure.
    EXPECT_FALSE(step->readVersionsBack);
    EXPECT_TRUE(presenter.MayClose());
    EXPECT_FALSE(presenter.WaitsForRestart()); // a late reconnection no longer completes it
}

TEST(UpgradeProgressPresenterTest, AFailureKeepsTheBarWhereTheDownloadStopped) {
    UpgradeProgressPresenter presenter;
    ASSERT_TRUE(presenter.OnProgress(19, S(UpgradeState::Downloading)));
    firmware::UpgradeFailure lost(firmware::UpgradeFailureKind::LinkLost);
    // OnComponent() is not called here, so the name in the failure text comes from the failure
    // itself.
    lost.component = QStringLiteral("Light (Coax) 0x00924301");
    lost.percent = 19;
    const auto step = presenter.OnProgress(19, S(UpgradeState::Failed), lost);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->display.progress, 19);
    EXPECT_EQ(step->display.percentText, QStringLiteral("19%"));
    EXPECT_EQ(step->display.failureText,
              QStringLiteral("Light (Coax) 0x00924301: the link to the controller was lost at "
                             "19 %."));
}

} // namespace
} // namespace velmora::machine
