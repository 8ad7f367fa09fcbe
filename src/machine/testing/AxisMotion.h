#pragma once

// The test moves of the axis panels (X-Axis, Y-Axis, Z-Axis, XYZ-Grouped): the buttons'
// handlers and the cycle step the frame runs for every status record. One instance for the
// application: the frame owns it, the Testing view and the Tuning view's move panel use it.

#include "config/AxisDefineParams.h"
#include "link/MachineStatus.h"
#include "link/records/MoveRecord.h"
#include "machine/testing/CycleFiles.h"
#include "machine/testing/MoveSettings.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::machine {

class CommandPort;
class ControllerState;

// How far from its target an axis may come to rest and still count as arrived: well above a
// servo's settling window, well below a move the controller cut short.
inline constexpr double kArrivalToleranceMm = 0.1;

class AxisMotion {
public:
    // Told what became of each handler and of a cycle the step ended: the status bar's last
    // action. failed: the move was not sent or the controller did not take it.
    using Reporter = std::function<void(const QString& text, bool failed)>;

    // Typed Position 1 / Position 2 texts are taken into the targets (in both views). A text
    // that still shows the stored target, rounded as Form() shows it, keeps the stored value.
    static constexpr bool kTakesTypedPositions = true;

    AxisMotion(CommandPort& port, ControllerState& state, CycleFiles& files);

    const MoveSettings& Settings() const { return settings_; }

    void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    // The controls' texts: positions rounded to 4 decimals, the other numbers to 6 significant
    // digits.
    MoveForm Form() const;

    // Reads the controls into the settings (the drop-downs' and check boxes' own handler). A
    // field that is not a number leaves the settings as they were, sets the message
    // "Enter a number." and returns false; the handler that called it then sends nothing.
    bool ReadForm(const MoveForm& form);
    // The message for the user not taken yet (empty when none); taking clears it.
    QString TakeMessage();

    // The handlers; axis is kAxisX..kAxisZ or kGrouped, index kPosition1 or kPosition2. Each
    // reads the form first. Stop stops even when a field is not a number (the message is set
    // all the same): a typing slip never holds back a stop. Go and Cycle send nothing while the
    // last status shows an activated e-stop or an axis in fault; every handler reports what
    // became of it, with the reason when nothing moved. Go and Stop also return whether
    // something was sent and the controller took every command sent.
    // ControlModeChanged returns whether the modes were sent and the controller took them.
    bool ControlModeChanged(const MoveForm& form);
    void SetTarget(int axis, int index, const MoveForm& form);
    bool Go(int axis, int index, const MoveForm& form);
    void Cycle(int axis, const MoveForm& form);
    bool Stop(int axis, const MoveForm& form);
    // Stop All Axes (the window's toolbar, Esc, the Stop of the dialogs that move axes): every
    // cycle ends and every axis is stopped, whatever the fields hold.
    bool StopAllAxes();

    // The cycle step, run by the frame for every status record: takes new defaults from the
    // volume data and the define set, then advances the cycles. shown is the form of the panel
    // on screen, if any; new defaults are weighed against what it shows.
    void CycleStep(const link::MachineStatus& status, const config::AxisDefineSet& defines,
                   const std::optional<MoveForm>& shown = std::nullopt);
    // The link went down: cycling ends without a command.
    void LinkLost();

    // True once after the settings changed in a way the controls must show (Set 1 / Set 2, new
    // defaults); taking clears it.
    bool FormChanged();

    // Reads the counter file (creating it with zeros when it cannot be read), as a Testing view
    // does when it is set up.
    void LoadCounters();
    // The counts as the counter label shows them, "%u, %u, %u"; a grouped cycle's move may
    // change them in any cycle step.
    QString CounterText() const;
    // After the user answered Yes to "Clear alternating motion cycle count?": zero counts are
    // shown and written; false when the file could not be written.
    bool ClearCounters();

private:
    records::MoveRecord MoveRecordFor(std::uint8_t mask, int index) const;
    std::array<std::uint8_t, 3> WireModes() const;
    std::uint8_t EnabledMask() const;
    bool Move(std::uint8_t mask, int index, bool& logEntry);
    // Go's moves; the axes whose move the controller did not take.
    std::uint8_t GoMoves(int axis, int index);
    // Reports why a handler sent nothing: true when the last status blocks every move.
    bool Blocked(const QString& subject, const QString& notDone);
    void Report(const QString& text, bool failed);
    bool ReportStop(const QString& subject, bool taken);
    bool StopAxes(std::uint8_t mask);
    void TakeDefaults(const config::AxisDefineSet& defines, const std::optional<MoveForm>& shown);
    void EndAllCycling(std::uint8_t& dropped, std::uint8_t done);
    // A Go's axis that has moved and reports done again: a place other than its target (the
    // controller limited the move) is reported with where the axis stopped.
    void WatchArrivals(const link::MachineStatus& status);
    void ForgetArrivals(std::uint8_t mask);
    void CyclesChanged();

    CommandPort& port_;
    ControllerState& state_;
    CycleFiles& files_;
    MoveSettings settings_;
    CycleCounters counts_{};
    QString message_;
    Reporter reporter_;
    // The targets of Go moves not arrived yet (bit set in goWatched_), and the axes seen moving
    // since.
    std::array<double, 3> goTargets_{};
    std::uint8_t goWatched_ = 0;
    std::uint8_t goSeenMoving_ = 0;
    bool formChanged_ = false;
};

} // namespace velmora::machine
