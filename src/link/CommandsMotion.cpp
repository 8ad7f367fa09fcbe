// Category 11: axes, motion, volume, parameter blocks, zoom motor.
#include "link/CommandExchange.h"
#include "link/Commands.h"

#include <algorithm>

namespace velmora::link {

using detail::Accept;
using detail::Command;
using detail::Exchange;
using detail::Publish;
using detail::Reply;

namespace {

// A read whose accepted reply carries a parameter set at offset 12.
bool ReadParamsSet(LinkContext& link, std::uint8_t code, Buffer<kAxisParamsSetSize> params,
                   ReadEnvelope* envelope) {
    // The code picks which parameter set is read: 30 for axis tuning and 32 for axis definition,
    // the two callers below.
    ShortRequest request(11, code);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0)) {
        return false;
    }
    // Runs only on an accepted reply, so a failure leaves the caller's params and envelope
    // unchanged.
    detail::TakeBlock(reply, params, envelope);
    return true;
}

// Counterpart of ReadParamsSet for codes 31 and 33. The block must arrive already wrapped, since
// it is placed from offset 4 exactly as given. The status pointer is passed through to Command.
bool WriteParamsSet(LinkContext& link, std::uint8_t code, Bytes<kWrappedAxisParamsSize> wrapped,
                    ReplyStatus* status) {
    LongRequest request(11, code);
    request.PutBytes<4>(wrapped);
    return Command(link, request, status);
}

// Sends a short request with no payload beyond the code and sub value. Commands whose whole
// meaning fits in those two go through here, for example 11/42 with sub 1 for the zoom range
// search.
bool Simple(LinkContext& link, std::uint8_t code, std::uint8_t sub = 0) {
    ShortRequest request(11, code, sub);
    return Command(link, request);
}

} // namespace

// The three modes take one byte apiece at offsets 4, 5 and 6, in array order, so the order of the
// array decides which axis gets which mode.
bool CMD_SET_CONTROL_MODE(LinkContext& link, const std::array<ControlMode, 3>& modes) {
    LongRequest request(11, 0, 1);
    request.PutByte<4>(static_cast<std::uint8_t>(modes[0]));
    request.PutByte<5>(static_cast<std::uint8_t>(modes[1]));
    request.PutByte<6>(static_cast<std::uint8_t>(modes[2]));
    return Command(link, request);
}

// The trip block fills the payload from offset 4 here, while CMD_JOG carries a block of the same
// size at offset 36.
bool CMD_SET_MOTION_LIMITS(LinkContext& link, Bytes<kProbeTripBlockSize> tripBlock) {
    LongRequest request(11, 1, 1);
    request.PutBytes<4>(tripBlock);
    return Command(link, request);
}

bool CMD_STOP_ALL(LinkContext& link) {
    return Simple(link, 2);
}

// The move record is sent as prepared by the caller; nothing in it is checked or converted here.
bool CMD_MOVE(LinkContext& link, Bytes<kMoveRecordSize> move) {
    LongRequest request(11, 3);
    request.PutBytes<4>(move);
    return Command(link, request);
}

// Payload layout: the axis mask byte at 4, three floats at 12, 16 and 20, and the trip block from
// 36. The offsets between these fields are not filled here. Velocities are written for all three
// entries whatever the mask holds.
bool CMD_JOG(LinkContext& link, std::uint8_t axisMask, const std::array<float, 3>& velocity,
             Bytes<kProbeTripBlockSize> tripBlock) {
    LongRequest request(11, 4);
    request.PutByte<4>(axisMask);
    request.PutF32<12>(velocity[0]);
    request.PutF32<16>(velocity[1]);
    request.PutF32<20>(velocity[2]);
    request.PutBytes<36>(tripBlock);
    return Command(link, request);
}

// The routine travels as the sub value, so the enumerator values are part of the wire format and
// must not be renumbered.
bool CMD_VOLUME_ROUTINE(LinkContext& link, VolumeRoutine routine) {
    return Simple(link, 10, static_cast<std::uint8_t>(routine));
}

// Returns no data to the caller: the accepted reply is published, and listeners receive it as
// WM_CTRL_VOLUME.
bool CMD_READ_VOLUME(LinkContext& link) {
    ShortRequest request(11, 15);
    return Publish<kLongReplySize>(link, request);
}

bool CMD_ERASE_VOLUME(LinkContext& link) {
    LongRequest request(11, 16, 1);
    return Command(link, request);
}

// Expects the larger reply size, 1020 bytes, where the other published reads in this category
// expect 508. The size has to match the reply kind, so do not swap the constant.
bool CMD_READ_INDEX_COUNT(LinkContext& link) {
    ShortRequest request(11, 19);
    return Publish<kDataReplySize>(link, request);
}

bool CMD_READ_LEAD_CAL(LinkContext& link) {
    ShortRequest request(11, 20);
    return Publish<kLongReplySize>(link, request);
}

bool CMD_READ_AXIS_TUNING(LinkContext& link, Buffer<kAxisParamsSetSize> params,
                          ReadEnvelope* envelope) {
    return ReadParamsSet(link, 30, params, envelope);
}

bool CMD_WRITE_AXIS_TUNING(LinkContext& link, Bytes<kWrappedAxisParamsSize> wrapped,
                           ReplyStatus* status) {
    return WriteParamsSet(link, 31, wrapped, status);
}

bool CMD_READ_AXIS_DEFINE(LinkContext& link, Buffer<kAxisParamsSetSize> params,
                          ReadEnvelope* envelope) {
    return ReadParamsSet(link, 32, params, envelope);
}

bool CMD_WRITE_AXIS_DEFINE(LinkContext& link, Bytes<kWrappedAxisParamsSize> wrapped,
                           ReplyStatus* status) {
    return WriteParamsSet(link, 33, wrapped, status);
}

bool CMD_RELOAD_CONFIG(LinkContext& link) {
    return Simple(link, 34);
}

// As with the volume routines, the enumerator value is sent as the sub value and is therefore
// fixed by the protocol.
bool CMD_FLASH_AXIS_PARAMS(LinkContext& link, AxisParamsFlash action) {
    return Simple(link, 35, static_cast<std::uint8_t>(action));
}

// Publishes the feedback as WM_CTRL_AXIS_FEEDBACK; use the overload below when the caller needs
// the bytes itself.
bool CMD_READ_AXIS_FEEDBACK(LinkContext& link) {
    ShortRequest request(11, 38);
    return Publish<kLongReplySize>(link, request);
}

// Sends the same 11/38 request but copies the whole reply, header included, to the caller instead
// of publishing it. The buffer is written only after the Status0 check has passed.
bool CMD_READ_AXIS_FEEDBACK(LinkContext& link, Buffer<kLongReplySize> reply) {
    ShortRequest request(11, 38);
    detail::Reply<kLongReplySize> received{};
    if (!detail::Exchange(link, request, received, detail::Accept::Status0)) {
        return false;
    }
    std::copy(received.begin(), received.end(), reply.begin());
    return true;
}

bool CMD_ZOOM_STOP(LinkContext& link) {
    return Simple(link, 40);
}

// Position goes to offset 4 and velocity to offset 8. Neither is range-checked here, so limits are
// the caller's concern.
bool CMD_ZOOM_MOVE(LinkContext& link, float position, float velocity) {
    LongRequest request(11, 41);
    request.PutF32<4>(position);
    request.PutF32<8>(velocity);
    return Command(link, request);
}

bool CMD_ZOOM_FIND_RANGE(LinkContext& link) {
    return Simple(link, 42, 1);
}

bool CMD_ZOOM_RANGE_STEP(LinkContext& link) {
    return Simple(link, 50);
}

bool CMD_ZOOM_READ_PARAMS(LinkContext& link) {
    ShortRequest request(11, 51);
    return Publish<kLongReplySize>(link, request);
}

// The record is copied unchanged from offset 4; its layout is the caller's responsibility.
bool CMD_ZOOM_WRITE_PARAMS(LinkContext& link, Bytes<kZoomParamsWriteSize> record) {
    LongRequest request(11, 52);
    request.PutBytes<4>(record);
    return Command(link, request);
}

bool CMD_ZOOM_LOAD_PARAMS(LinkContext& link) {
    return Simple(link, 53);
}

bool CMD_ZOOM_SAVE_PARAMS(LinkContext& link) {
    return Simple(link, 54);
}

} // namespace velmora::link
