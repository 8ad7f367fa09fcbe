/*
 * Holds the state of a synchronization dialog and translates it to and from the controller's
 * settings record. FromRecord unpacks the masks into per-signal flags through one bit table, the
 * setters change that state only where the enable rules allow it, and Accept parses the typed
 * texts and packs everything back through the same table. Signals, outputs and delays are
 * addressed by position, so the enum order, the table and the index helpers have to change
 * together.
 */
#include "machine/triggers/SyncSettingsForm.h"

#include <algorithm>

namespace velmora::machine {
namespace {

using records::TriggerMode;

// Ties a signal to its bit in the enable mask and its bit in the edge mask. The two differ for
// most signals, so neither can be derived from the other without the table.
struct SignalBits {
    const char* caption;
    int enableBit; // -1: the inputs, enabled through the channels
    int edgeBit;   // -1: the inputs, whose edge goes with the channel that routes them
};

// Indexed by the numeric value of SyncSignal, so the rows must keep the enum's order. Edge bit 3
// belongs to the halt edge and is therefore absent here; bits 0 and 1 of both masks belong to the
// two channels.
constexpr std::array<SignalBits, kSyncSignalCount> kSignals = {{
    {"CAM1_IN1 (*)", -1, -1},
    {"CAM1_IN2 (*)", -1, -1},
    {"CAM2_IN1 (*)", -1, -1},
    {"CAM2_IN2 (*)", -1, -1},
    {"COAX_IN (*)", -1, -1},
    {"RING_IN (*)", -1, -1},
    {"EXP_IN (ZB) (*)", -1, -1},
    {"SYNC_IN (WL) (*)", -1, -1},
    {"SYNC_IN (LASER) (*)", -1, -1},
    {"SYNC (PROBE)", 2, 2},
    {"EXP_SYNC_IN", 5, 6},
    {"EXP_SYNC_OUT", 6, 7},
    {"PROF_IN (LB)", 7, 8},
    {"PROF_OUT (LB)", 8, 9},
    {"XLINENC", 9, 10},
    {"YLINENC", 10, 11},
    {"ZLINENC", 11, 12},
    {"XROTENC", 12, 13},
    {"YROTENC", 13, 14},
    {"ZROTENC", 14, 15},
    {"CAM1_OUT1 (*)", 15, 16},
    {"CAM1_OUT2 (*)", 16, 17},
    {"CAM2_OUT1 (*)", 17, 18},
    {"CAM2_OUT2 (*)", 18, 19},
    {"COAX_OUT (*)", 19, 20},
    {"RING_OUT (*)", 20, 21},
    {"EXP_OUT (ZB) (*)", 21, 22},
    {"SYNC_OUT (LASER) (*)", 22, 23},
    {"ENC0", 23, 24},
    {"ENC1", 24, 25},
    {"ENC2", 25, 26},
}};
constexpr int kHaltEdgeBit = 3;
constexpr std::size_t kFirstOutput = static_cast<std::size_t>(SyncSignal::Cam1Out1);
// The order is also the priority: ApplyLaserRule lets the earliest checked member win.
constexpr std::array<SyncSignal, 3> kLaserGroup = {SyncSignal::SyncInWl, SyncSignal::SyncInLaser,
                                                   SyncSignal::SyncOutLaser};
constexpr std::uint32_t kPeriodUnitsPerSecond = 100'000'000; // 10 ns units
constexpr std::uint32_t kField1A = 300;
// Equal to the units in a second, so the highest accepted frequency still gives a period of 1 and
// never 0.
constexpr std::uint32_t kMaxHz = kPeriodUnitsPerSecond;
constexpr std::uint32_t kMaxCount = 0xFFFFFFFFU;
constexpr std::uint32_t kMaxDelay = 0xFFFFU;

bool InLaserGroup(SyncSignal s) {
    return std::find(kLaserGroup.begin(), kLaserGroup.end(), s) != kLaserGroup.end();
}

std::optional<std::size_t> LowestBit(std::uint16_t word) {
    for (std::size_t k = 0; k < kSyncInputCount; ++k) {
        if ((word & (1U << k)) != 0) {
            return k;
        }
    }
    return std::nullopt;
}

// The value of a typed field, or the prompt that refuses it.
std::optional<std::uint32_t> ParseField(const QString& text, std::uint32_t min, std::uint32_t max,
                                        QString& prompt) {
    bool ok = false;
    // Parsing into a signed 64-bit value lets -1 and 4294967296 reach the checks below with their
    // own prompts instead of wrapping into the 32-bit range. Empty text fails the conversion and
    // gets the first prompt.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        prompt = QStringLiteral("Enter an integer.");
        return std::nullopt;
    }
    if (value < 0) {
        prompt = QStringLiteral("Enter a positive integer.");
        return std::nullopt;
    }
    if (value < min || value > max) {
        prompt = QStringLiteral("Enter an integer between %1 and %2.").arg(min).arg(max);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Maps a delay number to its place in the record, for reading and writing alike. The numbering
// must match SyncDelayOf: 0 and 1 are single fields, and 2 onwards are the outputs.
std::uint16_t& DelayField(records::SyncSettings& s, std::size_t delay) {
    if (delay == 0) {
        return s.expSyncOutDelay;
    }
    if (delay == 1) {
        return s.profOutDelay;
    }
    return s.outputDelays.at(delay - 2);
}

} // namespace

QString SyncSignalCaption(SyncSignal signal) {
    return QString::fromLatin1(kSignals.at(static_cast<std::size_t>(signal)).caption);
}

SyncSignal SyncInputSignal(std::size_t k) {
    return static_cast<SyncSignal>(k);
}

SyncSignal SyncOutputSignal(std::size_t j) {
    return static_cast<SyncSignal>(kFirstOutput + j);
}

std::optional<std::size_t> SyncDelayOf(SyncSignal signal) {
    const auto i = static_cast<std::size_t>(signal);
    if (signal == SyncSignal::ExpSyncOut) {
        return 0;
    }
    if (signal == SyncSignal::ProfOut) {
        return 1;
    }
    // Cam1Out1 (20) gives delay 2 and SyncOutLaser (27) gives delay 9, the last one.
    if (i >= kFirstOutput && i < kFirstOutput + kSyncOutputCount) {
        return 2 + (i - kFirstOutput);
    }
    return std::nullopt;
}

SyncSettingsForm SyncSettingsForm::FromRecord(const records::SyncSettings& r) {
    SyncSettingsForm form;
    bool any = false;
    // Starts after the inputs because their table bits are -1, which must never be used as a shift
    // count.
    for (std::size_t i = kSyncInputCount; i < kSyncSignalCount; ++i) {
        form.checked_[i] = (r.enableMask & (1U << kSignals[i].enableBit)) != 0;
        form.falling_[i] = (r.edgeMask & (1U << kSignals[i].edgeBit)) != 0;
        any = any || form.checked_[i];
    }
    form.haltFalling_ = (r.edgeMask & (1U << kHaltEdgeBit)) != 0;
    // Judged by the table signals alone: a record that enables nothing but channel bits 0 and 1
    // also opens with "None" checked.
    form.none_ = !any;
    form.outputs_ = {r.channel1Outputs, r.channel2Outputs};
    // The range check comes before the cast, so a mode number above Continuous becomes None rather
    // than an enum value without a name.
    form.mode_ = r.triggerMode <= static_cast<std::uint16_t>(TriggerMode::Continuous)
                     ? static_cast<TriggerMode>(r.triggerMode)
                     : TriggerMode::None;
    // A period longer than a second still shows a frequency the OK accepts.
    form.hz_ =
        r.triggerPeriod == 0
            ? QStringLiteral("10")
            : QString::number(std::max<std::uint32_t>(1, kPeriodUnitsPerSecond / r.triggerPeriod));
    form.count_ = QString::number(r.triggerCount);
    // DelayField hands out a writable reference, so reading through it needs a copy of the const
    // record.
    records::SyncSettings copy = r;
    for (std::size_t d = 0; d < kSyncDelayCount; ++d) {
        form.delays_[d] = QString::number(DelayField(copy, d));
    }
    form.ApplyLaserRule();
    return form;
}

void SyncSettingsForm::SetNone(bool checked) {
    none_ = checked;
    if (checked) {
        // Cleared directly, because SetChecked refuses every click once none_ is set.
        checked_.fill(false);
    } else {
        mode_ = TriggerMode::Periodic;
    }
}

void SyncSettingsForm::SetChecked(SyncSignal signal, bool checked) {
    if (!SignalEnabled(signal)) {
        return;
    }
    checked_[Index(signal)] = checked;
    if (InLaserGroup(signal)) {
        ApplyLaserRule();
    }
}

// Walks the group in priority order and unchecks whatever follows the first checked member: with
// SYNC_IN (WL) and SYNC_OUT (LASER) both checked, only SYNC_IN (WL) stays.
void SyncSettingsForm::ApplyLaserRule() {
    bool taken = false;
    for (const SyncSignal s : kLaserGroup) {
        if (taken) {
            checked_[Index(s)] = false;
        }
        taken = taken || checked_[Index(s)];
    }
}

void SyncSettingsForm::SetFalling(SyncSignal signal, bool falling) {
    if (EdgeEnabled(signal)) {
        falling_[Index(signal)] = falling;
    }
}

void SyncSettingsForm::SetHaltFalling(bool falling) {
    if (HaltEnabled()) {
        haltFalling_ = falling;
    }
}

void SyncSettingsForm::SetMode(TriggerMode mode) {
    if (ModeEnabled()) {
        mode_ = mode;
    }
}

void SyncSettingsForm::SetOutputRouted(std::size_t channel, std::size_t j, bool routed) {
    // The same test guards routing and unrouting, so a channel cannot alter an output that the
    // other channel holds.
    if (!OutputEnabled(channel, j)) {
        return;
    }
    const auto bit = static_cast<std::uint16_t>(1U << j);
    outputs_.at(channel) =
        static_cast<std::uint16_t>(routed ? outputs_[channel] | bit : outputs_[channel] & ~bit);
}

void SyncSettingsForm::SetInput(std::size_t channel, std::optional<std::size_t> k) {
    // Choosing no input is accepted at any time; a disabled input leaves the previous choice in
    // place. The word holds at most one bit, so input 4 is stored as 0x0010.
    if (!k) {
        inputs_.at(channel) = 0;
    } else if (InputEnabled(channel, *k)) {
        inputs_.at(channel) = static_cast<std::uint16_t>(1U << *k);
    }
}

bool SyncSettingsForm::SignalEnabled(SyncSignal signal) const {
    if (none_) {
        return false;
    }
    if (!InLaserGroup(signal)) {
        return true;
    }
    // Only the other members count, so the checked one stays enabled and can be unchecked to free
    // the group.
    return std::none_of(kLaserGroup.begin(), kLaserGroup.end(),
                        [&](SyncSignal other) { return other != signal && Checked(other); });
}

bool SyncSettingsForm::EdgeEnabled(SyncSignal signal) const {
    return Checked(signal);
}

bool SyncSettingsForm::HzEnabled() const {
    return !none_ && (mode_ == TriggerMode::Periodic || mode_ == TriggerMode::PeriodicCounted);
}

bool SyncSettingsForm::CountEnabled() const {
    return !none_ && mode_ == TriggerMode::PeriodicCounted;
}

bool SyncSettingsForm::OutputEnabled(std::size_t channel, std::size_t j) const {
    // Channel must be 0 or 1: a larger value wraps around here, and at() then throws when it is
    // reached.
    const std::size_t other = 1 - channel;
    return Checked(SyncOutputSignal(j)) && (outputs_.at(other) & (1U << j)) == 0;
}

bool SyncSettingsForm::InputEnabled(std::size_t channel, std::size_t k) const {
    const std::size_t other = 1 - channel;
    // Comparing the whole word is enough because SetInput stores a single bit. An input taken by
    // one channel is thereby closed to the other.
    return Checked(SyncInputSignal(k)) && inputs_.at(other) != (1U << k);
}

// Checks frequency, count and then delays 0 to 9, stopping at the first bad one; settings stays
// empty in that case, which is how the caller tells a refusal. The texts are checked even while
// their controls are disabled.
SyncAcceptance SyncSettingsForm::Accept() const {
    SyncAcceptance result;
    const auto hz = ParseField(hz_, 1, kMaxHz, result.prompt);
    if (!hz) {
        result.field = SyncField::Hz;
        return result;
    }
    const auto count = ParseField(count_, 0, kMaxCount, result.prompt);
    if (!count) {
        result.field = SyncField::Count;
        return result;
    }
    records::SyncSettings r;
    for (std::size_t d = 0; d < kSyncDelayCount; ++d) {
        const auto delay = ParseField(delays_[d], 0, kMaxDelay, result.prompt);
        if (!delay) {
            result.field = SyncField::Delay;
            result.delay = d;
            return result;
        }
        DelayField(r, d) = static_cast<std::uint16_t>(*delay);
    }
    const std::uint16_t routed = outputs_[0] | outputs_[1];
    for (std::size_t channel = 0; channel < kSyncChannelCount; ++channel) {
        // A channel with an input takes its enable bit from the channel number and its edge from
        // the chosen input. With COAX_IN (4) falling on channel index 1, both masks gain 0x2.
        if (const auto k = LowestBit(inputs_[channel])) {
            r.enableMask |= 1U << channel;
            if (falling_[*k]) {
                r.edgeMask |= 1U << channel;
            }
        }
    }
    for (std::size_t i = kSyncInputCount; i < kSyncSignalCount; ++i) {
        if (!checked_[i]) {
            continue;
        }
        const bool output = i >= kFirstOutput && i < kFirstOutput + kSyncOutputCount;
        // An output needs a route on either channel to be enabled, while other signals need only
        // their check. CAM2_OUT1 (22) is output 2, so it sets enable bit 17 only if routed has
        // 0x4; its falling edge sets edge bit 18 regardless.
        if (!output || (routed & (1U << (i - kFirstOutput))) != 0) {
            r.enableMask |= 1U << kSignals[i].enableBit;
        }
        if (falling_[i]) {
            r.edgeMask |= 1U << kSignals[i].edgeBit;
        }
    }
    if (Checked(SyncSignal::SyncProbe) && haltFalling_) {
        r.edgeMask |= 1U << kHaltEdgeBit;
    }
    // Repeats the falling edges of the routed outputs, numbered by output position instead of
    // table bit: CAM2_OUT1 is bit 2 here.
    for (std::size_t j = 0; j < kSyncOutputCount; ++j) {
        if ((routed & (1U << j)) != 0 && falling_[kFirstOutput + j]) {
            r.outputEdgeMask = static_cast<std::uint16_t>(r.outputEdgeMask | (1U << j));
        }
    }
    r.channel1Outputs = r.channel1OutputsCopy = outputs_[0];
    r.channel2Outputs = r.channel2OutputsCopy = outputs_[1];
    r.channel1Input = inputs_[0];
    r.channel2Input = inputs_[1];
    r.triggerMode = static_cast<std::uint16_t>(mode_);
    // The minimum of 1 Hz keeps this from dividing by zero. 10 Hz gives 10000000; 3 Hz gives
    // 33333333, as the fraction is dropped, so a record's period may change slightly after passing
    // through the form.
    r.triggerPeriod = kPeriodUnitsPerSecond / *hz;
    r.triggerCount = *count;
    r.field1A = kField1A;
    result.settings = r;
    return result;
}

} // namespace velmora::machine
