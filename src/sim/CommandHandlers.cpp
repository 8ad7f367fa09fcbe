// The controller's answers, command by command. Request sizes are checked against the command
// table before a handler runs, so every offset read here lies inside the request.
#include "config/Record.h"
#include "link/records/LeadCalibration.h"
#include "link/records/MoveRecord.h"
#include "link/records/SyncSettings.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/ZoomParams.h"
#include "sim/Controller.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace velmora::sim {
namespace {
using Request = std::span<const std::uint8_t>;

// Takes any offset, aligned or not; the light values, for one, start at byte 5 of their request.
std::uint32_t U32(Request rq, std::size_t at) {
    return qFromLittleEndian<quint32>(rq.data() + at);
}

// Reinterprets the four bytes as a float without converting the number: 0x3F800000 reads as 1.0.
float F32(Request rq, std::size_t at) {
    return std::bit_cast<float>(U32(rq, at));
}

// Overwrites four bytes in place and never grows the reply, which must already reach to at + 4.
void PutU32(std::vector<std::uint8_t>& reply, std::size_t at, std::uint32_t value) {
    qToLittleEndian<quint32>(value, reply.data() + at);
}

// A fixed-size window into the reply for the record encoders. It points into the vector's own
// storage, so the reply must hold at + N bytes and must not be resized while the window is in use.
template <std::size_t N>
std::span<std::uint8_t, N> Field(std::vector<std::uint8_t>& reply, std::size_t at) {
    return std::span<std::uint8_t>(reply).subspan(at).template first<N>();
}

template <std::size_t N> std::span<const std::uint8_t, N> Field(Request rq, std::size_t at) {
    return rq.subspan(at).template first<N>();
}

// Byte 3 of a reply carries its status. Nothing else is changed, so data a handler wrote before
// refusing stays in the reply.
void Refuse(std::vector<std::uint8_t>& reply, std::uint8_t status) {
    reply[3] = status;
}

// Lowest byte first, the order in which a little-endian tag lies in memory: 0x44434241 gives
// "ABCD".
std::string TagText(std::uint32_t tag) {
    std::string text;
    for (unsigned i = 0; i < 4; ++i) {
        text.push_back(static_cast<char>((tag >> (8 * i)) & 0xFFU));
    }
    return text;
}
} // namespace

void Controller::HandleSystem(Request rq, Reply& reply) {
    switch (rq[1]) {
    case 0: { // connect: hand out a fresh connection value
        // Both bounds are inclusive, so the value is never 0 and never 0xFFFFFFFF.
        std::uniform_int_distribution<std::uint32_t> value(1, 0xFFFFFFFEU);
        connectionValue_ = value(rng_);
        PutU32(reply, 12, kProtocolLevel);
        PutU32(reply, 16, connectionValue_);
        log_.Line("USB host connected (protocol level 4)");
        return;
    }
    case 1:
        records::EncodeVersionRecord(versions_, Field<records::VersionRecord::kSize>(reply, 0));
        return;
    case 3: {
        // The record is encoded from byte 0 and so runs across the status byte, which is why byte
        // 3 is set to 0 afterwards and not before.
        link::EncodeMachineStatus(Status(), Field<link::kMachineStatusSize>(reply, 0));
        reply[3] = 0;
        return;
    }
    case 10: // clear faults: confirms released e-stops, never while one is activated
        if (AnyEStopActivated()) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        for (std::uint8_t& s : estops_) {
            s = 0;
        }
        for (ServoAxis& a : axes_) {
            a.ClearFaults();
        }
        platen_.ClearFaults();
        SetProbeSignal(probe_bits::kHalt, false);
        // Only a faulted or sleeping machine is enabled and made idle here, after the axis faults
        // are cleared. In other states the faults go but the state stays: an unconfigured machine
        // remains unconfigured, and a machine that is finding its volume carries on.
        if (state_ == link::MachineState::InFault || state_ == link::MachineState::Asleep) {
            for (ServoAxis& a : axes_) {
                a.Enable();
            }
            state_ = link::MachineState::Idle;
        }
        log_.Line("Faults cleared", ControllerLog::Tone::Good);
        return;
    case 11:
        log_.Line("ZB USB reset");
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

void Controller::HandleMotion(Request rq, Reply& reply) {
    switch (rq[1]) {
    case 0: // control modes of X, Y, Z at bytes 4 to 6
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            const std::uint8_t mode = rq[4 + i];
            // Any other mode value leaves that axis as it was and is not refused, so one request
            // can change some axes and skip the rest.
            if (mode == 1 || mode == 2) {
                axes_[i].SetControlMode(static_cast<AxisControlMode>(mode));
            }
        }
        return;
    case 1: {
        const auto block =
            records::DecodeProbeTripBlock(Field<records::ProbeTripBlock::kSize>(rq, 4));
        // The trip setting is kept in a member that moves and jogs share; a later move (3) or jog
        // (4) replaces it with the one in its own request.
        motionTrip_ = TripOf(block.mode[0], block.mode[1]);
        return;
    }
    case 2:
        for (ServoAxis& a : axes_) {
            a.Stop();
        }
        return;
    case 3: {
        if (!CanMove()) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        const auto move = records::DecodeMoveRecord(Field<records::MoveRecord::kSize>(rq, 4));
        // Set before the first axis starts, so no axis moves under the trip setting of an earlier
        // request.
        motionTrip_ = TripOf(move.probeTripArmed, move.probeTripMode);
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            // Bit i selects axis i: mask 5 moves axes 0 and 2 and leaves axis 1 alone.
            if ((move.axisMask & (1U << i)) == 0) {
                continue;
            }
            ServoAxis& a = axes_[i];
            // A target beyond the travel is pulled in, not refused, and ends 1.0 short of the
            // limit: with travel 0 to 300, a target of 305 becomes 299. The clamp needs a travel
            // of at least 2.0, or its bounds would cross.
            const double target =
                std::clamp(move.target[i], a.TravelMin() + 1.0, a.TravelMax() - 1.0);
            if (!a.MoveTo(target, {move.velocity[i], move.acceleration[i], move.jerk[i]})) {
                Refuse(reply, reply_status::kWrongState);
                return;
            }
        }
        log_.Line("Move, axes 0x" + std::to_string(move.axisMask));
        return;
    }
    case 4: {
        // Jog request: the axis mask is at byte 4, the signed velocities of the three axes are at
        // bytes 12, 16 and 20, and the probe trip block is at byte 36.
        const std::uint8_t mask = rq[4];
        const auto block =
            records::DecodeProbeTripBlock(Field<records::ProbeTripBlock::kSize>(rq, 36));
        motionTrip_ = TripOf(block.mode[0], block.mode[1]);
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            if ((mask & (1U << i)) == 0) {
                continue;
            }
            const float v = F32(rq, 12 + 4 * i);
            // Velocity 0 ends a jog and skips the CanMove check, so a jogging axis can be brought
            // to rest even when new motion is not allowed. An axis whose mask bit is clear is not
            // stopped; it keeps its motion.
            if (v == 0.0F) {
                // The first limit is a magnitude, so it stays positive: a velocity of -5 jogs with
                // a limit of 5, and the stop above passes 1.0 rather than 0. The infinite last
                // value leaves that quantity unlimited.
                axes_[i].Jog(0.0, {1.0, 1000.0, INFINITY});
            } else if (!CanMove() || !axes_[i].Jog(v, {std::abs(double{v}), 500.0, INFINITY})) {
                Refuse(reply, reply_status::kWrongState);
                return;
            }
        }
        return;
    }
    case 10: // volume routine: 1 calibrate the leads, 2 find the volume
        if (!CanMove()) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        if (rq[2] == 1) {
            calibrationPresent_ = true;
            log_.Line("Lead calibration done", ControllerLog::Tone::Good);
        } else if (rq[2] == 2) {
            // The state and phase 0 are in place before FindVolume is called, so a second request
            // starts the routine from its beginning and not from a phase left by the last run.
            state_ = link::MachineState::FindingVolume;
            volumePhase_ = 0;
            FindVolume();
            log_.Line("Finding volume");
        } else {
            Refuse(reply, reply_status::kRefused);
        }
        return;
    case 15:
        // The volume is optional: once command 16 has erased it, this read is refused until a
        // volume is set again.
        if (!volume_) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        records::EncodeVolumeData(*volume_, kProtocolLevel,
                                  Field<records::VolumeData::kReplySize>(reply, 0));
        return;
    case 16:
        volume_.reset();
        log_.Line("Volume area erased", ControllerLog::Tone::Warning);
        return;
    case 19:
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            records::EncodeIndexCountRecord(
                indexCounts_[i],
                Field<records::IndexCountRecord::kSize>(reply, records::IndexCountOffset(i)));
        }
        return;
    case 20: {
        if (!calibrationPresent_) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        // The axis parameters follow the envelope in the stored block, so the envelope is skipped
        // before the 384 bytes are decoded.
        const auto define = config::DecodeAxisSet<config::AxisDefineParams>(
            flash_.Live(BlockKind::Define).subspan(config::kEnvelopeSize).first<384>());
        records::LeadCalibration leads;
        for (std::size_t i = 0; i < 3; ++i) {
            leads.nominal[i] = define[i].fMechanicalLead;
            // The simulated calibration makes each lead slightly longer than its nominal value, by
            // 0.04, 0.08 and 0.12 percent. A nominal lead of 10 on every axis gives 10.004, 10.008
            // and 10.012, so the three axes can be told apart.
            leads.calibrated[i] =
                define[i].fMechanicalLead * (1.0F + 0.0004F * static_cast<float>(i + 1));
            leads.inUse[i] = leads.calibrated[i];
        }
        records::EncodeLeadCalibration(leads,
                                       Field<records::LeadCalibration::kReplySize>(reply, 0));
        return;
    }
    case 38:
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            records::EncodeAxisTuningSample(
                axes_[i].Sample(),
                Field<records::AxisTuningSample::kSize>(reply, records::AxisTuningSampleOffset(i)));
        }
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

// Copies the live block, which includes writes that have not been committed yet. The copy does not
// grow the reply, so the reply must have room for the whole wrapped block after byte 4.
void Controller::ReadBlock(BlockKind kind, Reply& reply) {
    // Envelope at 4, payload at 12, exactly as stored (erased blocks read as 0xFF).
    const auto live = flash_.Live(kind);
    std::copy(live.begin(), live.end(), reply.begin() + 4);
}

void Controller::WriteBlock(BlockKind kind, Request rq, Reply& reply) {
    // The length comes from the block's layout and not from the request, so any bytes after the
    // block are ignored.
    const std::size_t size = config::LayoutOf(kind).WrappedSize();
    // A refused block returns before anything is applied: the configuration in use and the machine
    // state stay as they were.
    if (!flash_.Write(kind, rq.subspan(4, size))) {
        Refuse(reply, reply_status::kBadBlock);
        log_.Line("Parameter block refused: bad envelope", ControllerLog::Tone::Error);
        return;
    }
    ApplyConfiguration();
    // An SN/model block is what brings an unconfigured machine into initialization, which is given
    // kInitializationTime from now. Other blocks, or a rewrite on a configured machine, leave the
    // state alone.
    if (kind == BlockKind::SnModel && state_ == link::MachineState::Unconfigured) {
        state_ = link::MachineState::Initialization;
        stateUntilNs_ = nowNs_ + Ns(kInitializationTime);
    }
}

void Controller::HandleParameters(Request rq, Reply& reply) {
    // Group and number are joined into one decimal code, so bytes 10 and 31 give 1031, and one
    // switch can serve several groups.
    const int command = rq[0] * 100 + rq[1];
    switch (command) {
    case 1030:
        ReadBlock(BlockKind::SnModel, reply);
        return;
    case 1031:
        // Byte 2 chooses between erasing and writing: 1 erases, and any other value takes the
        // request as a block to write.
        if (rq[2] == 1) {
            flash_.Erase(BlockKind::SnModel);
            for (ServoAxis& a : axes_) {
                a.Disable();
            }
            state_ = link::MachineState::Unconfigured;
            log_.Line("SN/model block erased", ControllerLog::Tone::Warning);
        } else {
            WriteBlock(BlockKind::SnModel, rq, reply);
        }
        return;
    case 1033:
        flash_.Commit(BlockKind::SnModel);
        log_.Line("SN/model block stored");
        return;
    case 1062:
        log_.Line("User area erased", ControllerLog::Tone::Warning);
        return;
    case 1130:
        ReadBlock(BlockKind::Tuning, reply);
        return;
    case 1131:
        WriteBlock(BlockKind::Tuning, rq, reply);
        return;
    case 1132:
        ReadBlock(BlockKind::Define, reply);
        return;
    case 1133:
        WriteBlock(BlockKind::Define, rq, reply);
        return;
    case 1134:
        // The reload comes first so that the configuration is applied from the reloaded blocks.
        // The controller then counts as busy for 200,000,000 ns, which is 0.2 s.
        flash_.Reload();
        ApplyConfiguration();
        configBusyUntilNs_ = nowNs_ + 200'000'000;
        log_.Line("Configuration reloaded from flash");
        return;
    case 1135:
        // Byte 2 selects the action: 0 commits all four blocks, 2 erases the define set, 3 erases
        // the tuning set. Anything else, 1 included, is refused.
        if (rq[2] == 0) {
            for (const BlockKind k :
                 {BlockKind::SnModel, BlockKind::Define, BlockKind::Tuning, BlockKind::Accessory}) {
                flash_.Commit(k);
            }
            log_.Line("Parameter blocks stored", ControllerLog::Tone::Good);
        } else if (rq[2] == 2 || rq[2] == 3) {
            flash_.Erase(rq[2] == 2 ? BlockKind::Define : BlockKind::Tuning);
            ApplyConfiguration();
            for (ServoAxis& a : axes_) {
                a.Disable();
            }
            // An unconfigured machine must not become merely faulted: clearing faults takes a
            // faulted machine to idle, which would let it run without an SN/model block.
            if (state_ != link::MachineState::Unconfigured) {
                state_ = link::MachineState::InFault;
            }
            log_.Line(rq[2] == 2 ? "Define set erased" : "Tuning set erased",
                      ControllerLog::Tone::Warning);
        } else {
            Refuse(reply, reply_status::kRefused);
        }
        return;
    case 1430:
        ReadBlock(BlockKind::Accessory, reply);
        return;
    case 1431:
        WriteBlock(BlockKind::Accessory, rq, reply);
        return;
    case 1433:
        flash_.Erase(BlockKind::Accessory);
        log_.Line("Accessory block erased", ControllerLog::Tone::Warning);
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

void Controller::HandleZoom(Request rq, Reply& reply) {
    switch (rq[1]) {
    case 40:
        zoom_.Stop();
        return;
    case 41:
        // Moves are refused while the zoom is not ready, but finding the range (42) has no such
        // check and can be asked for in that state.
        if (zoom_.CurrentState() == ZoomMotor::State::NotReady) {
            Refuse(reply, reply_status::kWrongState);
            return;
        }
        zoom_.Move(F32(rq, 4), F32(rq, 8));
        return;
    case 42:
        zoom_.FindRange();
        log_.Line("Zoom: finding range");
        return;
    case 50:
        return; // a range step acknowledges the dialog's progress; the motor keeps its state
    case 51:
        records::EncodeZoomParams(
            zoom_.Params(), Field<records::ZoomParams::kSize>(reply, records::kZoomParamsOffset));
        return;
    case 52:
        // The request carries a full parameter record together with a mask of changed fields; both
        // are handed on, so the motor can tell the edited values from the rest.
        zoom_.WriteParams(U32(rq, records::kZoomChangedMaskOffset),
                          records::DecodeZoomParams(
                              Field<records::ZoomParams::kSize>(rq, records::kZoomParamsOffset)));
        return;
    case 53:
        zoom_.LoadParams();
        return;
    case 54:
        zoom_.SaveParams();
        log_.Line("Zoom parameters saved");
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

void Controller::HandleSensors(Request rq, Reply& reply) {
    switch (rq[1]) {
    case 30:
        records::EncodeSyncSettings(triggers_.Settings(),
                                    Field<records::SyncSettings::kSize>(reply, 4));
        return;
    case 31:
        triggers_.Write(records::DecodeSyncSettings(Field<records::SyncSettings::kSize>(rq, 4)),
                        nowNs_);
        log_.Line("Sync settings written");
        return;
    case 40: { // one probe-interface signal: selector in the high bits, level in the low bits
        const std::uint32_t word = U32(rq, 4);
        const std::uint32_t selector = word & 0xFF00U;
        // The selector must match exactly, and 8 stands for no match. Word 0x1001 sets signal 1
        // and 0x1000 clears it, while 0x1800 has two selector bits and is refused.
        const unsigned bit = selector == 0x800U    ? 0
                             : selector == 0x1000U ? 1
                             : selector == 0x2000U ? 2
                                                   : 8;
        if (bit > 2) {
            Refuse(reply, reply_status::kRefused);
            return;
        }
        SetProbeSignal(bit, (word & 0xFFU) != 0);
        return;
    }
    case 51: {
        const std::uint8_t bank = rq[2];
        // The range is tested before the bank is looked up, and a bank with no module is refused
        // as well.
        if (bank >= lights_.size() || !lights_[bank]) {
            Refuse(reply, reply_status::kRefused);
            return;
        }
        // At most 40 values are read, the last from bytes 161 to 164. A module with fewer channels
        // takes only its own count, and the stored values beyond that stay unchanged.
        const std::size_t n = std::min<std::size_t>(lights_[bank]->channelCount, 40);
        for (std::size_t i = 0; i < n; ++i) {
            lightValues_[bank][i] = U32(rq, 5 + 4 * i);
        }
        return;
    }
    case 53:
    case 54:
        lightCycle_ = rq[1] == 53;
        log_.Line(lightCycle_ ? "Light cycle test on" : "Light cycle test off");
        return;
    case 56: {
        const std::uint8_t channel = rq[2];
        // Unlike a write to the lights, asking about an empty or out-of-range channel is not
        // refused: the reply is then a default-constructed record.
        records::LightModuleReply module;
        if (channel < lights_.size() && lights_[channel]) {
            module = *lights_[channel];
        }
        records::EncodeLightModuleReply(module, Field<records::LightModuleReply::kSize>(reply, 0));
        return;
    }
    case 70:
        records::EncodeTemperatureSensors(thermometers_.Reading(),
                                          Field<records::TemperatureSensors::kReplySize>(reply, 0));
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

void Controller::HandleBulk(Request rq, Reply& reply) {
    if (rq[1] == 10) {
        // The count goes to byte 4 and the records follow from byte 8, 48 bytes apart, so record 2
        // starts at byte 104. With nothing to take, the count is 0 and no record is written.
        const auto taken = triggers_.Take(40);
        PutU32(reply, 4, static_cast<std::uint32_t>(taken.size()));
        for (std::size_t i = 0; i < taken.size(); ++i) {
            records::EncodeTriggerRecord(taken[i],
                                         Field<records::TriggerRecord::kSize>(reply, 8 + 48 * i));
        }
        return;
    }
    // 13/20: up to 255 bytes of log text, NUL-terminated within 256.
    const std::string text = log_.Take(255);
    // No terminator is written here, so the reply has to arrive zero-filled for the text to end in
    // a NUL. Empty text leaves it untouched.
    std::copy(text.begin(), text.end(), reply.begin() + 4);
}

void Controller::HandlePlaten(Request rq, Reply& reply) {
    // Checked ahead of the switch, so without a platen even an unknown command number is answered
    // with the wrong-state status.
    if (!versions_.platenPresent) {
        Refuse(reply, reply_status::kWrongState);
        return;
    }
    switch (rq[1]) {
    case 10:
        if (rq[3] == 0) {
            records::EncodePlatenRecord(platen_.Identity(),
                                        Field<records::PlatenRecord::kSize>(reply, 4));
        } else if (rq[3] == 1) {
            records::EncodePlatenParams(platen_.Tuning(),
                                        Field<records::PlatenParams::kSize>(reply, 4));
        } else {
            Refuse(reply, reply_status::kRefused);
        }
        return;
    case 11:
        // The parameters are decoded and written only when byte 3 is 1; a wrong selector and a
        // rejected record get the same status.
        if (rq[3] != 1 || !platen_.WriteTuning(records::DecodePlatenParams(
                              Field<records::PlatenParams::kSize>(rq, 4)))) {
            Refuse(reply, reply_status::kBadBlock);
        }
        return;
    case 12:
        // The range test has to come before the cast, so that only 0, 1 and 2 become an action.
        if (rq[4] > 2 || !platen_.Act(static_cast<Platen::Action>(rq[4]))) {
            Refuse(reply, reply_status::kRefused);
        }
        return;
    case 13:
        platen_.SetIdentity(
            records::DecodePlatenRecord(Field<records::PlatenRecord::kSize>(rq, 4)));
        log_.Line("Platen identity written");
        return;
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

void Controller::HandleFirmware(Request rq, Reply& reply) {
    switch (rq[1]) {
    case 91:
        // The installer's result is itself the reply status, with 0 for success, so these three
        // commands do not use Refuse.
        reply[3] = installer_.Begin(U32(rq, 4), U32(rq, 8));
        if (reply[3] == 0) {
            log_.Line("Firmware upgrade begins");
        }
        return;
    case 92:
        reply[3] = installer_.ComponentBegin(Field<FirmwareInstaller::kHeaderSize>(rq, 4));
        return;
    case 93: {
        // Stays empty until a chunk completes a component; the install then runs within the same
        // request.
        std::optional<ReceivedComponent> done;
        reply[3] = installer_.Data(Field<FirmwareInstaller::kChunkSize>(rq, 4), done);
        if (done) {
            Install(*done);
        }
        return;
    }
    default:
        Refuse(reply, reply_status::kUnknownCommand);
        return;
    }
}

// Brings the reported versions up to date for a received component, then schedules either a
// restart or an install period.
void Controller::Install(const ReceivedComponent& c) {
    // Takes the new version but keeps the revision already installed: 2.1.5 with revision 9,
    // updated to 2.2.0, reports 2.2.0 with revision 9.
    const auto withRevision = [](records::FirmwareVersion installed, records::FirmwareVersion v) {
        v.revision = installed.revision;
        return v;
    };
    // This package is a container: its payload is split and each child updates its own version. It
    // returns early because it ends in a restart after kRestartDelay, not in the install period
    // used by the other components.
    if (c.tag == ComponentTag("P2LB")) {
        for (const ReceivedComponent& child : SplitComponents(c.payload)) {
            if (child.tag == ComponentTag("APPL")) {
                versions_.lbApplication = child.version;
                // The new list is built before it is assigned, so the last element still reads the
                // old fourth part and carries it over.
                versions_.lbVersionParts = {
                    QString::number(child.version.major), QString::number(child.version.minor),
                    QString::number(child.version.build), versions_.lbVersionParts[3]};
            } else if (child.tag == ComponentTag("FPGA")) {
                versions_.lbFpga = withRevision(versions_.lbFpga, child.version);
            }
        }
        log_.Line("LB package installed: restarting", ControllerLog::Tone::Warning);
        restartAt_ = nowNs_ + Ns(kRestartDelay);
        return;
    }
    if (c.tag == ComponentTag("LITE")) {
        // Every fitted module of the matching model is updated, not just the first; empty slots
        // are skipped.
        for (auto& module : lights_) {
            if (module && module->lightModel == c.identifier) {
                module->version = withRevision(module->version, c.version);
            }
        }
    } else if (c.tag == ComponentTag("PFPG")) {
        versions_.zbFpga = withRevision(versions_.zbFpga, c.version);
    } else if (c.tag == ComponentTag("PDSP")) {
        versions_.zbDsp = withRevision(versions_.zbDsp, c.version);
    } else if (c.tag == ComponentTag("PLAT")) {
        versions_.platen = withRevision(versions_.platen, c.version);
    }
    // Reached by every component except P2LB, even when no version above changed, for example when
    // no light module has the model.
    upgradeState_ = 1;
    upgradeUntilNs_ = nowNs_ + Ns(kUpgradeInstallTime);
    log_.Line("Installing component " + TagText(c.tag));
}

} // namespace velmora::sim
