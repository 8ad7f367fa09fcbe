#pragma once

// The controller's side of a firmware download: the begin request, a 20-byte component header,
// 512-byte chunks until the component's length is covered (the chunk that covers it is
// answered with 240), and what the finished component installs: a light module's firmware, the
// ZB FPGA or DSP, the platen, or the LB package, whose children carry the LB versions.

#include "link/records/FirmwareVersion.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::sim {

// A component the controller has received completely.
struct ReceivedComponent {
    std::uint32_t tag = 0;
    std::uint32_t identifier = 0;
    records::FirmwareVersion version;
    std::vector<std::uint8_t> payload;
};

// Tags as the package writes them: four ASCII characters, the first in the lowest byte.
constexpr std::uint32_t ComponentTag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

inline constexpr std::uint32_t kPackageMagic = 0x51564B00U;

// The children of a container payload (each a 20-byte header and its payload); stops at the
// first child that does not fit.
std::vector<ReceivedComponent> SplitComponents(std::span<const std::uint8_t> payload);

class FirmwareInstaller {
public:
    static constexpr std::size_t kHeaderSize = 20;
    static constexpr std::size_t kChunkSize = 512;
    static constexpr std::uint8_t kChunkTaken = 0;
    static constexpr std::uint8_t kComponentComplete = 240;
    static constexpr std::uint8_t kRefused = 1;

    // Reply status of 10/91.
    std::uint8_t Begin(std::uint32_t magic, std::uint32_t length);
    // Reply status of 10/92.
    std::uint8_t ComponentBegin(std::span<const std::uint8_t, kHeaderSize> header);
    // Reply status of 10/93; on 240 the finished component is handed over in completed.
    std::uint8_t Data(std::span<const std::uint8_t, kChunkSize> chunk,
                      std::optional<ReceivedComponent>& completed);

private:
    bool session_ = false;
    std::optional<ReceivedComponent> current_;
    std::uint32_t length_ = 0;
    std::uint64_t received_ = 0;
};

} // namespace velmora::sim
