#pragma once

// The "Synchronization Settings" dialog without its widgets: the signals and their edges, the
// routing of outputs and inputs over the two LB <--> ZB channels, the trigger generator, the
// delays, the rules that enable the controls, and OK, which rebuilds the settings record from
// the form. A widget shows the form, passes each click to the setter of that control and asks
// the form which controls are enabled.

#include "link/records/SyncSettings.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::machine {

// The signals with a check box, in the dialog's order: the nine inputs (input list order), the
// probe, expansion and profile lines, the six encoder indexes, the eight outputs (output list
// order) and ENC0-ENC2.
enum class SyncSignal : std::uint8_t {
    Cam1In1,
    Cam1In2,
    Cam2In1,
    Cam2In2,
    CoaxIn,
    RingIn,
    ExpInZb,
    SyncInWl,
    SyncInLaser,
    SyncProbe,
    ExpSyncIn,
    ExpSyncOut,
    ProfIn,
    ProfOut,
    XLinEnc,
    YLinEnc,
    ZLinEnc,
    XRotEnc,
    YRotEnc,
    ZRotEnc,
    Cam1Out1,
    Cam1Out2,
    Cam2Out1,
    Cam2Out2,
    CoaxOut,
    RingOut,
    ExpOutZb,
    SyncOutLaser,
    Enc0,
    Enc1,
    Enc2,
};
inline constexpr std::size_t kSyncSignalCount = 31;
inline constexpr std::size_t kSyncInputCount = 9;  // SyncSignal 0-8
inline constexpr std::size_t kSyncOutputCount = 8; // Cam1Out1 to SyncOutLaser
inline constexpr std::size_t kSyncDelayCount = 10; // EXP_SYNC_OUT, PROF_OUT, the eight outputs
inline constexpr std::size_t kSyncChannelCount = 2;

// The check box caption of a signal ("CAM1_IN1 (*)", "SYNC (PROBE)", ...).
QString SyncSignalCaption(SyncSignal signal);
// The signal of input k / output j of the channel lists.
SyncSignal SyncInputSignal(std::size_t k);
SyncSignal SyncOutputSignal(std::size_t j);
// The delay field of a signal (0 EXP_SYNC_OUT, 1 PROF_OUT, 2 + j output j), if it has one.
std::optional<std::size_t> SyncDelayOf(SyncSignal signal);

// The fields that take typed numbers; a refused OK names one.
enum class SyncField : std::uint8_t { Hz, Count, Delay };

struct SyncAcceptance {
    std::optional<records::SyncSettings> settings; // the rebuilt record (action 0)
    SyncField field = SyncField::Hz;               // otherwise: the field to correct,
    std::size_t delay = 0;                         // which delay when it is one,
    QString prompt;                                // and what the user is told
};

class SyncSettingsForm {
public:
    // The dialog's defaults: no signal ("None"), trigger mode "None", 10 Hz, count 1000, every
    // delay 10 µs, nothing routed, every edge rising.
    SyncSettingsForm() = default;
    // The dialog filled from a record: the signals of bits 2-25 of its enable mask with their
    // edges, the channel outputs, trigger mode, frequency, count and delays. The input signals
    // start unchecked and the channel inputs at "None" whatever the record holds. A record
    // without signals opens with "None" checked.
    static SyncSettingsForm FromRecord(const records::SyncSettings& record);

    // "None": checked, every signal is unchecked; unchecked, the trigger mode becomes
    // "Periodic".
    void SetNone(bool checked);
    // A click on a signal's box (ignored while the box is disabled). SYNC_IN (WL), SYNC_IN
    // (LASER) and SYNC_OUT (LASER) exclude each other.
    void SetChecked(SyncSignal signal, bool checked);
    void SetFalling(SyncSignal signal, bool falling);
    void SetHaltFalling(bool falling);
    void SetMode(records::TriggerMode mode);
    // Output j routed on channel (0 or 1), or not.
    void SetOutputRouted(std::size_t channel, std::size_t j, bool routed);
    // The input of channel: input k, or none.
    void SetInput(std::size_t channel, std::optional<std::size_t> k);
    void SetHz(const QString& text) { hz_ = text; }
    void SetCount(const QString& text) { count_ = text; }
    void SetDelay(std::size_t delay, const QString& text) { delays_.at(delay) = text; }
    void SetSaveToFile(bool save) { saveToFile_ = save; }

    bool None() const { return none_; }
    bool Checked(SyncSignal signal) const { return checked_[Index(signal)]; }
    bool Falling(SyncSignal signal) const { return falling_[Index(signal)]; }
    bool HaltFalling() const { return haltFalling_; }
    records::TriggerMode Mode() const { return mode_; }
    std::uint16_t Outputs(std::size_t channel) const { return outputs_.at(channel); }
    std::uint16_t Input(std::size_t channel) const { return inputs_.at(channel); }
    const QString& Hz() const { return hz_; }
    const QString& Count() const { return count_; }
    const QString& Delay(std::size_t delay) const { return delays_.at(delay); }
    bool SaveToFile() const { return saveToFile_; }

    // Which controls are enabled.
    bool SignalEnabled(SyncSignal signal) const;
    // The Rising/Falling pair and the delay field of a signal.
    bool EdgeEnabled(SyncSignal signal) const;
    bool HaltEnabled() const { return Checked(SyncSignal::SyncProbe); }
    bool ModeEnabled() const { return !none_; }
    bool HzEnabled() const;
    bool CountEnabled() const;
    bool OutputEnabled(std::size_t channel, std::size_t j) const;
    bool InputEnabled(std::size_t channel, std::size_t k) const;

    // OK: the record rebuilt from the form, or the first field that does not hold a number in
    // its range with the prompt for it.
    SyncAcceptance Accept() const;

private:
    static std::size_t Index(SyncSignal signal) { return static_cast<std::size_t>(signal); }
    // The first checked of SYNC_IN (WL), SYNC_IN (LASER), SYNC_OUT (LASER) keeps its check.
    void ApplyLaserRule();

    bool none_ = true;
    std::array<bool, kSyncSignalCount> checked_{};
    std::array<bool, kSyncSignalCount> falling_{};
    bool haltFalling_ = false;
    records::TriggerMode mode_ = records::TriggerMode::None;
    std::array<std::uint16_t, kSyncChannelCount> outputs_{};
    std::array<std::uint16_t, kSyncChannelCount> inputs_{};
    QString hz_ = QStringLiteral("10");
    QString count_ = QStringLiteral("1000");
    std::array<QString, kSyncDelayCount> delays_{
        QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10"),
        QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10"),
        QStringLiteral("10"), QStringLiteral("10")};
    bool saveToFile_ = false;
};

} // namespace velmora::machine
