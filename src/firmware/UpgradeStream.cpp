#include "firmware/UpgradeStream.h"

#include "link/Commands.h"

namespace velmora::firmware {

namespace {
constexpr std::uint32_t kHead = static_cast<std::uint32_t>(link::kFirmwareHeadSize);
constexpr std::uint32_t kChunk = static_cast<std::uint32_t>(link::kFirmwareChunkSize);
} // namespace

std::uint32_t PaddedStreamLength(std::uint32_t length) {
    // Unsigned wrap-around is intended: it is what turns an empty stream into one header.
    return length - ((length - kHead) % kChunk) + kChunk;
}

QByteArray PadComponentStream(QByteArray stream) {
    const std::uint32_t padded = PaddedStreamLength(static_cast<std::uint32_t>(stream.size()));
    stream.append(static_cast<qsizetype>(padded) - stream.size(), '\0');
    return stream;
}

int DownloadPercent(std::uint32_t chunk, std::uint32_t paddedLength) {
    if (paddedLength == 0) {
        return 0;
    }
    // 64 bits: 51200 * chunk passes 32 bits for streams beyond 40 MiB.
    const std::uint64_t done = 2000U + 51200ULL * chunk;
    return static_cast<int>(done / paddedLength);
}

} // namespace velmora::firmware
