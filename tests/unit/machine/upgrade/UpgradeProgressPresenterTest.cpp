#include "machine/upgrade/UpgradeProgressPresenter.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using firmware::UpgradeState;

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
    EXPECT_FALSE(presenter.OnProgress(100, 9));
    EXPECT_TRUE(presenter.WaitsForRestart());
    EXPECT_FALSE(presenter.MayClose());
}

} // namespace
} // namespace velmora::machine
