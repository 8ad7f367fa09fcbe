// The synchronization settings dialog's rules without its widgets: the defaults, the record OK
// rebuilds from signals, edges, routing, trigger mode and delays, the enabling rules, the
// prompts of fields that do not hold a number in range, and the dialog filled from a record.

#include "machine/triggers/SyncSettingsForm.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using records::TriggerMode;
using S = SyncSignal;

// Presses OK on a form that is expected to be valid. A refusal is recorded as a test failure with
// its prompt, and a default record is returned so that the caller can go on without reading an
// empty optional.
records::SyncSettings Accepted(const SyncSettingsForm& form) {
    const SyncAcceptance a = form.Accept();
    EXPECT_TRUE(a.settings) << a.prompt.toStdString();
    return a.settings.value_or(records::SyncSettings{});
}

// A new form starts in None, where signal boxes take no clicks. Leaving None enables them and also
// moves the mode from None to Periodic.
SyncSettingsForm WithSignals() {
    SyncSettingsForm form;
    form.SetNone(false);
    return form;
}

TEST(SyncSettingsFormTest, TheDefaultsOpenWithNoSignalAndRebuildTheDefaultRecord) {
    const SyncSettingsForm form;
    EXPECT_TRUE(form.None());
    EXPECT_EQ(form.Mode(), TriggerMode::None);
    EXPECT_FALSE(form.ModeEnabled());
    EXPECT_FALSE(form.HzEnabled());
    EXPECT_FALSE(form.CountEnabled());
    for (std::size_t i = 0; i < kSyncSignalCount; ++i) {
        EXPECT_FALSE(form.SignalEnabled(static_cast<S>(i))) << i;
    }
    const records::SyncSettings r = Accepted(form);
    records::SyncSettings expected;
    // Although the frequency and count boxes are disabled, their defaults still reach the record:
    // 10 Hz is 10'000'000 steps of 10 ns. Each delay defaults to 10.
    expected.triggerPeriod = 10'000'000;
    expected.triggerCount = 1000;
    expected.field1A = 300;
    expected.expSyncOutDelay = 10;
    expected.profOutDelay = 10;
    expected.outputDelays.fill(10);
    EXPECT_EQ(r, expected);
}

// One set of clicks and the record fields it must produce. A set edge bit means falling, and the
// two-element arrays hold channel 1 at index 0 and channel 2 at index 1.
struct RebuildCase {
    const char* name;
    std::function<void(SyncSettingsForm&)> fill;
    std::uint32_t enableMask;
    std::uint32_t edgeMask;
    std::array<std::uint16_t, 2> outputs;
    std::uint16_t outputEdgeMask;
    std::array<std::uint16_t, 2> inputs;
};

TEST(SyncSettingsFormTest, OkRebuildsTheRecordFromTheSignals) {
    const RebuildCase cases[] = {
        {"probe sync and halt falling",
         [](SyncSettingsForm& f) {
             // The halt line has no enable bit of its own here: it adds edge bit 3 beside the
             // probe's edge bit 2, while bit 2 alone is enabled.
             f.SetChecked(S::SyncProbe, true);
             f.SetFalling(S::SyncProbe, true);
             f.SetHaltFalling(true);
         },
         1U << 2,
         (1U << 2) | (1U << 3),
         {0, 0},
         0,
         {0, 0}},
        {"halt only goes with probe sync",
         [](SyncSettingsForm& f) {
             // The halt edge is chosen while the probe is checked, and unchecking the probe must
             // then keep edge bit 3 out of the record.
             f.SetChecked(S::SyncProbe, true);
             f.SetHaltFalling(true);
             f.SetChecked(S::SyncProbe, false);
             f.SetChecked(S::ExpSyncIn, true);
         },
         1U << 5,
         0,
         {0, 0},
         0,
         {0, 0}},
        {"an output not routed keeps only its edge",
         [](SyncSettingsForm& f) {
             // A checked output needs a channel before it is enabled. Its falling edge still sets
             // bit 16 of the edge mask, but outputEdgeMask stays 0 without a route.
             f.SetChecked(S::Cam1Out1, true);
             f.SetFalling(S::Cam1Out1, true);
         },
         0,
         1U << 16,
         {0, 0},
         0,
         {0, 0}},
        {"an output routed on channel 1",
         [](SyncSettingsForm& f) {
             // With a route, output 0 appears in four places: enable bit 15, edge bit 16, bit 0 of
             // channel 1's outputs and bit 0 of outputEdgeMask.
             f.SetChecked(S::Cam1Out1, true);
             f.SetFalling(S::Cam1Out1, true);
             f.SetOutputRouted(0, 0, true);
         },
         1U << 15,
         1U << 16,
         {1, 0},
         1,
         {0, 0}},
        {"the laser output routed on channel 2",
         [](SyncSettingsForm& f) {
             // Output 7 follows the same layout: enable bit 15 + 7 = 22, and 1 << 7 = 0x80 in
             // channel 2's outputs. With no falling edge chosen, both edge masks stay 0.
             f.SetChecked(S::SyncOutLaser, true);
             f.SetOutputRouted(1, 7, true);
         },
         1U << 22,
         0,
         {0, 0x80},
         0,
         {0, 0}},
        {"an output box set while the signal is unchecked does nothing",
         [](SyncSettingsForm& f) {
             // The route is clicked before its signal, so it is ignored. Checking the signal
             // afterwards does not bring the click back.
             f.SetOutputRouted(0, 4, true);
             f.SetChecked(S::RingOut, true);
         },
         0,
         0,
         {0, 0},
         0,
         {0, 0}},
        {"inputs on both channels, their edges on bits 0 and 1",
         [](SyncSettingsForm& f) {
             // Enable and edge bits 0 and 1 belong to the channels, not to the inputs. Channel 1
             // takes input 4, which is falling, and channel 2 takes input 5, which is not, so the
             // enable mask is 0x3 and the edge mask 0x1.
             f.SetChecked(S::CoaxIn, true);
             f.SetFalling(S::CoaxIn, true);
             f.SetChecked(S::RingIn, true);
             f.SetInput(0, 4);
             f.SetInput(1, 5);
         },
         0x3,
         0x1,
         {0, 0},
         0,
         {1U << 4, 1U << 5}},
        {"an input back to None",
         [](SyncSettingsForm& f) {
             // Passing nullopt takes the input off the channel. The signal itself stays checked,
             // yet enable bit 1 must go because channel 2 no longer has an input.
             f.SetChecked(S::Cam2In2, true);
             f.SetInput(1, 3);
             f.SetInput(1, std::nullopt);
         },
         0,
         0,
         {0, 0},
         0,
         {0, 0}},
        {"encoders and profile lines",
         [](SyncSettingsForm& f) {
             // The two masks number their bits differently: enable bit 9 is the X linear encoder,
             // while edge bit 9 comes from one of the two falling edges set here, neither of which
             // is that encoder's.
             f.SetChecked(S::XLinEnc, true);
             f.SetChecked(S::ZRotEnc, true);
             f.SetChecked(S::ProfOut, true);
             f.SetFalling(S::ProfOut, true);
             f.SetChecked(S::Enc2, true);
             f.SetFalling(S::Enc2, true);
         },
         (1U << 9) | (1U << 14) | (1U << 8) | (1U << 25),
         (1U << 9) | (1U << 26),
         {0, 0},
         0,
         {0, 0}},
        {"a falling edge chosen while unchecked is not taken",
         [](SyncSettingsForm& f) {
             // The order of the calls is the point: the edge click comes while the signal is
             // unchecked and is lost, so the later check enables bit 6 with a rising edge.
             f.SetFalling(S::ExpSyncOut, true);
             f.SetChecked(S::ExpSyncOut, true);
         },
         1U << 6,
         0,
         {0, 0},
         0,
         {0, 0}},
    };
    for (const RebuildCase& c : cases) {
        // A fresh form for each case keeps earlier clicks from leaking into the next expectation.
        SyncSettingsForm form = WithSignals();
        c.fill(form);
        const records::SyncSettings r = Accepted(form);
        EXPECT_EQ(r.enableMask, c.enableMask) << c.name;
        EXPECT_EQ(r.edgeMask, c.edgeMask) << c.name;
        EXPECT_EQ(r.channel1Outputs, c.outputs[0]) << c.name;
        EXPECT_EQ(r.channel2Outputs, c.outputs[1]) << c.name;
        // The record carries each channel's outputs twice, and both copies have to agree.
        EXPECT_EQ(r.channel1OutputsCopy, c.outputs[0]) << c.name;
        EXPECT_EQ(r.channel2OutputsCopy, c.outputs[1]) << c.name;
        EXPECT_EQ(r.outputEdgeMask, c.outputEdgeMask) << c.name;
        EXPECT_EQ(r.channel1Input, c.inputs[0]) << c.name;
        EXPECT_EQ(r.channel2Input, c.inputs[1]) << c.name;
        // The form leaves the action at 0; the control puts in the real one when a button sends
        // the record.
        EXPECT_EQ(r.action, 0) << c.name;
        EXPECT_EQ(r.field1A, 300U) << c.name;
    }
}

TEST(SyncSettingsFormTest, TriggerModeEnablesFrequencyAndCount) {
    struct Case {
        TriggerMode mode;
        bool hz;
        bool count;
    };
    // Frequency matters to the two periodic modes and the count just to the counted one. The other
    // modes must still be accepted, because the disabled boxes hold valid defaults.
    const Case cases[] = {{TriggerMode::None, false, false},
                          {TriggerMode::OneShot, false, false},
                          {TriggerMode::Periodic, true, false},
                          {TriggerMode::PeriodicCounted, true, true},
                          {TriggerMode::Continuous, false, false}};
    for (const Case& c : cases) {
        SyncSettingsForm form = WithSignals();
        form.SetMode(c.mode);
        EXPECT_EQ(form.HzEnabled(), c.hz) << static_cast<int>(c.mode);
        EXPECT_EQ(form.CountEnabled(), c.count) << static_cast<int>(c.mode);
        EXPECT_EQ(Accepted(form).triggerMode, static_cast<std::uint16_t>(c.mode));
    }
}

TEST(SyncSettingsFormTest, PeriodIsTheTruncatedTenNanosecondCountOfTheFrequency) {
    // The period is 100'000'000 divided by the frequency, with the fraction cut off: 7000 Hz gives
    // 14285.71, stored as 14'285. The highest frequency, 100'000'000 Hz, gives the shortest
    // period, 1.
    const std::pair<const char*, std::uint32_t> cases[] = {{"10", 10'000'000},
                                                           {"3", 33'333'333},
                                                           {"1", 100'000'000},
                                                           {"100000000", 1},
                                                           {"7000", 14'285}};
    for (const auto& [hz, period] : cases) {
        SyncSettingsForm form = WithSignals();
        // The counted mode is the one that enables both boxes filled in below.
        form.SetMode(TriggerMode::PeriodicCounted);
        form.SetHz(QString::fromLatin1(hz));
        form.SetCount(QStringLiteral("7"));
        const records::SyncSettings r = Accepted(form);
        EXPECT_EQ(r.triggerPeriod, period) << hz;
        EXPECT_EQ(r.triggerCount, 7U);
    }
}

TEST(SyncSettingsFormTest, DelaysGoToTheirFields) {
    SyncSettingsForm form = WithSignals();
    // Ten different values, 100 to 109, so that a delay landing in the wrong field shows up. Index
    // 0 is ExpSyncOut, 1 is ProfOut, and 2 to 9 are the eight routable outputs.
    for (std::size_t d = 0; d < kSyncDelayCount; ++d) {
        form.SetDelay(d, QString::number(100 + d));
    }
    const records::SyncSettings r = Accepted(form);
    EXPECT_EQ(r.expSyncOutDelay, 100);
    EXPECT_EQ(r.profOutDelay, 101);
    for (std::size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(r.outputDelays[j], 102 + j) << j;
    }
    EXPECT_EQ(SyncDelayOf(S::ExpSyncOut), 0U);
    // An output's delay index is its output number plus two: RingOut is output 5, hence 7, and the
    // laser output 7, hence 9. A signal without a delay gives nullopt.
    EXPECT_EQ(SyncDelayOf(S::RingOut), 7U);
    EXPECT_EQ(SyncDelayOf(S::SyncOutLaser), 9U);
    EXPECT_EQ(SyncDelayOf(S::ExpSyncIn), std::nullopt);
}

TEST(SyncSettingsFormTest, AFieldOutOfRangeStopsTheOkWithItsPrompt) {
    struct Case {
        std::function<void(SyncSettingsForm&)> fill;
        SyncField field;
        std::size_t delay;
        const char* prompt;
    };
    // The prompt depends on how the text fails: no number at all, a negative frequency, or a value
    // outside the range. 4294967296 and 65536 are each one past their field's 32-bit and 16-bit
    // limit. The count is checked even though these forms are in Periodic mode, where its box is
    // disabled.
    const Case cases[] = {
        {[](SyncSettingsForm& f) { f.SetHz(QStringLiteral("ten")); }, SyncField::Hz, 0,
         "Enter an integer."},
        {[](SyncSettingsForm& f) { f.SetHz(QStringLiteral("-5")); }, SyncField::Hz, 0,
         "Enter a positive integer."},
        {[](SyncSettingsForm& f) { f.SetHz(QStringLiteral("0")); }, SyncField::Hz, 0,
         "Enter an integer between 1 and 100000000."},
        {[](SyncSettingsForm& f) { f.SetCount(QStringLiteral("4294967296")); }, SyncField::Count, 0,
         "Enter an integer between 0 and 4294967295."},
        {[](SyncSettingsForm& f) { f.SetCount(QString()); }, SyncField::Count, 0,
         "Enter an integer."},
        {[](SyncSettingsForm& f) { f.SetDelay(3, QStringLiteral("65536")); }, SyncField::Delay, 3,
         "Enter an integer between 0 and 65535."},
    };
    for (const Case& c : cases) {
        SyncSettingsForm form = WithSignals();
        c.fill(form);
        const SyncAcceptance a = form.Accept();
        EXPECT_FALSE(a.settings) << c.prompt;
        EXPECT_EQ(a.field, c.field) << c.prompt;
        // The delay index tells which delay box is at fault; for the frequency and count it stays
        // 0.
        EXPECT_EQ(a.delay, c.delay) << c.prompt;
        EXPECT_EQ(a.prompt, QString::fromLatin1(c.prompt));
    }
}

TEST(SyncSettingsFormTest, NoneClearsEverySignalAndLeavingItStartsPeriodic) {
    SyncSettingsForm form = WithSignals();
    EXPECT_EQ(form.Mode(), TriggerMode::Periodic);
    EXPECT_TRUE(form.SignalEnabled(S::ExpSyncIn));
    form.SetChecked(S::ExpSyncIn, true);
    form.SetChecked(S::Cam1Out2, true);
    // Returning to None has to uncheck the signals as well as disable them, or the ones set above
    // would still reach the record.
    form.SetNone(true);
    EXPECT_FALSE(form.Checked(S::ExpSyncIn));
    EXPECT_FALSE(form.Checked(S::Cam1Out2));
    EXPECT_FALSE(form.SignalEnabled(S::ExpSyncIn));
    EXPECT_FALSE(form.ModeEnabled());
    form.SetChecked(S::ExpSyncIn, true); // a disabled box takes no click
    EXPECT_FALSE(form.Checked(S::ExpSyncIn));
}

TEST(SyncSettingsFormTest, TheLaserSignalsExcludeEachOther) {
    // Each of the three takes a turn as the chosen one, so the exclusion is shown to work in every
    // direction.
    for (const S chosen : {S::SyncInWl, S::SyncInLaser, S::SyncOutLaser}) {
        SyncSettingsForm form = WithSignals();
        form.SetChecked(chosen, true);
        for (const S other : {S::SyncInWl, S::SyncInLaser, S::SyncOutLaser}) {
            EXPECT_EQ(form.SignalEnabled(other), other == chosen) << static_cast<int>(other);
            // A click on a disabled box must change nothing, so the two other signals stay
            // unchecked, while the chosen one is simply checked again.
            form.SetChecked(other, true);
            EXPECT_EQ(form.Checked(other), other == chosen) << static_cast<int>(other);
        }
        // Unchecking the chosen signal must free all three, which also shows that the ignored
        // clicks left nothing behind.
        form.SetChecked(chosen, false);
        for (const S other : {S::SyncInWl, S::SyncInLaser, S::SyncOutLaser}) {
            EXPECT_TRUE(form.SignalEnabled(other)) << static_cast<int>(other);
        }
    }
}

TEST(SyncSettingsFormTest, AChannelHoldsAnOutputOrInputTheOtherDoesNot) {
    SyncSettingsForm form = WithSignals();
    form.SetChecked(S::CoaxOut, true);
    // While an output is checked but not yet routed, both channels may take it.
    EXPECT_TRUE(form.OutputEnabled(0, 4));
    EXPECT_TRUE(form.OutputEnabled(1, 4));
    EXPECT_FALSE(form.OutputEnabled(0, 5)) << "RING_OUT is not checked";
    form.SetOutputRouted(0, 4, true);
    EXPECT_FALSE(form.OutputEnabled(1, 4));
    // Channel 1 already holds output 4, so this click is ignored and channel 2's outputs stay 0
    // until channel 1 lets go.
    form.SetOutputRouted(1, 4, true);
    EXPECT_EQ(form.Outputs(1), 0);
    form.SetOutputRouted(0, 4, false);
    EXPECT_TRUE(form.OutputEnabled(1, 4));

    form.SetChecked(S::Cam1In2, true);
    EXPECT_FALSE(form.InputEnabled(0, 0)) << "CAM1_IN1 is not checked";
    // Inputs follow the same rule: once channel 1 takes input 1, channel 2 can neither show it as
    // enabled nor select it.
    form.SetInput(0, 1);
    EXPECT_FALSE(form.InputEnabled(1, 1));
    form.SetInput(1, 1);
    EXPECT_EQ(form.Input(1), 0);
    EXPECT_EQ(form.Input(0), 1U << 1);
}

TEST(SyncSettingsFormTest, TheDialogOpensFromARecordWithoutItsInputs) {
    SyncSettingsForm built = WithSignals();
    built.SetChecked(S::SyncProbe, true);
    // Set after the probe is checked, since the halt edge counts only together with the probe
    // signal.
    built.SetHaltFalling(true);
    built.SetChecked(S::ExpSyncOut, true);
    built.SetFalling(S::ExpSyncOut, true);
    built.SetDelay(0, QStringLiteral("44"));
    built.SetChecked(S::Cam2Out1, true);
    built.SetOutputRouted(1, 2, true);
    // The one choice in this form that is not expected to come back; the rest must survive the
    // trip through the record.
    built.SetChecked(S::RingIn, true);
    built.SetInput(0, 5);
    built.SetMode(TriggerMode::PeriodicCounted);
    built.SetHz(QStringLiteral("3"));
    built.SetCount(QStringLiteral("12"));
    const records::SyncSettings record = Accepted(built);

    const SyncSettingsForm opened = SyncSettingsForm::FromRecord(record);
    EXPECT_FALSE(opened.None());
    EXPECT_TRUE(opened.Checked(S::SyncProbe));
    EXPECT_TRUE(opened.HaltFalling());
    EXPECT_TRUE(opened.Checked(S::ExpSyncOut));
    EXPECT_TRUE(opened.Falling(S::ExpSyncOut));
    EXPECT_EQ(opened.Delay(0), "44");
    EXPECT_TRUE(opened.Checked(S::Cam2Out1));
    EXPECT_EQ(opened.Outputs(1), 1U << 2);
    EXPECT_FALSE(opened.Checked(S::RingIn)) << "inputs always start unchecked";
    EXPECT_EQ(opened.Input(0), 0);
    EXPECT_EQ(opened.Mode(), TriggerMode::PeriodicCounted);
    // 100'000'000 / 33'333'333 is slightly above 3, so the cut-off period still gives back the
    // frequency that was typed.
    EXPECT_EQ(opened.Hz(), "3") << "33333333 x 10 ns reads back as 3 Hz";
    EXPECT_EQ(opened.Count(), "12");

    // Accepting the reopened form yields a record without the input. Putting back channel 1's
    // enable bit 0 and its selection of input 5 must make it equal to the first one, which proves
    // that nothing else was lost. No edge needs restoring, because RingIn was not falling.
    records::SyncSettings again = Accepted(opened);
    again.enableMask |= 1U; // the input that did not come back
    again.channel1Input = 1U << 5;
    EXPECT_EQ(again, record);

    // A record that enables no signal opens as None.
    EXPECT_TRUE(SyncSettingsForm::FromRecord(records::SyncSettings{}).None());
}

} // namespace
} // namespace velmora::machine
