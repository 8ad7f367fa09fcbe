/*
 * Keeps one settings record and sends it to the controller with different action codes, while
 * tying the trigger recording to apply and disable. A dialog request only raises a flag; the later
 * reply consumes it and yields the form.
 */
#include "machine/triggers/SyncSettingsControl.h"

#include "machine/CommandPort.h"
#include "machine/LogFolder.h"
#include "machine/triggers/TriggerRecorder.h"

namespace velmora::machine {

bool SyncSettingsControl::RequestDialog() {
    dialogWaiting_ = port_.RequestSyncSettings();
    return dialogWaiting_;
}

std::optional<SyncSettingsForm>
SyncSettingsControl::OnSettingsReply(const records::SyncSettings& reply, bool saveToFile) {
    if (reply.enableMask != 0) {
        settings_ = reply;
    }
    // A reply that no dialog waits for may still have updated the record above, but opens nothing.
    if (!dialogWaiting_) {
        return std::nullopt;
    }
    dialogWaiting_ = false;
    SyncSettingsForm form =
        reply.enableMask != 0 ? SyncSettingsForm::FromRecord(settings_) : SyncSettingsForm();
    form.SetSaveToFile(saveToFile);
    return form;
}

bool SyncSettingsControl::Send(records::SyncAction action) {
    // The action is written into the kept record itself, so it stays there after the send.
    settings_.action = static_cast<std::uint16_t>(action);
    return port_.WriteSyncSettings(settings_);
}

SyncApplyOutcome SyncSettingsControl::Apply(bool saveToFile, const QDateTime& now) {
    SyncApplyOutcome outcome;
    if (settings_.enableMask == 0) {
        return outcome;
    }
    outcome.send = Send(records::SyncAction::Apply) ? SyncSend::Sent : SyncSend::Failed;
    if (saveToFile) {
        // Stopping comes before the folder is prepared, so a folder failure leaves no recording
        // running and its reason in recordingError.
        recorder_.Stop();
        if (const auto folder = logs_.Prepare(outcome.recordingError)) {
            outcome.recordingFile = recorder_.Start(*folder, now, outcome.recordingError);
        }
    }
    return outcome;
}

bool SyncSettingsControl::Disable(bool saveToFile) {
    const bool sent = Send(records::SyncAction::Disable);
    if (saveToFile) {
        recorder_.Stop();
    }
    return sent;
}

bool SyncSettingsControl::ClearCount() {
    return Send(records::SyncAction::ClearCount);
}

} // namespace velmora::machine
