/*
 * Exercises switching off the following-error and synchronization-error faults. The presenter
 * sends a whole axis set, tuning or define, through the command port with the window at
 * kFaultWindowOff, and takes the change into the store's read copies once the port accepts. The
 * buttons derive from those read copies, so an accepted write disables its button, while a refused
 * one leaves the copies and the button as they were and sets a failure text.
 */
#include "machine/estop/UnsafeModePresenter.h"

#include "config/ParameterStore.h"
#include "machine/RecordingCommandPort.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(UnsafeModePresenterTest, ButtonsFollowTheXAxisOfTheReadCopies) {
    config::ParameterStore store;
    test::RecordingCommandPort port;
    // Axis index 0 is X. Its following window is off, so that button is disabled; the define set
    // is off at index 1 with X untouched, so the other button stays enabled.
    store.read.tuning[0].uiFollowingErrWindow = kFaultWindowOff;
    store.read.define[1].uiSyncErrWindow = kFaultWindowOff; // only X counts
    const UnsafeModePresenter presenter(port, store);
    EXPECT_FALSE(presenter.FollowingButtonEnabled());
    EXPECT_TRUE(presenter.SynchronizationButtonEnabled());
}

TEST(UnsafeModePresenterTest, OnlyAnAcceptedWriteSwitchesTheFaultOff) {
    struct Case {
        const char* name;
        bool following; // the following-error row, else the synchronization row
        bool refused;
    };
    const Case cases[] = {
        {"following accepted", true, false},
        {"following refused", true, true},
        {"synchronization accepted", false, false},
        {"synchronization refused", false, true},
    };
    for (const Case& c : cases) {
        config::ParameterStore store;
        // Distinct windows on axis 2, which the buttons do not look at, show that an accepted
        // write updates the read copy beyond X.
        store.read.tuning[2].uiFollowingErrWindow = 500;
        store.read.define[2].uiSyncErrWindow = 700;
        // Copied before the write so that a refusal can be shown to change neither set, whichever
        // of the two was sent.
        const config::ParameterStore before = store;
        test::RecordingCommandPort port;
        const std::string write = c.following ? "write tuning" : "write define";
        if (c.refused) {
            port.refused = {write};
        }
        UnsafeModePresenter presenter(port, store);
        if (c.following) {
            presenter.DisableFollowingErrorFault();
        } else {
            presenter.DisableSynchronizationErrorFault();
        }
        EXPECT_EQ(port.calls, std::vector<std::string>{write}) << c.name;
        // Every axis of the written set carries the switched-off window.
        if (c.following) {
            // ASSERT stops the test here if no set was written; the loop below would otherwise
            // dereference an empty value.
            ASSERT_TRUE(port.writtenTuning) << c.name;
            for (const auto& axis : *port.writtenTuning) {
                EXPECT_EQ(axis.uiFollowingErrWindow, kFaultWindowOff) << c.name;
            }
        } else {
            ASSERT_TRUE(port.writtenDefine) << c.name;
            for (const auto& axis : *port.writtenDefine) {
                EXPECT_EQ(axis.uiSyncErrWindow, kFaultWindowOff) << c.name;
            }
        }
        const bool buttonEnabled = c.following ? presenter.FollowingButtonEnabled()
                                               : presenter.SynchronizationButtonEnabled();
        EXPECT_EQ(buttonEnabled, c.refused) << c.name;
        EXPECT_EQ(presenter.FailureText().isEmpty(), !c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(store.read.tuning, before.read.tuning) << c.name;
            EXPECT_EQ(store.read.define, before.read.define) << c.name;
        } else if (c.following) {
            EXPECT_EQ(store.read.tuning[2].uiFollowingErrWindow, kFaultWindowOff) << c.name;
        } else {
            EXPECT_EQ(store.read.define[2].uiSyncErrWindow, kFaultWindowOff) << c.name;
        }
    }
}

TEST(UnsafeModePresenterTest, ASuccessfulRetryClearsTheFailureText) {
    config::ParameterStore store;
    test::RecordingCommandPort port;
    port.refused = {"write tuning"};
    UnsafeModePresenter presenter(port, store);
    presenter.DisableFollowingErrorFault();
    ASSERT_FALSE(presenter.FailureText().isEmpty());
    // The refusal is lifted and the same presenter tries again, so the second attempt has to
    // remove the text left by the first.
    port.refused.clear();
    presenter.DisableFollowingErrorFault();
    EXPECT_TRUE(presenter.FailureText().isEmpty());
    EXPECT_FALSE(presenter.FollowingButtonEnabled());
}

} // namespace
} // namespace velmora::machine
