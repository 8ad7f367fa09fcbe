// Arbitrary bytes through every record decoder: whatever a controller or a file puts in a
// record (unterminated texts, huge counts, NaNs), decoding must neither crash nor read past it.
//
// Input: byte 0 chooses the decoder; the rest is the record, cut or padded with zeros to its
// size.
#include "link/MachineStatus.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/LeadCalibration.h"
#include "link/records/LightModuleReply.h"
#include "link/records/MoveRecord.h"
#include "link/records/PlatenParams.h"
#include "link/records/PlatenRecord.h"
#include "link/records/ProbeTripBlock.h"
#include "link/records/SyncSettings.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/TriggerRecord.h"
#include "link/records/VersionRecord.h"
#include "link/records/VolumeData.h"
#include "link/records/VuvTelemetryFrame.h"
#include "link/records/ZoomParams.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace velmora;

// The record of size N that the input's bytes make: cut to N, the rest zero.
template <std::size_t N> std::array<std::uint8_t, N> Record(std::span<const std::uint8_t> in) {
    // The braces zero the whole array before the copy, so no byte is left uninitialized. The
    // smaller of N and the input's size bounds the copy on both sides: with N = 8, an input of 3
    // bytes fills bytes 0 to 2 and leaves 3 to 7 zero, while one of 20 bytes gives its first 8.
    std::array<std::uint8_t, N> out{};
    std::copy_n(in.begin(), std::min(N, in.size()), out.begin());
    return out;
}

// The result type and N are written out at each call, so they stand before Decode, which is
// deduced from the lambda.
template <class Decoded, std::size_t N, class Decode>
void Run(std::span<const std::uint8_t> in, Decode decode) {
    // The copy is exactly N bytes long, so a decoder that reads too far leaves this array instead
    // of landing unnoticed in the rest of the fuzzer's input.
    const auto bytes = Record<N>(in);
    // The span carries N in its type, and the lambdas take it as auto, so the size is still known
    // at compile time when the decoder is called.
    const Decoded decoded = decode(std::span<const std::uint8_t, N>(bytes));
    // No value is checked; a crash or a sanitizer report is the only way to fail. The cast keeps
    // the unused result from raising a warning.
    static_cast<void>(decoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Must come before the lines below: data[0] would not exist, and size - 1 would wrap round to
    // the largest size_t.
    if (size == 0) {
        return 0;
    }
    // Empty when the input is the choosing byte alone; the decoder then gets a record of zeros.
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    using namespace velmora::records;
    // A byte of 35 gives 35 % 16 = 3, the lead calibration. Renumbering the cases or changing the
    // modulus gives saved inputs another decoder.
    switch (data[0] % 16) {
    case 0:
        Run<link::MachineStatus, link::kMachineStatusSize>(
            in, [](auto b) { return link::DecodeMachineStatus(b); });
        break;
    case 1:
        Run<AxisTuningSample, AxisTuningSample::kSize>(
            in, [](auto b) { return DecodeAxisTuningSample(b); });
        break;
    case 2:
        Run<IndexCountRecord, IndexCountRecord::kSize>(
            in, [](auto b) { return DecodeIndexCountRecord(b); });
        break;
    case 3:
        Run<LeadCalibration, LeadCalibration::kReplySize>(
            in, [](auto b) { return DecodeLeadCalibration(b); });
        break;
    case 4:
        Run<LightModuleReply, LightModuleReply::kSize>(
            in, [](auto b) { return DecodeLightModuleReply(b); });
        break;
    case 5:
        Run<MoveRecord, MoveRecord::kSize>(in, [](auto b) { return DecodeMoveRecord(b); });
        break;
    case 6:
        Run<PlatenParams, PlatenParams::kSize>(in, [](auto b) { return DecodePlatenParams(b); });
        break;
    case 7:
        Run<PlatenRecord, PlatenRecord::kSize>(in, [](auto b) { return DecodePlatenRecord(b); });
        break;
    case 8:
        Run<ProbeTripBlock, ProbeTripBlock::kSize>(in,
                                                   [](auto b) { return DecodeProbeTripBlock(b); });
        break;
    case 9:
        Run<SyncSettings, SyncSettings::kSize>(in, [](auto b) { return DecodeSyncSettings(b); });
        break;
    case 10:
        Run<TemperatureSensors, TemperatureSensors::kReplySize>(
            in, [](auto b) { return DecodeTemperatureSensors(b); });
        break;
    case 11:
        Run<TriggerRecord, TriggerRecord::kSize>(in, [](auto b) { return DecodeTriggerRecord(b); });
        break;
    case 12:
        Run<VersionRecord, VersionRecord::kSize>(in, [](auto b) { return DecodeVersionRecord(b); });
        break;
    case 13:
        // Both layouts of the volume record, by the protocol level the connection agreed.
        Run<VolumeData, VolumeData::kReplySize>(
            in, [](auto b) { return DecodeVolumeData(b, kVolumeCountsProtocolLevel - 1); });
        // Copies the input afresh, so both layouts see the same bytes.
        Run<VolumeData, VolumeData::kReplySize>(
            in, [](auto b) { return DecodeVolumeData(b, kVolumeCountsProtocolLevel); });
        break;
    case 14:
        Run<VuvTelemetryFrame, VuvTelemetryFrame::kSize>(
            in, [](auto b) { return DecodeVuvTelemetryFrame(b); });
        break;
    // Only remainder 15 arrives here.
    default:
        Run<ZoomParams, ZoomParams::kSize>(in, [](auto b) { return DecodeZoomParams(b); });
        break;
    }
    return 0;
}
