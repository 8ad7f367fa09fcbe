/*
 * Carries the tuner's reads, gain writes and moves over one borrowed link, which must outlive the
 * port. Failures come back as nullopt or false, with no retry at this level.
 */
#include "machine/autotune/LinkTunerPort.h"

#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "machine/stepresponse/ServoSampler.h"

namespace velmora::machine::autotune {

std::optional<records::AxisTuningSample> LinkTunerPort::ReadSample(int axis) {
    return ReadAxisSampleFrom(link_)(axis);
}

std::optional<link::MachineStatus> LinkTunerPort::ReadStatus() {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_STATUS(link_, reply)) {
        return std::nullopt;
    }
    return link::DecodeMachineStatus(reply);
}

std::optional<config::AxisDefineSet> LinkTunerPort::ReadDefineSet() {
    config::AxisDefineSet set{};
    // The set is filled in place and handed on only if the read succeeded, so a caller never sees
    // a partly read one.
    return config::ReadDefineSet(link_, set) ? std::optional(set) : std::nullopt;
}

std::optional<config::AxisTuningSet> LinkTunerPort::ReadTuningSet() {
    config::AxisTuningSet set{};
    return config::ReadTuningSet(link_, set) ? std::optional(set) : std::nullopt;
}

bool LinkTunerPort::WriteTuningSet(const config::AxisTuningSet& set) {
    return config::WriteTuningSet(link_, set);
}

bool LinkTunerPort::Move(const records::MoveRecord& move) {
    std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
    records::EncodeMoveRecord(move, bytes);
    // True reports the command's result, not arrival; the caller has to watch samples for that.
    return link::CMD_MOVE(link_, bytes);
}

bool LinkTunerPort::StopMotion() {
    // Takes no axis, so the stop is not limited to the one being tuned.
    return link::CMD_STOP_ALL(link_);
}

} // namespace velmora::machine::autotune
