// The Sensors buttons against a recording command port: the dialog opens from the settings
// reply that answers "Sync Settings...", with the defaults when the controller has no signal;
// Apply sends nothing without signals and otherwise applies and starts a recording when trigger
// data are saved; Disable and the cleared count send the record with their actions.

#include "machine/triggers/SyncSettingsControl.h"

#include "machine/LogFolder.h"
#include "machine/RecordingCommandPort.h"
#include "machine/triggers/TriggerRecorder.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

// Bits 2 and 9 enable the probe and the X linear encoder, and edge bit 2 makes the probe falling.
// The period counts 10 ns steps, so 1'000'000 is 10 ms, which the form shows as 100 Hz. The
// nonzero reserved field reveals any path that rebuilds the record instead of passing it on whole.
records::SyncSettings ProbeAndEncoders() {
    records::SyncSettings s;
    s.enableMask = (1U << 2) | (1U << 9);
    s.edgeMask = 1U << 2;
    s.triggerMode = static_cast<std::uint16_t>(records::TriggerMode::Periodic);
    s.triggerPeriod = 1'000'000;
    s.triggerCount = 50;
    s.field1A = 300;
    s.reserved1E = 0xBEEF;
    return s;
}

class SyncControl : public ::testing::Test {
protected:
    SyncControl() { logs_.SetPath(dir_.File(QStringLiteral("logs"))); }

    velmora::test::TempDir dir_;
    LogFolder logs_;
    test::RecordingCommandPort port_;
    // The recorder's reader reports success with zero records, so a recording can run without any
    // trigger data arriving.
    TriggerRecorder recorder_{[](std::uint32_t& count, TriggerRecorder::RecordBlock&) {
        count = 0;
        return true;
    }};
    // Built from the port, recorder and log folder above, so it has to stay declared after them.
    SyncSettingsControl control_{port_, recorder_, logs_};
    // A fixed time makes two recordings start at the same moment, which is how the replacement
    // test shows that file names differ even then.
    const QDateTime now_{QDate(2026, 1, 2), QTime(3, 4, 5)};
};

TEST_F(SyncControl, TheReplyToSyncSettingsOpensTheDialogOnce) {
    EXPECT_TRUE(control_.RequestDialog());
    EXPECT_EQ(port_.calls, Calls{"sync read"});
    EXPECT_TRUE(control_.DialogWaiting());

    // The second argument is the save choice, which the opened form hands back through SaveToFile.
    const auto form = control_.OnSettingsReply(ProbeAndEncoders(), true);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Checked(SyncSignal::SyncProbe));
    EXPECT_TRUE(form->Falling(SyncSignal::SyncProbe));
    EXPECT_TRUE(form->Checked(SyncSignal::XLinEnc));
    EXPECT_EQ(form->Hz(), "100");
    EXPECT_TRUE(form->SaveToFile());
    EXPECT_EQ(control_.Settings(), ProbeAndEncoders());

    // A later reply (nobody waiting) changes the record but opens nothing.
    records::SyncSettings other = ProbeAndEncoders();
    other.enableMask = 1U << 5;
    // The first reply used up the waiting request, so this one yields no form although its record
    // is taken over.
    EXPECT_FALSE(control_.OnSettingsReply(other, false));
    EXPECT_EQ(control_.Settings(), other);
}

TEST_F(SyncControl, AReplyWithoutSignalsOpensTheDefaultsAndKeepsTheRecord) {
    control_.Accept(ProbeAndEncoders());
    ASSERT_TRUE(control_.RequestDialog());
    // Just the enable mask is cleared. The form must then show the default 10 Hz and not the 100
    // Hz still present in this reply, and the control must keep the record it accepted earlier.
    records::SyncSettings empty = ProbeAndEncoders();
    empty.enableMask = 0;
    const auto form = control_.OnSettingsReply(empty, false);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->None());
    EXPECT_EQ(form->Hz(), "10");
    EXPECT_EQ(control_.Settings(), ProbeAndEncoders());
}

TEST_F(SyncControl, ARequestThatCannotBeSentLeavesNoDialogWaiting) {
    port_.refused = {"sync read"};
    EXPECT_FALSE(control_.RequestDialog());
    // Had the refused request still counted as waiting, this reply would open a dialog.
    EXPECT_FALSE(control_.OnSettingsReply(ProbeAndEncoders(), false));
}

TEST_F(SyncControl, ApplyWithoutSignalsSendsNothing) {
    // Nothing was accepted beforehand, so the control's record enables no signal. The save flag is
    // set on purpose: without a send there must be no recording either.
    const SyncApplyOutcome outcome = control_.Apply(true, now_);
    EXPECT_EQ(outcome.send, SyncSend::Nothing);
    EXPECT_TRUE(port_.calls.empty());
    EXPECT_FALSE(recorder_.Recording());
}

// Each button sends the tool's record whole, only its action changed.
TEST_F(SyncControl, TheButtonsSendTheRecordWithTheirAction) {
    struct Case {
        const char* button;
        std::function<bool(SyncSettingsControl&)> press;
        std::uint16_t action;
    };
    // The expected actions are 1 for apply, 0 for disable and 2 for clear count. Neither apply nor
    // disable asks for saving here, so the recorder has to stay idle throughout.
    const Case cases[] = {
        {"apply",
         [this](SyncSettingsControl& c) { return c.Apply(false, now_).send == SyncSend::Sent; }, 1},
        {"disable", [](SyncSettingsControl& c) { return c.Disable(false); }, 0},
        {"clear count", [](SyncSettingsControl& c) { return c.ClearCount(); }, 2},
    };
    for (const Case& c : cases) {
        // The port gathers calls across cases, so both lists are emptied and the record is
        // accepted afresh before each press.
        port_.calls.clear();
        port_.syncWrites.clear();
        control_.Accept(ProbeAndEncoders());
        EXPECT_TRUE(c.press(control_)) << c.button;
        EXPECT_EQ(port_.calls, Calls{"sync write " + std::to_string(c.action)}) << c.button;
        ASSERT_EQ(port_.syncWrites.size(), 1U) << c.button;
        records::SyncSettings expected = ProbeAndEncoders();
        expected.action = c.action;
        EXPECT_EQ(port_.syncWrites.front(), expected) << c.button;
    }
    EXPECT_FALSE(recorder_.Recording()) << "nothing saves trigger data";
}

TEST_F(SyncControl, ApplyWithSaveStartsARecordingAndDisableEndsIt) {
    control_.Accept(ProbeAndEncoders());
    const SyncApplyOutcome first = control_.Apply(true, now_);
    EXPECT_EQ(first.send, SyncSend::Sent);
    ASSERT_TRUE(first.recordingFile) << first.recordingError.toStdString();
    EXPECT_EQ(QFileInfo(*first.recordingFile).absolutePath(),
              QFileInfo(dir_.File(QStringLiteral("logs"))).absoluteFilePath());
    EXPECT_TRUE(recorder_.Recording());

    // Applying again replaces the recording; a failed send still records.
    port_.refused = {"sync write 1"};
    const SyncApplyOutcome second = control_.Apply(true, now_);
    EXPECT_EQ(second.send, SyncSend::Failed);
    ASSERT_TRUE(second.recordingFile);
    // Both applies pass the same time, so a name made from the time alone would collide with the
    // first file.
    EXPECT_NE(*second.recordingFile, *first.recordingFile);
    EXPECT_TRUE(recorder_.Recording());

    EXPECT_TRUE(control_.Disable(false));
    EXPECT_TRUE(recorder_.Recording()) << "a view that saves nothing leaves the recording";
    EXPECT_TRUE(control_.Disable(true));
    EXPECT_FALSE(recorder_.Recording());
}

TEST_F(SyncControl, ALogFolderThatCannotBeMadeIsReported) {
    // A regular file stands where the log path needs a folder, so "file/logs" cannot be created.
    QFile blocker(dir_.File(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    logs_.SetPath(dir_.File(QStringLiteral("file/logs")));
    control_.Accept(ProbeAndEncoders());
    const SyncApplyOutcome outcome = control_.Apply(true, now_);
    // The settings still reach the controller: a recording that fails to start is reported through
    // its own error text and does not turn the send into a failure.
    EXPECT_EQ(outcome.send, SyncSend::Sent);
    EXPECT_FALSE(outcome.recordingFile);
    EXPECT_FALSE(outcome.recordingError.isEmpty());
    EXPECT_FALSE(recorder_.Recording());
}

} // namespace
} // namespace velmora::machine
