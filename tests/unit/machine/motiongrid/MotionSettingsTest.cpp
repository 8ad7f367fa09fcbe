// The Motion Control Settings dialog's rules: the baseline axis, the swap-direction boxes and
// the modified flag, what opening takes from the parameter store, and the apply sequence with
// its warning, recorded and against the simulated controller.

#include "config/ParameterStore.h"
#include "machine/LinkCommandPort.h"
#include "machine/RecordingCommandPort.h"
#include "machine/motiongrid/MotionSettingsTransfer.h"
#include "unit/machine/triggers/SimController.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

// Follows motion settings from a filled record through MotionSettingsForm to ApplyMotionSettings,
// and checks what the form, the store and the controller hold afterwards. The form tests need no
// store or port; the recorded tests pass one ParameterStore through opening, editing and applying,
// in that order, and the last test does the same over a simulated link. Most records come from
// here: axis n holds base + n, so a baseline built from 10 and current values built from 20 cannot
// be confused, and axis 2 of Numbered(20) is 22.
MotionSettings Numbered(float base) {
    MotionSettings s;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        s.define[axis].uiPWMDutyMax =
            static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(axis);
        s.tuning[axis].fVelKp = base + static_cast<float>(axis);
    }
    // A tenth of the base gives 1.0 for 10 and 2.0 for 20, which a float holds exactly, so the
    // tests can compare with EXPECT_EQ and no tolerance.
    s.accessory.fSnapshotCaptureDelay = base / 10.0F;
    return s;
}

TEST(MotionSettingsForm, ValueColumnsChooseTheBaselineAxis) {
    struct Case {
        std::optional<int> column;
        bool changed;
        int axis;
    };
    const Case cases[] = {
        {std::nullopt, false, 1}, // nothing selected
        {4, false, 1},            // the baseline column itself
        {3, false, 1},
        {8, false, 1},
        {5, true, 0},
        {6, true, 1},
        {7, true, 2},
    };
    for (const Case& c : cases) {
        // A new form for each case starts at axis 1 again, so no choice carries over. Columns 5 to
        // 7 choose axis column - 5. Column 6 returns true although the axis stays 1: the result
        // tells that a value column was hit, not that the axis differs.
        MotionSettingsForm form(1, Numbered(10), Numbered(20), true);
        EXPECT_EQ(form.OnMouseReleased(c.column), c.changed) << c.column.value_or(-1);
        EXPECT_EQ(form.BaselineAxis(), c.axis) << c.column.value_or(-1);
        EXPECT_FALSE(form.Modified()) << "choosing a baseline edits nothing";
    }
}

TEST(MotionSettingsForm, SwapBoxesShowTheFlagsAndMarkOnlyRealChanges) {
    MotionSettings current = Numbered(20);
    current.define[0].bSwapLinearDirection = 1;
    current.define[1].bSwapMotorDirection = 7; // any non-zero value is checked
    MotionSettingsForm form(0, Numbered(10), current, true);
    // The boxes are indexed by axis, then by direction: 0 is linear, 1 rotary and 2 motor. The
    // motor flag set on axis 1 therefore shows up at boxes[1][2].
    SwapBoxes boxes = form.CheckBoxes();
    EXPECT_TRUE(boxes[0][0]);
    EXPECT_FALSE(boxes[0][1]);
    EXPECT_TRUE(boxes[1][2]);
    EXPECT_FALSE(boxes[2][0]);

    // Saved unchanged, the boxes hold 0 or 1: the 7 becomes 1, which is a change of the record.
    form.SaveCheckBoxes(boxes);
    EXPECT_EQ(form.Current().define[1].bSwapMotorDirection, 1);
    EXPECT_TRUE(form.Modified());

    // The counterpart of the 7 above: here each flag is written back as the value it already had,
    // so the record compares equal and saving alone does not count as an edit.
    MotionSettingsForm plain(0, Numbered(10), Numbered(20), true);
    plain.SaveCheckBoxes(plain.CheckBoxes());
    EXPECT_FALSE(plain.Modified());
    boxes = plain.CheckBoxes();
    boxes[2][1] = true;
    plain.SaveCheckBoxes(boxes);
    EXPECT_TRUE(plain.Modified());
    EXPECT_EQ(plain.Current().define[2].bSwapRotaryDirection, 1);
    // Saving the boxes touches the axis definitions only; the tuning must come through as it went
    // in.
    EXPECT_TRUE(plain.Current().tuning == Numbered(20).tuning);
}

TEST(MotionSettingsForm, AnEndedEditTakesTheReadBackValues) {
    MotionSettingsForm form(2, Numbered(10), Numbered(20), false);
    EXPECT_FALSE(form.ControlsEnabled());
    form.OnAccessGranted();
    EXPECT_TRUE(form.ControlsEnabled());
    MotionSettings read = form.Current();
    // Zero replaces the 21 that Numbered(20) gives axis 1. It has to be taken as a value like any
    // other, not as a cell left empty.
    read.tuning[1].fVelKp = 0.0F;
    form.OnCellsRead(read);
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(form.Current().tuning[1].fVelKp, 0.0F);
    // The baseline is a record of its own and keeps 10 + 1 for axis 1; an edit reaches only the
    // current values.
    EXPECT_EQ(form.Baseline().tuning[1].fVelKp, 11.0F);
}

TEST(MotionSettingsForm, ScrollSteps) {
    // Each row is range, line step, page step. The rows fit a twentieth and a tenth of the range,
    // cut to whole numbers and never below 5: 60 gives 3, raised to 5, and 6; 1001 gives 50 and
    // 100.
    const std::array<std::array<int, 3>, 4> cases = {
        {{0, 5, 5}, {60, 5, 6}, {400, 20, 40}, {1001, 50, 100}}};
    for (const auto& [range, line, page] : cases) {
        const ScrollSteps steps = DialogScrollSteps(range);
        EXPECT_EQ(steps.line, line) << range;
        EXPECT_EQ(steps.page, page) << range;
    }
}

// The store keeps three copies of the blocks: working holds the edits, read what the controller is
// known to hold, and defaults the baseline. These tests check which of them each step may change.
class MotionSettingsRecorded : public ::testing::Test {
protected:
    MotionSettingsRecorded() { Reset(); }

    // Starts from an empty store, so a test that loops over cases can call it again and find
    // nothing left of the case before. The working and read copies begin equal.
    void Reset() {
        store_ = {};
        store_.working.define = Numbered(20).define;
        store_.working.tuning = Numbered(20).tuning;
        store_.working.accessory = Numbered(20).accessory;
        store_.read = store_.working;
        // Tuning of 10 against 20 in the working copy shows whether an opening kept the old
        // baseline or took a new one.
        store_.defaults.tuning = Numbered(10).tuning;
    }

    config::ParameterStore store_;
    velmora::test::RecordingCommandPort port_;
};

TEST_F(MotionSettingsRecorded, TheFirstOpeningOfAViewTakesTheBaseline) {
    // False means the view has been opened before: the baseline comes from the default copy (10)
    // and the current values from the working copy (20).
    MotionSettingsOpening kept = OpenMotionSettings(store_, port_, false);
    EXPECT_EQ(port_.calls, std::vector<std::string>{"params"});
    EXPECT_EQ(kept.baseline.tuning[0].fVelKp, 10.0F) << "the default copy of an earlier opening";
    EXPECT_EQ(kept.current.tuning[0].fVelKp, 20.0F);

    // True copies the working blocks into the default copy before the baseline is taken, so axis 2
    // now reads 20 + 2 = 22 instead of 12.
    const MotionSettingsOpening first = OpenMotionSettings(store_, port_, true);
    EXPECT_EQ(first.baseline.tuning[2].fVelKp, 22.0F);
    EXPECT_EQ(first.baseline.accessory.fSnapshotCaptureDelay, 2.0F);
    EXPECT_TRUE(store_.defaults.define == store_.working.define);

    // Later edits of the working copies leave that baseline alone.
    store_.working.tuning[2].fVelKp = 99.0F;
    kept = OpenMotionSettings(store_, port_, false);
    EXPECT_EQ(kept.baseline.tuning[2].fVelKp, 22.0F);
    EXPECT_EQ(kept.current.tuning[2].fVelKp, 99.0F);
}

TEST_F(MotionSettingsRecorded, OkWritesTheThreeBlocksOnlyWhenSomethingChanged) {
    const MotionSettingsOpening opened = OpenMotionSettings(store_, port_, true);
    MotionSettingsForm untouched(0, opened.baseline, opened.current, true);
    untouched.SaveCheckBoxes(untouched.CheckBoxes());
    // Opening has logged its "params" call. Clearing the log here lets the empty list below prove
    // that no write was sent.
    port_.calls.clear();
    // An unmodified form gives an empty result, which differs from a filled one whose flags say
    // that blocks were refused.
    EXPECT_FALSE(ApplyMotionSettings(untouched, store_, port_));
    EXPECT_TRUE(port_.calls.empty());

    // Only a swap box changed: all three blocks go, tuning first.
    MotionSettingsForm swapped(0, opened.baseline, opened.current, true);
    SwapBoxes boxes = swapped.CheckBoxes();
    boxes[1][0] = true;
    swapped.SaveCheckBoxes(boxes);
    const auto applied = ApplyMotionSettings(swapped, store_, port_);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->AllTaken());
    EXPECT_TRUE(ApplyFailureText(*applied).isEmpty());
    // The untouched form added nothing to the log, so it holds just these three writes, in the
    // order they were sent.
    EXPECT_EQ(port_.calls,
              (std::vector<std::string>{"write tuning", "write define", "write accessory"}));
    ASSERT_TRUE(port_.writtenDefine);
    EXPECT_EQ((*port_.writtenDefine)[1].bSwapLinearDirection, 1);
    // A block that was taken is stored in both copies, so read agrees with the controller again.
    EXPECT_EQ(store_.read.define[1].bSwapLinearDirection, 1);
    EXPECT_EQ(store_.working.define[1].bSwapLinearDirection, 1);
}

TEST_F(MotionSettingsRecorded, ABlockTheControllerRefusesKeepsItsReadCopy) {
    struct Case {
        // The names are the ones the port logs for its calls; a listed call is logged as usual but
        // reported as refused.
        std::vector<std::string> refused;
        const char* named;
    };
    const Case cases[] = {
        {{"write tuning"}, "the tuning parameters"},
        {{"write define", "write accessory"}, "the axis definitions, the accessory parameters"},
    };
    for (const Case& c : cases) {
        Reset();
        // A port for each case gives an empty log and its own refusals; the fixture's port_ is not
        // used here.
        velmora::test::RecordingCommandPort port;
        port.refused = c.refused;
        const MotionSettingsOpening opened = OpenMotionSettings(store_, port, true);
        MotionSettingsForm form(0, opened.baseline, opened.current, true);
        // One value changes in each of the three blocks, so the outcome of every block can be seen
        // on its own.
        MotionSettings edited = form.Current();
        edited.tuning[0].fVelKp = 55.0F;
        edited.define[0].uiPWMDutyMax = 77;
        edited.accessory.fSnapshotCaptureDelay = 0.5F;
        form.OnCellsRead(edited);
        const auto applied = ApplyMotionSettings(form, store_, port);
        ASSERT_TRUE(applied);
        // Four calls are the "params" of the opening and the three writes. A refused tuning block,
        // which goes first, must not keep the other two from being sent.
        EXPECT_EQ(port.calls.size(), 4U) << "every block is tried";
        const QString text = ApplyFailureText(*applied);
        EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
        // The working copies keep the edits; each read copy says what the controller holds.
        EXPECT_EQ(store_.working.tuning[0].fVelKp, 55.0F);
        EXPECT_EQ(store_.working.define[0].uiPWMDutyMax, 77U);
        // In the first case tuning is refused, so its read copy stays 20 while the other two
        // become 77 and 0.5. In the second case tuning becomes 55 and the others stay 20 and 2.0.
        EXPECT_EQ(store_.read.tuning[0].fVelKp, applied->tuning ? 55.0F : 20.0F);
        EXPECT_EQ(store_.read.define[0].uiPWMDutyMax, applied->define ? 77U : 20U);
        EXPECT_EQ(store_.read.accessory.fSnapshotCaptureDelay, applied->accessory ? 0.5F : 2.0F);
    }
}

TEST(MotionSettingsSim, AppliedSettingsAreWhatTheControllerHoldsAfterwards) {
    auto clock = std::make_shared<sim::SteppedClock>();
    test::SimController controller(std::make_shared<sim::SimulatedMachine>(clock));
    ASSERT_TRUE(controller.Connect());
    // The stepped clock moves only when told to, so the test has to carry the controller past its
    // initialization time before it asks for parameters.
    clock->Advance(sim::Controller::kInitializationTime + 10ms);
    config::ParameterStore store;
    LinkCommandPort port(controller.Link(), store);

    const MotionSettingsOpening opened = OpenMotionSettings(store, port, true);
    ASSERT_NE(opened.current.define[1].uiLinearResolution, 0U) << "the controller's blocks";
    MotionSettingsForm form(1, opened.baseline, opened.current, true);
    MotionSettings edited = form.Current();
    edited.tuning[1].fVelKp *= 1.5F;
    edited.accessory.fJoystickTopSpeedRapid[2] = 42.0F;
    // The edited record was copied before the boxes changed, so it goes in first. Handed over
    // after SaveCheckBoxes, it could put the old swap flag back.
    form.OnCellsRead(edited);
    SwapBoxes boxes = form.CheckBoxes();
    boxes[2][2] = !boxes[2][2];
    form.SaveCheckBoxes(boxes);
    const auto applied = ApplyMotionSettings(form, store, port);
    ASSERT_TRUE(applied && applied->AllTaken());

    // A second store, filled only from the link, shows what the controller itself returns. The
    // first store would prove less, because the apply updates its copies.
    config::ParameterStore fresh;
    ASSERT_TRUE(fresh.ReadAllParameters(controller.Link()));
    EXPECT_TRUE(fresh.read.tuning == form.Current().tuning);
    EXPECT_TRUE(fresh.read.define == form.Current().define);
    EXPECT_TRUE(fresh.read.accessory == form.Current().accessory);

    // A second opening in the same view keeps the first baseline.
    const MotionSettingsOpening again = OpenMotionSettings(store, port, false);
    EXPECT_TRUE(again.baseline.tuning == opened.baseline.tuning);
    EXPECT_TRUE(again.current.tuning == form.Current().tuning);
}

} // namespace
} // namespace velmora::machine
