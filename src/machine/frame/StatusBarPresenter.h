#pragma once

#include "link/MachineStatus.h"

#include <QString>
#include <functional>
#include <optional>

namespace velmora::machine {

// What the main window's status bar shows, field by field.
struct StatusBarFields {
    QString connection;   // "Connected" or "Not connected"
    QString machineState; // "State: Idle"; "State: unknown" until a status has been read
    QString estops;       // the three e-stops; "unknown" until a status has been read
    bool estopActivated = false;
    QString platen;     // the platen's faults ("Platen fault: Limit"); empty without one
    QString device;     // the device the program was started on
    QString lastAction; // the result of the last action, empty until one ran
    bool lastActionFailed = false;

    bool operator==(const StatusBarFields&) const = default;
};

// Keeps the status bar's fields from the link's state, the status records and the results of
// the window's actions. Until a status has been read (and again after the link is lost) the
// machine state and the e-stops are unknown, never a guess.
class StatusBarPresenter {
public:
    using Listener = std::function<void(const StatusBarFields&)>;
    // What an action ended in, as the status records after it tell: the text replaces the last
    // action's; final ends the watch.
    struct Outcome {
        QString text;
        bool failed = false;
        bool final = true;
    };
    // Hears each status record after the action until it gives a final outcome; nothing while
    // the records do not tell yet.
    using OutcomeWatch = std::function<std::optional<Outcome>(const link::MachineStatus&)>;

    StatusBarPresenter();

    // Called with the fields at once and after every change.
    void SetListener(Listener listener);

    // The device the program was started on, as --device names it.
    void SetDevice(const QString& deviceName);

    void LinkUp();
    void LinkDown();
    void Status(const link::MachineStatus& status);

    // A new action's text replaces the last one and ends its watch; the link going down ends it
    // too (the text stays, the records that would tell are gone).
    void ActionDone(const QString& text, OutcomeWatch watch = {});
    void ActionFailed(const QString& text);

    const StatusBarFields& Fields() const { return fields_; }
    // Whether an action's watch still waits for the records to tell its final outcome.
    bool Watching() const { return static_cast<bool>(watch_); }

private:
    void ForgetMachine();
    void Changed();

    StatusBarFields fields_;
    Listener listener_;
    OutcomeWatch watch_;
};

} // namespace velmora::machine
