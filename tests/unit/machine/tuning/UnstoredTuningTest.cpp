// The record of applied but unstored parameters: what marks an axis, what clears it, what a
// reconnection or a reload does to it, and the question before quitting or leaving the view.
#include "machine/tuning/UnstoredTuning.h"

#include "machine/testing/MoveSettings.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

config::AxisTuningParams Tuning(float kvp) {
    config::AxisTuningParams t;
    t.fVelKp = kvp;
    return t;
}

config::AxisDefineParams Define(std::uint32_t syncErr) {
    config::AxisDefineParams d;
    d.uiSyncErrWindow = syncErr;
    return d;
}

// The controller's axis sets with each axis at the values of Applied(axis, Tuning(40 + axis),
// Define(100 + axis)).
struct Held {
    config::AxisTuningSet tuning{Tuning(40), Tuning(41), Tuning(42)};
    config::AxisDefineSet define{Define(100), Define(101), Define(102)};
};

void Apply(UnstoredTuning& unstored, int axis) {
    unstored.Applied(axis, Tuning(40.0F + static_cast<float>(axis)),
                     Define(100U + static_cast<std::uint32_t>(axis)));
}

TEST(UnstoredTuningTest, NothingIsMarkedOrAskedBeforeAnApply) {
    UnstoredTuning unstored;
    EXPECT_FALSE(unstored.Any());
    EXPECT_EQ(unstored.Mark(kAxisX), QString());
    EXPECT_FALSE(unstored.QuestionBefore(Leaving::Quit, true));
    EXPECT_FALSE(unstored.QuestionBefore(Leaving::TuningView, true));
}

TEST(UnstoredTuningTest, TheMarkNamesTheSelectedAxisAndTheOthers) {
    struct Case {
        std::vector<int> applied;
        int selected;
        const char* mark;
    };
    const Case cases[] = {
        {{kAxisX}, kAxisX, "Not stored in the controller"},
        {{kAxisY}, kAxisX, "The Y axis: not stored in the controller"},
        {{kAxisX, kAxisZ}, kAxisX, "Not stored in the controller (nor the Z axis)"},
        {{kAxisY, kAxisZ}, kAxisX, "The Y and Z axes: not stored in the controller"},
        {{kAxisX, kAxisY, kAxisZ}, kAxisY, "Not stored in the controller (nor the X and Z axes)"},
    };
    for (const Case& c : cases) {
        UnstoredTuning unstored;
        for (int axis : c.applied) {
            Apply(unstored, axis);
        }
        EXPECT_EQ(unstored.Mark(c.selected), QString::fromUtf8(c.mark)) << c.mark;
    }
}

TEST(UnstoredTuningTest, AnyStoreClearsEveryAxis) {
    UnstoredTuning unstored;
    Apply(unstored, kAxisX);
    Apply(unstored, kAxisZ);
    unstored.Stored();
    EXPECT_FALSE(unstored.Any());
    EXPECT_EQ(unstored.Mark(kAxisZ), QString());
    EXPECT_FALSE(unstored.QuestionBefore(Leaving::Quit, true));
    EXPECT_EQ(unstored.TakeNotice(), QString());
}

// After a reconnection an axis that still holds its applied values stays marked (the link
// dropped, the controller ran on); one that holds others lost them, and the view says so
// instead of keeping the mark.
TEST(UnstoredTuningTest, AReconnectionKeepsWhatTheControllerStillHoldsAndReportsWhatIsGone) {
    UnstoredTuning unstored;
    Apply(unstored, kAxisX);
    Apply(unstored, kAxisY);
    Held held;
    unstored.Reconnected(held.tuning, held.define);
    EXPECT_TRUE(unstored.Unstored(kAxisX));
    EXPECT_TRUE(unstored.Unstored(kAxisY));
    EXPECT_EQ(unstored.TakeNotice(), QString());

    held.define[1].uiSyncErrWindow = 7; // Y: back on its stored values after a restart
    unstored.Reconnected(held.tuning, held.define);
    EXPECT_TRUE(unstored.Unstored(kAxisX));
    EXPECT_FALSE(unstored.Unstored(kAxisY));
    EXPECT_EQ(unstored.Mark(kAxisY),
              QStringLiteral("Applied values gone (not stored): the controller runs on its "
                             "stored ones"));
    EXPECT_EQ(unstored.TakeNotice(),
              QStringLiteral("The parameters applied to the Y axis were not stored and are gone: "
                             "the controller restarted and runs on its stored ones."));
    EXPECT_EQ(unstored.TakeNotice(), QString()); // told once

    // A new Apply of Y replaces the note with the mark.
    Apply(unstored, kAxisY);
    EXPECT_EQ(unstored.Mark(kAxisY),
              QStringLiteral("Not stored in the controller (nor the X axis)"));
}

TEST(UnstoredTuningTest, AReloadLosesEveryAppliedAxis) {
    UnstoredTuning unstored;
    Apply(unstored, kAxisX);
    Apply(unstored, kAxisZ);
    unstored.Reloaded();
    EXPECT_FALSE(unstored.Any());
    EXPECT_FALSE(unstored.QuestionBefore(Leaving::Quit, true));
    EXPECT_EQ(unstored.TakeNotice(),
              QStringLiteral("The parameters applied to the X and Z axes were not stored and are "
                             "gone: the controller reloaded its stored configuration and runs on "
                             "its stored ones."));
    // A store afterwards leaves nothing to say.
    unstored.Stored();
    EXPECT_EQ(unstored.Mark(kAxisX), QString());
}

TEST(UnstoredTuningTest, TheQuestionOffersStoringOnlyWithAController) {
    struct Case {
        Leaving leaving;
        bool linkUp;
        const char* store;
        const char* discard;
        const char* ending;
    };
    const Case cases[] = {
        {Leaving::Quit, true, "Store in Controller...", "Quit Without Storing",
         "Store them in the controller now?"},
        {Leaving::TuningView, true, "Store in Controller...", "Leave Without Storing",
         "Store them in the controller now?"},
        {Leaving::Quit, false, "", "Quit Without Storing",
         "The controller is not connected: they cannot be stored now."},
    };
    for (const Case& c : cases) {
        UnstoredTuning unstored;
        Apply(unstored, kAxisZ);
        const auto question = unstored.QuestionBefore(c.leaving, c.linkUp);
        ASSERT_TRUE(question) << c.discard;
        EXPECT_TRUE(question->text.startsWith(
            QStringLiteral("The parameters applied to the Z axis are not stored in the "
                           "controller. It runs on them only until it restarts, then on its "
                           "stored ones.")))
            << question->text.toStdString();
        EXPECT_TRUE(question->text.endsWith(QString::fromUtf8(c.ending)))
            << question->text.toStdString();
        EXPECT_EQ(question->storeButton, QString::fromUtf8(c.store));
        EXPECT_EQ(question->discardButton, QString::fromUtf8(c.discard));
        EXPECT_EQ(question->cancelButton, QStringLiteral("Cancel"));
    }
}

// Leaving the view without storing is asked once per Apply; quitting always asks.
TEST(UnstoredTuningTest, LeavingUnstoredIsAskedAgainOnlyAfterTheNextApply) {
    UnstoredTuning unstored;
    Apply(unstored, kAxisX);
    unstored.LeftUnstored();
    EXPECT_FALSE(unstored.QuestionBefore(Leaving::TuningView, true));
    EXPECT_TRUE(unstored.QuestionBefore(Leaving::Quit, true));
    EXPECT_EQ(unstored.Mark(kAxisX), QStringLiteral("Not stored in the controller"));
    Apply(unstored, kAxisY);
    EXPECT_TRUE(unstored.QuestionBefore(Leaving::TuningView, true));
}

} // namespace
} // namespace velmora::machine
