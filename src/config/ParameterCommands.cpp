/*
 * Moves parameter blocks between their typed records and the controller. A read fetches payload
 * and envelope into local buffers, compares checksums on request and then decodes; a write encodes
 * the record to bytes, adds the envelope and sends the result. Erase, store and reload requests
 * take no block data from the caller and go straight to the link layer. No state is kept here, so
 * the caller owns the copies and the order of requests.
 */
#include "config/ParameterCommands.h"

#include "config/BlockEnvelope.h"
#include "link/Commands.h"

namespace velmora::config {
namespace {

// The link layer states its buffer sizes on its own, so these checks stop the build when a record
// or an envelope changes size on one side only.
static_assert(link::kSnModelParamsSize == SnModelParams::kSize);
static_assert(link::kAxisParamsSetSize == kAxisSetSize<AxisDefineParams>);
static_assert(link::kAxisParamsSetSize == kAxisSetSize<AxisTuningParams>);
static_assert(link::kAccessoryParamsSize == AccessoryParams::kSize);
static_assert(link::kWrappedSnModelSize == LayoutOf(BlockKind::SnModel).WrappedSize());
static_assert(link::kWrappedAxisParamsSize == LayoutOf(BlockKind::Define).WrappedSize());
static_assert(link::kWrappedAccessorySize == LayoutOf(BlockKind::Accessory).WrappedSize());

// Kind selects the version and the envelope size, while N is deduced from the payload. Define and
// tuning payloads are equally long, so the size check below cannot catch one being wrapped under
// the other's Kind.
template <BlockKind Kind, std::size_t N>
std::array<std::uint8_t, LayoutOf(Kind).WrappedSize()>
Wrapped(const std::array<std::uint8_t, N>& payload) {
    static_assert(N == LayoutOf(Kind).payloadSize);
    std::array<std::uint8_t, LayoutOf(Kind).WrappedSize()> wrapped{};
    WrapBlock(LayoutOf(Kind).version, payload, wrapped);
    return wrapped;
}

void CheckEnvelope(const link::ReadEnvelope& envelope, std::span<const std::uint8_t> payload,
                   bool* checksumOk) {
    // The payload checksum is worked out only when the caller asks for it; a mismatch sets the
    // flag to false and does not fail the read.
    if (checksumOk != nullptr) {
        *checksumOk = EnvelopeChecksum(envelope) == PayloadChecksum(payload);
    }
}

} // namespace

bool ReadSnModel(link::LinkContext& link, SnModelParams& params, bool* checksumOk) {
    std::array<std::uint8_t, SnModelParams::kSize> payload{};
    link::ReadEnvelope envelope{};
    if (!link::CMD_READ_SN_MODEL(link, payload, &envelope)) {
        // On refusal neither params nor checksumOk is touched, so the caller's flag keeps the
        // value it had before the call.
        return false;
    }
    CheckEnvelope(envelope, payload, checksumOk);
    params = DecodeRecord<SnModelParams>(payload);
    return true;
}

bool ReadDefineSet(link::LinkContext& link, AxisDefineSet& set, bool* checksumOk) {
    std::array<std::uint8_t, kAxisSetSize<AxisDefineParams>> payload{};
    link::ReadEnvelope envelope{};
    if (!link::CMD_READ_AXIS_DEFINE(link, payload, &envelope)) {
        return false;
    }
    CheckEnvelope(envelope, payload, checksumOk);
    // The payload is cut into three equal records in X, Y, Z order, so the Y record starts at byte
    // AxisDefineParams::kSize.
    set = DecodeAxisSet<AxisDefineParams>(payload);
    return true;
}

bool ReadTuningSet(link::LinkContext& link, AxisTuningSet& set, bool* checksumOk) {
    std::array<std::uint8_t, kAxisSetSize<AxisTuningParams>> payload{};
    link::ReadEnvelope envelope{};
    if (!link::CMD_READ_AXIS_TUNING(link, payload, &envelope)) {
        return false;
    }
    CheckEnvelope(envelope, payload, checksumOk);
    set = DecodeAxisSet<AxisTuningParams>(payload);
    return true;
}

bool ReadAccessory(link::LinkContext& link, AccessoryParams& params, bool* checksumOk) {
    std::array<std::uint8_t, AccessoryParams::kSize> payload{};
    link::ReadEnvelope envelope{};
    if (!link::CMD_READ_ACCESSORY(link, payload, &envelope)) {
        return false;
    }
    CheckEnvelope(envelope, payload, checksumOk);
    params = DecodeRecord<AccessoryParams>(payload);
    return true;
}

bool WriteSnModel(link::LinkContext& link, const SnModelParams& params, link::ReplyStatus* status) {
    const auto wrapped = Wrapped<BlockKind::SnModel>(RecordBytes(params));
    return link::CMD_WRITE_SN_MODEL(link, link::Bytes<link::kWrappedSnModelSize>(wrapped), status);
}

bool WriteDefineSet(link::LinkContext& link, const AxisDefineSet& set, link::ReplyStatus* status) {
    return link::CMD_WRITE_AXIS_DEFINE(link, Wrapped<BlockKind::Define>(AxisSetBytes(set)), status);
}

bool WriteTuningSet(link::LinkContext& link, const AxisTuningSet& set, link::ReplyStatus* status) {
    return link::CMD_WRITE_AXIS_TUNING(link, Wrapped<BlockKind::Tuning>(AxisSetBytes(set)), status);
}

bool WriteAccessory(link::LinkContext& link, const AccessoryParams& params,
                    link::ReplyStatus* status) {
    return link::CMD_WRITE_ACCESSORY(link, Wrapped<BlockKind::Accessory>(RecordBytes(params)),
                                     status);
}

bool EraseSnModel(link::LinkContext& link) {
    // Erasing goes through the write command, with std::nullopt in place of the wrapped block.
    return link::CMD_WRITE_SN_MODEL(link, std::nullopt);
}

bool EraseDefineSet(link::LinkContext& link) {
    return link::CMD_FLASH_AXIS_PARAMS(link, link::AxisParamsFlash::EraseDefine);
}

bool EraseTuningSet(link::LinkContext& link) {
    return link::CMD_FLASH_AXIS_PARAMS(link, link::AxisParamsFlash::EraseTuning);
}

bool EraseAccessory(link::LinkContext& link) {
    return link::CMD_ERASE_ACCESSORY(link);
}

bool EraseVolumeArea(link::LinkContext& link) {
    return link::CMD_ERASE_VOLUME(link);
}

bool EraseUserArea(link::LinkContext& link) {
    return link::CMD_ERASE_USER(link);
}

bool StoreWrittenBlocks(link::LinkContext& link) {
    // This is the same command the define and tuning erases send, so the enumerator alone decides
    // between storing and erasing.
    return link::CMD_FLASH_AXIS_PARAMS(link, link::AxisParamsFlash::Store);
}

bool ReloadConfiguration(link::LinkContext& link) {
    return link::CMD_RELOAD_CONFIG(link);
}

} // namespace velmora::config
