#pragma once

// The Tuning view's live plot without its widgets: the last 100 samples of the selected axis,
// taken from the 20 ms feedback replies at the update period's cadence, the freeze, the cursor
// readout (and when it shows) and the texts of the feedback fields. Every call tells the chart
// exactly what to do (TuningIntake), so the widget only applies it.

#include "machine/model/ControllerModel.h"
#include "machine/tuningplot/TuningData.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace velmora::machine {

inline constexpr std::size_t kTuningHistorySlots = 100;
inline constexpr int kTuningTickMs = 20;
// The update periods the plot offers, in ms; the first plot uses kTuningDefaultPeriod.
inline constexpr std::array<int, 4> kTuningPeriods = {20, 60, 100, 200};
inline constexpr int kTuningDefaultPeriod = 60;
inline constexpr std::size_t kTuningFeedbackFields = 10;

// What one taken sample does to the chart: drop point 0 of every series first when the history
// was full, then append (row.time, row.values[s]) to series s, and show or hide the cursor line.
struct TuningIntake {
    bool dropOldest = false;
    TuningRow row;
    bool cursorVisible = true;
};

class TuningPlotModel {
public:
    // The selected axis, 0..2 (others are ignored). A change clears the plot and hides the
    // readout.
    void SetAxis(int axis);
    int Axis() const { return axis_; }

    // One of kTuningPeriods (others are ignored). A change clears the plot.
    void SetPeriod(int periodMs);
    int Period() const { return periodMs_; }

    // One 20 ms tick's feedback reply: keeps the selected axis's record as the latest sample
    // and, while not frozen, counts the tick; every (period / 20)-th counted tick takes the
    // latest sample in. A sample whose time stamp equals the current one's is not taken.
    std::optional<TuningIntake> OnFeedback(const AxisFeedback& feedback);

    // Empties the history of the selected axis, ends a freeze and hides the readout (its values
    // were those of points no longer shown).
    void Clear();
    // How often the history was emptied (Clear, another axis or period): whatever follows the
    // taken samples tells by it that the samples it saw are gone.
    unsigned ClearCount() const { return clearCount_; }

    bool Frozen() const { return frozen_; }
    void Freeze() { frozen_ = true; }
    void EndFreeze() { frozen_ = false; }

    // Samples taken since the plot was last cleared, and the stored ones, oldest first.
    int SampleCount() const { return sampleCount_; }
    const std::vector<TuningRow>& Rows() const { return rows_; }

    const records::AxisTuningSample& LatestSample() const { return latest_; }
    const records::AxisTuningSample& CurrentSample() const { return current_; }

    // The pointer at time t (seconds): finds the first stored point not earlier than t, notes
    // it as the cursor's place and gives the annotation's text ("LinPosCmd: 12    ..."), which
    // becomes the readout shown. Nothing, and the place and the readout kept, when every point
    // is earlier.
    std::optional<QString> CursorReadout(double t);
    // The pointer left the plot: the readout and the cursor line hide.
    void PointerLeft() { readout_.clear(); }
    // The readout over the plot; empty while it is hidden.
    const QString& Readout() const { return readout_; }
    // The cursor line shows while there is a readout and its point has not scrolled off the
    // plot's left edge.
    bool CursorShown() const { return !readout_.isEmpty() && CursorVisible(); }

    // The Axis Feedback fields of the current sample, in the order LinPosCmd, LinPosErr,
    // VelLimited, VelErr, PosInteg, VelInteg, Current, LinPosSrc, VelPosSrc, SyncErr; whole
    // numbers as "%d", the others as "%f".
    std::array<QString, kTuningFeedbackFields> FeedbackTexts() const;

    // Save Data's scale lines and the gains its CSV form names, and the file of the stored rows.
    void SetScales(const TuningScales& scales) { scales_ = scales; }
    const TuningScales& Scales() const { return scales_; }
    void SetGains(const LoopGains& gains) { gains_ = gains; }
    TuningFileInfo FileInfo() const { return {scales_, axis_, gains_, periodMs_}; }
    QByteArray DataBytes(TuningDataFormat format) const;
    bool SaveData(const QString& path, TuningDataFormat format, QString* error = nullptr) const;

private:
    TuningIntake Intake();
    bool CursorVisible() const;

    int axis_ = 0;
    int periodMs_ = kTuningDefaultPeriod;
    bool frozen_ = false;
    unsigned long long ticks_ = 0; // counted 20 ms ticks, kept for the whole program
    int sampleCount_ = 0;
    unsigned clearCount_ = 0;
    std::vector<TuningRow> rows_;
    records::AxisTuningSample latest_;
    records::AxisTuningSample current_;
    int cursorPlacementCount_ = 0;
    int cursorSlot_ = 0;
    QString readout_;
    TuningScales scales_;
    LoopGains gains_;
};

} // namespace velmora::machine
