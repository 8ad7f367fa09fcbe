#pragma once

// The envelope every parameter block travels in, to the controller and into .spiheader files:
// u32 version, u32 checksum (the sum modulo 2^32 of the payload words), then the payload.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "config/SnModelParams.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::config {

inline constexpr std::size_t kEnvelopeSize = 8;

// The four parameter blocks, with their envelope versions and payload sizes.
enum class BlockKind : std::uint8_t { SnModel, Define, Tuning, Accessory };

struct BlockLayout {
    std::uint32_t version;
    std::size_t payloadSize;
    constexpr std::size_t WrappedSize() const { return kEnvelopeSize + payloadSize; }
};

constexpr BlockLayout LayoutOf(BlockKind kind) {
    switch (kind) {
    case BlockKind::SnModel:
        return {1, SnModelParams::kSize};
    case BlockKind::Define:
        return {1, kAxisSetSize<AxisDefineParams>};
    case BlockKind::Tuning:
        return {1, kAxisSetSize<AxisTuningParams>};
    case BlockKind::Accessory:
        return {2, AccessoryParams::kSize};
    }
    return {0, 0};
}

static_assert(LayoutOf(BlockKind::SnModel).WrappedSize() == 124);
static_assert(LayoutOf(BlockKind::Define).WrappedSize() == 392);
static_assert(LayoutOf(BlockKind::Tuning).WrappedSize() == 392);
static_assert(LayoutOf(BlockKind::Accessory).WrappedSize() == 260);

// Sum modulo 2^32 of words 2 up to lengthInWords - 1 of a wrapped block (31, 98 or 65 words).
std::uint32_t BlockChecksum(std::span<const std::uint8_t> wrapped, std::size_t lengthInWords);

// The checksum an envelope carries for payload (a whole number of words).
std::uint32_t PayloadChecksum(std::span<const std::uint8_t> payload);

// Writes version, PayloadChecksum(payload) and payload into wrapped, which must be exactly
// kEnvelopeSize + payload.size() bytes; returns false (writing nothing) otherwise.
bool WrapBlock(std::uint32_t version, std::span<const std::uint8_t> payload,
               std::span<std::uint8_t> wrapped);

std::uint32_t EnvelopeVersion(std::span<const std::uint8_t, kEnvelopeSize> header);
std::uint32_t EnvelopeChecksum(std::span<const std::uint8_t, kEnvelopeSize> header);

// True when wrapped has kind's wrapped size, its version and a checksum matching its payload.
bool IsValidEnvelope(BlockKind kind, std::span<const std::uint8_t> wrapped);

} // namespace velmora::config
