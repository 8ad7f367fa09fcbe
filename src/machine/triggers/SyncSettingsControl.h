#pragma once

// The application-wide synchronization settings and the Sensors buttons that act on them:
// "Sync Settings..." asks the controller for its settings and opens the dialog when they
// arrive, OK keeps the record the dialog rebuilt, "Apply Sync Settings" sends it (and starts a
// trigger recording when the view saves trigger data), "Disable Sync" sends it with the disable
// action (and ends the recording), and a double-click on the trigger count clears the count.
// Runs on the UI thread; the recording runs on its own timer thread.

#include "link/records/SyncSettings.h"
#include "machine/triggers/SyncSettingsForm.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace velmora::machine {

class CommandPort;
class LogFolder;
class TriggerRecorder;

enum class SyncSend : std::uint8_t { Nothing, Sent, Failed };

struct SyncApplyOutcome {
    SyncSend send = SyncSend::Nothing;
    std::optional<QString> recordingFile; // the trigger data file a recording started
    QString recordingError;               // why a recording that should start did not
};

class SyncSettingsControl {
public:
    SyncSettingsControl(CommandPort& port, TriggerRecorder& recorder, const LogFolder& logs)
        : port_(port), recorder_(recorder), logs_(logs) {}

    // The tool's record: zero at start, changed by OK and by a settings reply with signals.
    const records::SyncSettings& Settings() const { return settings_; }
    bool DialogWaiting() const { return dialogWaiting_; }

    // "Sync Settings...": asks for the settings; the reply opens the dialog. False (and no
    // dialog waiting) when the request could not be sent.
    bool RequestDialog();
    // A settings reply (WM_CTRL_SYNC_SETTINGS). One with signals replaces the tool's record.
    // When the dialog waits for it: the form to open, filled from the record or with the
    // defaults when the reply had no signal, showing saveToFile.
    std::optional<SyncSettingsForm> OnSettingsReply(const records::SyncSettings& reply,
                                                    bool saveToFile);
    // OK: the record the form rebuilt becomes the tool's; nothing is sent.
    void Accept(const records::SyncSettings& rebuilt) { settings_ = rebuilt; }

    // "Apply Sync Settings": nothing while the record has no signal; otherwise the record goes
    // with the apply action and, when saveToFile, a recording started at now replaces any
    // running one.
    SyncApplyOutcome Apply(bool saveToFile, const QDateTime& now);
    // "Disable Sync": the record goes with the disable action; when saveToFile, the recording
    // ends.
    bool Disable(bool saveToFile);
    // The confirmed double-click on the trigger count: the record goes with the clear action.
    bool ClearCount();

private:
    bool Send(records::SyncAction action);

    CommandPort& port_;
    TriggerRecorder& recorder_;
    const LogFolder& logs_;
    records::SyncSettings settings_;
    bool dialogWaiting_ = false;
};

// The question asked before the count is cleared.
inline constexpr char kClearTriggerCountQuestion[] = "Clear Trigger Count?";

} // namespace velmora::machine
