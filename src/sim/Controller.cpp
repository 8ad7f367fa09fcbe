/*
 * Simulates the machine's controller: it steps the axes and other devices through time, keeps the
 * machine state and answers command packets. AdvanceTo turns elapsed time into fixed ticks; each
 * tick moves the devices first and then lets UpdateMachineState react to what happened. Inputs
 * such as e-stops, joystick and probe arrive between ticks and change the same members, which
 * Status gathers into one snapshot. Handle checks a packet in a fixed order and passes it to the
 * handler for its command. Configuration lives in flash blocks, which must be provisioned before
 * Boot reads them.
 */
#include "sim/Controller.h"

#include "config/Record.h"
#include "link/CheckWord.h"
#include "sim/CommandTable.h"
#include "sim/FactoryConfiguration.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora::sim {
namespace {
constexpr std::int64_t kTickNs = 500'000; // 2 kHz servo rate
// Ticks must divide a second exactly: 2000 of 500,000 ns each.
static_assert(kTickNs * 2000 == 1'000'000'000);
// After a long pause the machine catches up at most this much time tick by tick.
constexpr std::int64_t kMaxCatchUpNs = 120'000'000'000;
// On the raw scale this is 0.05 * 512 = 25.6, so 26 counts off centre is the first deflection that
// moves an axis. SetJoystick compares whole counts with 25 and so draws the same line; change both
// together.
constexpr double kJoystickDeadBand = 0.05;
constexpr std::uint16_t kPendantValid = 0x8000;
// The largest distance, in counts, between a recorded index count and the mark's own count.
constexpr int kIndexJitter = 3;

// The result has 16 bits, so the bit number must be 15 or less.
constexpr std::uint16_t Bit(unsigned bit) {
    return static_cast<std::uint16_t>(1U << bit);
}
constexpr unsigned kMovingBit = 1; // of an axis status word
} // namespace

// The one seed feeds both the index jitter and the thermometers. All four blocks are provisioned
// before Boot, which checks the first for erasure and configures the axes from the next two.
Controller::Controller(std::uint32_t seed)
    : rng_(seed),
      versions_(FactoryVersions()), axes_{ServoAxis(-1.0, 301.0), ServoAxis(-1.0, 201.0),
                                          ServoAxis(-1.0, 151.0)},
      lights_(FactoryLights()), thermometers_(seed) {
    flash_.Provision(BlockKind::SnModel, WrapSnModel(FactorySnModel()));
    flash_.Provision(BlockKind::Define, WrapDefineSet(FactoryDefineSet()));
    flash_.Provision(BlockKind::Tuning, WrapTuningSet(FactoryTuningSet()));
    flash_.Provision(BlockKind::Accessory, WrapAccessory(FactoryAccessory()));
    Boot();
}

// Starts the controller from its flash contents. The axes stay disabled until UpdateMachineState
// sees the initialization time run out. The e-stop states are not touched, so a circuit still
// pressed sends a configured machine to sleep at the next update.
void Controller::Boot() {
    // Has to come first, since ApplyConfiguration and the erasure check below read the blocks.
    flash_.Reload();
    // From here on check words are tested against 0, until a new connection sets another value.
    connectionValue_ = 0;
    for (ServoAxis& a : axes_) {
        a.Disable();
    }
    ApplyConfiguration();
    log_.Line("RE2 LB boot: application " + std::to_string(versions_.lbApplication.major) + "." +
              std::to_string(versions_.lbApplication.minor) + "." +
              std::to_string(versions_.lbApplication.build));
    log_.Line("ZB link up, DSP and FPGA ready", ControllerLog::Tone::Good);
    if (flash_.IsErased(BlockKind::SnModel)) {
        state_ = link::MachineState::Unconfigured;
        log_.Line("SN/model block erased: machine unconfigured", ControllerLog::Tone::Warning);
    } else {
        state_ = link::MachineState::Initialization;
        stateUntilNs_ = nowNs_ + Ns(kInitializationTime);
    }
}

void Controller::Restart() {
    log_.Line("Restarting controller", ControllerLog::Tone::Warning);
    // Clearing the time makes RestartRequested false again; otherwise the restart would be asked
    // for over and over.
    restartAt_.reset();
    installer_ = FirmwareInstaller();
    upgradeState_ = 0;
    Boot();
}

// Only reports that the time has come. The caller has to carry out the restart.
bool Controller::RestartRequested() const {
    return restartAt_.has_value() && nowNs_ >= *restartAt_;
}

void Controller::ApplyConfiguration() {
    // Both blocks are needed to configure an axis, so if either is erased every axis is disabled
    // and nothing is decoded.
    if (flash_.IsErased(BlockKind::Define) || flash_.IsErased(BlockKind::Tuning)) {
        for (ServoAxis& a : axes_) {
            a.Disable();
        }
        return;
    }
    // The stored block begins with an envelope; the axis records are the 384 bytes after it.
    const auto define = config::DecodeAxisSet<config::AxisDefineParams>(
        flash_.Live(BlockKind::Define).subspan(config::kEnvelopeSize).first<384>());
    const auto tuning = config::DecodeAxisSet<config::AxisTuningParams>(
        flash_.Live(BlockKind::Tuning).subspan(config::kEnvelopeSize).first<384>());
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        axes_[i].Configure(define[i], tuning[i]);
    }
}

// Runs as many whole ticks as fit before the target and leaves the rest owed. Starting at 0 with a
// target of 1.2 ms, two ticks bring tickedNs_ to 1.0 ms and nowNs_ ends at 1.2 ms; the next tick
// falls due at 1.5 ms.
void Controller::AdvanceTo(std::chrono::nanoseconds now) {
    const std::int64_t target = Ns(now);
    if (target - tickedNs_ > kMaxCatchUpNs) {
        // Time beyond the limit is skipped, not simulated: after a gap of 200 s the first 80 s are
        // dropped and 240,000 ticks cover the remaining 120 s.
        tickedNs_ = target - kMaxCatchUpNs;
    }
    while (tickedNs_ + kTickNs <= target) {
        tickedNs_ += kTickNs;
        nowNs_ = tickedNs_;
        Tick();
    }
    // A target earlier than the present time does not turn the clock back.
    nowNs_ = std::max(nowNs_, target);
}

// The order matters: the axes move first, so the thermometers get this tick's currents and the
// triggers its positions, and the machine state is updated last so that it sees faults raised in
// the same tick.
void Controller::Tick() {
    const double dt = static_cast<double>(kTickNs) * 1e-9;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        axes_[i].Tick(nowNs_, [this, i](std::int32_t count) {
            // The index pulse is seen a few counts early or late, mostly within one.
            records::IndexCountRecord& r = indexCounts_[i];
            // Six fair coin flips give 0 to 6 with a mean of 3; less 3 that is -3 to +3 around the
            // true count. 50 of the 64 outcomes, about 78 percent, lie within one count.
            std::binomial_distribution<int> jitter(2 * kIndexJitter, 0.5);
            r.ring[r.next] = count + jitter(rng_) - kIndexJitter;
            // The write position wraps round, so a full ring loses its oldest entry, while the
            // count stops rising at the ring size.
            r.next = (r.next + 1) % records::IndexCountRecord::kRing;
            r.count = std::min<std::uint32_t>(r.count + 1, records::IndexCountRecord::kRing);
            triggers_.IndexPassed(i, nowNs_, Positions(), Encoders());
        });
    }
    thermometers_.Tick(dt, static_cast<double>(nowNs_) * 1e-9,
                       {axes_[0].Current(), axes_[1].Current(), axes_[2].Current()});
    zoom_.Tick(dt);
    platen_.Tick(dt);
    triggers_.Advance(nowNs_, Positions(), Encoders());

    // The pendant joystick jogs the axes while the machine is idle.
    if (state_ == link::MachineState::Idle && pendantConnected_ &&
        joystickMode_ != link::JoystickMode::NotConnected) {
        const auto accessory = config::DecodeRecord<config::AccessoryParams>(
            flash_.Live(BlockKind::Accessory).subspan(config::kEnvelopeSize).first<252>());
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            // Raw 0 gives -1, 512 gives 0 and 1023 gives just under +1. The sign sets the
            // direction and the size scales the top speed.
            const double deflection = (static_cast<double>(joystick_[i]) - 512.0) / 512.0;
            // Inside the dead band no jog is issued, and none is stopped either: SetJoystick does
            // that when the stick returns to centre.
            if (std::abs(deflection) > kJoystickDeadBand) {
                const float top = joystickMode_ == link::JoystickMode::Rapid
                                      ? accessory.fJoystickTopSpeedRapid[i]
                                      : accessory.fJoystickTopSpeedNormal[i];
                axes_[i].Jog(deflection * double{top}, {double{top}, 500.0, INFINITY});
            }
        }
    }
    // State 1 means an install is running; it ends as 0 when installed or 2 when failed. The
    // request to fail is used up here, so it affects a single install.
    if (upgradeState_ == 1 && nowNs_ >= upgradeUntilNs_) {
        upgradeState_ = failNextUpgrade_ ? 2 : 0;
        failNextUpgrade_ = false;
        log_.Line(upgradeState_ == 0 ? "Component installed" : "Component install FAILED",
                  upgradeState_ == 0 ? ControllerLog::Tone::Good : ControllerLog::Tone::Error);
    }
    UpdateMachineState();
}

// Only 1 counts as activated. A released circuit waiting for confirmation holds 2 and no longer
// trips the machine.
bool Controller::AnyEStopActivated() const {
    return std::ranges::any_of(estops_, [](std::uint8_t s) { return s == 1; });
}

// Called on every tick and straight after an e-stop press or an injected axis fault, so it must be
// harmless to repeat. The checks run by priority: an unconfigured machine ignores everything
// below, and an active e-stop returns before any other transition.
void Controller::UpdateMachineState() {
    using link::MachineState;
    if (state_ == MachineState::Unconfigured) {
        return;
    }
    if (AnyEStopActivated()) {
        // Drives are faulted and the log line written only on the way into sleep. Nothing in this
        // method leads out of Asleep, so releasing the e-stop is not enough to wake the machine.
        if (state_ != MachineState::Asleep) {
            for (ServoAxis& a : axes_) {
                if (a.DriveOn()) {
                    a.Fault(AxisFault::PwmDisable);
                }
            }
            state_ = MachineState::Asleep;
            // A volume search that is cut short starts again from its first move.
            volumePhase_ = 0;
            log_.Line("E-stop activated: drives disabled", ControllerLog::Tone::Error);
        }
        return;
    }
    if (state_ == MachineState::Initialization && nowNs_ >= stateUntilNs_) {
        for (ServoAxis& a : axes_) {
            a.Enable();
        }
        state_ = MachineState::Idle;
        log_.Line("Initialization complete, machine idle", ControllerLog::Tone::Good);
    }
    const bool faulted =
        std::ranges::any_of(axes_, [](const ServoAxis& a) { return a.Faults() != 0; });
    // Only an idle machine or one finding its volume goes into fault from here, which also keeps
    // the log line from repeating on each tick.
    if (faulted && (state_ == MachineState::Idle || state_ == MachineState::FindingVolume)) {
        state_ = MachineState::InFault;
        volumePhase_ = 0;
        log_.Line("Axis fault: machine in fault", ControllerLog::Tone::Error);
    }
    // Waits until every axis has finished, so each call of FindVolume starts the next phase with
    // the machine at rest.
    if (state_ == MachineState::FindingVolume &&
        std::ranges::all_of(axes_, [](const ServoAxis& a) { return a.MotionDone(); })) {
        FindVolume();
    }
}

// Finding the volume drives every axis to its negative end, then its positive end, then back
// to the middle; the limits seen become the volume data.
void Controller::FindVolume() {
    // One call per phase: calls 1 to 3 start the three moves and call 4 records the result. With a
    // travel of -1 to 301 the targets are -0.5, 300.5 and 150.
    ++volumePhase_;
    const auto define = config::DecodeAxisSet<config::AxisDefineParams>(
        flash_.Live(BlockKind::Define).subspan(config::kEnvelopeSize).first<384>());
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        ServoAxis& a = axes_[i];
        // A configured velocity of zero or less falls back to 10, so the move still gets a usable
        // speed.
        const double v =
            define[i].fVolumeFindVelocity > 0.0F ? define[i].fVolumeFindVelocity : 10.0;
        const double margin = 0.5;
        const double target = volumePhase_ == 1   ? a.TravelMin() + margin
                              : volumePhase_ == 2 ? a.TravelMax() - margin
                                                  : (a.TravelMin() + a.TravelMax()) / 2.0;
        if (volumePhase_ <= 3) {
            a.MoveTo(target, {v, 200.0, INFINITY});
        }
    }
    if (volumePhase_ > 3) {
        records::VolumeData v;
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            const double res = define[i].uiLinearResolution;
            const double lo = axes_[i].TravelMin() + 0.5;
            const double hi = axes_[i].TravelMax() - 0.5;
            // The limits are worked out from the travel range with the same 0.5 margin as the
            // moves. They are stored as low end, high end, then both ends drawn inwards by the
            // configured margins, each multiplied by the resolution and rounded to whole counts.
            v.counts[i] = {
                static_cast<std::int32_t>(std::lround(lo * res)),
                static_cast<std::int32_t>(std::lround(hi * res)),
                static_cast<std::int32_t>(std::lround((lo + define[i].fLinNegMargin) * res)),
                static_cast<std::int32_t>(std::lround((hi - define[i].fLinPosMargin) * res))};
        }
        volume_ = v;
        volumePhase_ = 0;
        state_ = link::MachineState::Idle;
        log_.Line("Volume found", ControllerLog::Tone::Good);
    }
}

bool Controller::CanMove() const {
    return state_ == link::MachineState::Idle;
}

std::array<std::int32_t, 3> Controller::Positions() const {
    return {axes_[0].PositionCounts(), axes_[1].PositionCounts(), axes_[2].PositionCounts()};
}

std::array<std::int32_t, 3> Controller::Encoders() const {
    return {axes_[0].Sample().velPosSrc, axes_[1].Sample().velPosSrc, axes_[2].Sample().velPosSrc};
}

// Updates the state at once, so the drives are off before the next tick. The circuit's value is
// the array index, and Status reads 0, 1 and 2 as pendant, chassis and software.
void Controller::PressEStop(EStopCircuit circuit) {
    estops_[static_cast<std::size_t>(circuit)] = 1;
    UpdateMachineState();
}

void Controller::ReleaseEStop(EStopCircuit circuit) {
    std::uint8_t& s = estops_[static_cast<std::size_t>(circuit)];
    // A circuit that was never pressed, or is already released, keeps its state.
    if (s == 1) {
        s = 2; // released; a fault clear confirms it
        log_.Line("E-stop released: confirm safe condition", ControllerLog::Tone::Warning);
    }
}

void Controller::SetPendantButton(int button, bool pressed) {
    if (button < 1 || button > 8) {
        return;
    }
    // The buttons are active low: a press clears the bit and a release sets it. Button 3 uses mask
    // 0x0004.
    const auto bit = static_cast<std::uint16_t>(1U << (button - 1));
    pendantButtons_ = pressed ? static_cast<std::uint16_t>(pendantButtons_ & ~bit)
                              : static_cast<std::uint16_t>(pendantButtons_ | bit);
}

void Controller::SetPendantConnected(bool connected) {
    pendantConnected_ = connected;
}

void Controller::SetJoystick(const std::array<std::uint16_t, 3>& raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The old deflection has to be taken before the new value is stored. Raw values 487 to 537
        // count as centred.
        const bool wasDeflected = std::abs(static_cast<int>(joystick_[i]) - 512) > 25;
        joystick_[i] = std::min<std::uint16_t>(raw[i], 1023);
        const bool deflected = std::abs(static_cast<int>(joystick_[i]) - 512) > 25;
        // Tick sends no jog for a centred stick, so the axis is stopped here. This happens only
        // while idle, so centring the stick does not end moves made in other states.
        if (wasDeflected && !deflected && state_ == link::MachineState::Idle) {
            axes_[i].Stop();
        }
    }
}

void Controller::SetJoystickMode(link::JoystickMode mode) {
    joystickMode_ = mode;
}

void Controller::SetProbeSignal(unsigned bit, bool on) {
    if (bit < 6) {
        probeBits_ = on ? static_cast<std::uint16_t>(probeBits_ | (1U << bit))
                        : static_cast<std::uint16_t>(probeBits_ & ~(1U << bit));
    }
}

// Sync follows the stylus only while the probe is connected and powered. A repeated touch without
// a release between keeps the bit set but triggers nothing more.
void Controller::SetProbeTouched(bool touched) {
    const bool wasTouched = probeTouched_;
    probeTouched_ = touched;
    const bool live =
        (probeBits_ & (Bit(probe_bits::kDisconnected) | Bit(probe_bits::kPowerOff))) == 0;
    if (!touched || !live) {
        probeBits_ = static_cast<std::uint16_t>(probeBits_ & ~Bit(probe_bits::kSync));
        return;
    }
    probeBits_ = static_cast<std::uint16_t>(probeBits_ | Bit(probe_bits::kSync));
    if (!wasTouched) {
        ProbeTouched();
    }
}

// A touch latches a probe trigger; during motion an expected touch ends the moves under way
// and an unexpected one halts every axis and holds HALT until the faults are cleared.
void Controller::ProbeTouched() {
    // The trigger is latched before any axis is stopped, so it holds the positions at the touch.
    // It is latched even when the axes stand still or touches are ignored.
    triggers_.ProbeTouched(nowNs_, Positions(), Encoders());
    const bool moving = std::ranges::any_of(
        axes_, [](const ServoAxis& a) { return (a.StatusWord() & Bit(kMovingBit)) != 0; });
    if (!moving || motionTrip_ == ProbeTrip::Ignore) {
        return;
    }
    for (ServoAxis& a : axes_) {
        a.Stop();
    }
    if (motionTrip_ == ProbeTrip::Unexpected) {
        probeBits_ = static_cast<std::uint16_t>(probeBits_ | Bit(probe_bits::kHalt));
        log_.Line("Unexpected probe touch: motion halted", ControllerLog::Tone::Error);
    } else {
        log_.Line("Probe touch: move ended");
    }
}

// The two mode bytes of the probe trip block (or of a move record): 0,0 Ignore; 2,2 Expected;
// 0,2 Unexpected.
ProbeTrip Controller::TripOf(std::uint8_t armed, std::uint8_t mode) {
    // The mode byte decides first: with 0 there, the touch is ignored whatever the other byte
    // holds.
    if (mode == 0) {
        return ProbeTrip::Ignore;
    }
    return armed != 0 ? ProbeTrip::Expected : ProbeTrip::Unexpected;
}

void Controller::FaultAxis(std::size_t axis, AxisFault fault) {
    if (axis < axes_.size()) {
        axes_[axis].Fault(fault);
        // Applies the consequences at once instead of at the next tick.
        UpdateMachineState();
    }
}

void Controller::SetPlant(std::size_t axis, const PlantFactors& factors) {
    if (axis < axes_.size()) {
        axes_[axis].SetPlant(factors);
    }
}

PlantFactors Controller::Plant(std::size_t axis) const {
    return axis < axes_.size() ? axes_[axis].Plant() : PlantFactors{};
}

// Used both to fit and to remove a module. The channel values are zeroed either way, so a new
// module does not start with the brightness of the last one.
void Controller::SetLight(std::size_t spiChannel, std::optional<records::LightModuleReply> module) {
    if (spiChannel < lights_.size()) {
        lights_[spiChannel] = std::move(module);
        lightValues_[spiChannel].fill(0);
    }
}

void Controller::UnplugLight(std::size_t spiChannel) {
    if (spiChannel < lights_.size() && lights_[spiChannel]) {
        // Kept before the slot is emptied, so that PlugInLight can bring the same module back. An
        // empty slot is left alone and does not overwrite the one kept.
        unpluggedLights_[spiChannel] = lights_[spiChannel];
        SetLight(spiChannel, std::nullopt);
    }
}

void Controller::PlugInLight(std::size_t spiChannel, const records::LightModuleReply& otherwise) {
    if (spiChannel < lights_.size() && !lights_[spiChannel]) {
        // The fallback is used when nothing has been unplugged from this slot. A module that comes
        // back starts with all values at zero.
        SetLight(spiChannel, unpluggedLights_[spiChannel].value_or(otherwise));
    }
}

std::array<std::uint32_t, 40> Controller::LightValues(std::size_t spiChannel) const {
    return spiChannel < lightValues_.size() ? lightValues_[spiChannel]
                                            : std::array<std::uint32_t, 40>{};
}

link::MachineStatus Controller::Status() const {
    link::MachineStatus s;
    s.pendantEStop = estops_[0];
    s.chassisEStop = estops_[1];
    s.softwareEStop = estops_[2];
    // Bit 0 is the calibration, bit 1 the volume, and the joystick mode starts at bit 2: a known
    // volume with mode value 1 gives 0x02 + 0x04 = 0x06.
    s.machineFlags =
        static_cast<std::uint8_t>((calibrationPresent_ ? 0x01U : 0U) | (volume_ ? 0x02U : 0U) |
                                  (static_cast<unsigned>(joystickMode_) << 2));
    s.machineState = static_cast<std::uint8_t>(state_);
    s.configBusy = nowNs_ < configBusyUntilNs_ ? 1 : 0;
    s.probeInterfaceBits = probeBits_;
    // Without a pendant the valid bit is clear and all eight button bits are set, which reads as
    // no button pressed.
    s.pendantWord = pendantConnected_ ? static_cast<std::uint16_t>(kPendantValid | pendantButtons_)
                                      : std::uint16_t{0xFF};
    s.joystickRaw = joystick_;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        s.positionCounts[i] = axes_[i].PositionCounts();
        s.velocity[i] = static_cast<float>(axes_[i].VelocityMm());
        s.motorCurrent[i] = static_cast<float>(axes_[i].Current());
        s.axisStatus[i] = axes_[i].StatusWord();
    }
    s.temperature = static_cast<float>(thermometers_.Celsius()[0]);
    s.zoomFeedback = {zoom_.Position(), zoom_.Velocity(), zoom_.Current()};
    s.zoomState = static_cast<std::uint8_t>(zoom_.CurrentState());
    s.platenStatus = platen_.Status();
    s.platenFaults = platen_.Faults();
    records::EncodeTriggerRecord(triggers_.Last(), s.lastTrigger);
    s.triggerCount = triggers_.Count();
    s.upgradeState = upgradeState_;
    return s;
}

// Runs the checks from the outside in: known command, right pipe pair, right size, then check
// word. The first failure sets the status in byte 3 and no handler runs.
std::optional<std::vector<std::uint8_t>> Controller::Handle(std::size_t pair,
                                                            std::span<const std::uint8_t> rq) {
    if (rq.size() < 4) {
        return std::nullopt; // not a packet: nothing to echo
    }
    const std::optional<CommandShape> shape = FindCommand(rq[0], rq[1]);
    // The reply has the command's full size even when a later check fails, so the other side can
    // read the length it expects. Bytes 0 and 1 echo the command.
    Reply reply(shape ? shape->replySize : link::kShortRequestSize, 0);
    reply[0] = rq[0];
    reply[1] = rq[1];
    if (!shape) {
        reply[3] = reply_status::kUnknownCommand;
        return reply;
    }
    if (pair != shape->pair) {
        reply[3] = reply_status::kWrongPair;
        return reply;
    }
    if (rq.size() != shape->requestSize) {
        reply[3] = reply_status::kWrongSize;
        return reply;
    }
    const bool isConnect = rq[0] == 10 && rq[1] == 0;
    // Connect, command 10/0, is checked with 0 because it comes before a connection value has been
    // agreed; every other command uses the current value.
    if (!link::HasValidCheckWord(rq, isConnect ? 0U : connectionValue_)) {
        reply[3] = reply_status::kBadCheckWord;
        ++badCheckWords_;
        return reply;
    }
    // The table has already limited the categories to 10 to 14, so the default case is category
    // 14. Within a category the code picks the handler: 11/31 goes to the parameters, 11/52 to the
    // zoom and 11/38, which lies between those ranges, to motion.
    switch (rq[0]) {
    case 10:
        if (rq[1] >= 91) {
            HandleFirmware(rq, reply);
        } else if (rq[1] == 30 || rq[1] == 31 || rq[1] == 33 || rq[1] == 62) {
            HandleParameters(rq, reply);
        } else {
            HandleSystem(rq, reply);
        }
        break;
    case 11:
        if (rq[1] >= 40) {
            HandleZoom(rq, reply);
        } else if (rq[1] >= 30 && rq[1] <= 35) {
            HandleParameters(rq, reply);
        } else {
            HandleMotion(rq, reply);
        }
        break;
    case 12:
        HandleSensors(rq, reply);
        break;
    case 13:
        HandleBulk(rq, reply);
        break;
    default:
        if (rq[1] >= 30) {
            HandleParameters(rq, reply);
        } else {
            HandlePlaten(rq, reply);
        }
        break;
    }
    return reply;
}

} // namespace velmora::sim
