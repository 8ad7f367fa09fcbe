#pragma once

// The controller's parameter storage: each of the four blocks has a live copy, which commands
// read and write and the machine runs on, and a flash copy, which survives a restart. Writes
// land in the live copy; a commit copies live to flash; a reload or a restart copies flash to
// live; an erase clears both to the erased value (every byte 0xFF).

#include "config/BlockEnvelope.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::sim {

using config::BlockKind;

class FlashImage {
public:
    // Every block erased.
    FlashImage();

    // Live wrapped block (envelope + payload).
    std::span<const std::uint8_t> Live(BlockKind kind) const;
    std::span<const std::uint8_t> Flash(BlockKind kind) const;

    // Takes a wrapped block into the live copy when its size, version and checksum are right;
    // false (and nothing changed) otherwise.
    bool Write(BlockKind kind, std::span<const std::uint8_t> wrapped);
    // Puts the factory contents into live and flash.
    void Provision(BlockKind kind, std::span<const std::uint8_t> wrapped);
    void Commit(BlockKind kind);
    void Erase(BlockKind kind);
    void Reload();
    bool IsErased(BlockKind kind) const;

private:
    static std::size_t Index(BlockKind kind) { return static_cast<std::size_t>(kind); }
    std::array<std::vector<std::uint8_t>, 4> live_;
    std::array<std::vector<std::uint8_t>, 4> flash_;
};

} // namespace velmora::sim
