/*
 * Holds the parameter blocks as raw bytes in two parallel arrays, live and flash, both indexed by
 * block kind. Write reaches only the live array, so its data is lost on Reload unless Commit runs
 * first. Erase and Provision change both arrays together.
 */
#include "sim/FlashImage.h"

#include <algorithm>

namespace velmora::sim {
namespace {
// Index uses a kind's numeric value as the array position, so each value must stay below 4.
constexpr std::array<BlockKind, 4> kAllBlocks{BlockKind::SnModel, BlockKind::Define,
                                              BlockKind::Tuning, BlockKind::Accessory};
constexpr std::uint8_t kErasedByte = 0xFF;
} // namespace

FlashImage::FlashImage() {
    for (const BlockKind kind : kAllBlocks) {
        const std::size_t size = config::LayoutOf(kind).WrappedSize();
        live_[Index(kind)].assign(size, kErasedByte);
        flash_[Index(kind)].assign(size, kErasedByte);
    }
}

std::span<const std::uint8_t> FlashImage::Live(BlockKind kind) const {
    return live_[Index(kind)];
}

std::span<const std::uint8_t> FlashImage::Flash(BlockKind kind) const {
    return flash_[Index(kind)];
}

bool FlashImage::Write(BlockKind kind, std::span<const std::uint8_t> wrapped) {
    if (!config::IsValidEnvelope(kind, wrapped)) {
        return false;
    }
    live_[Index(kind)].assign(wrapped.begin(), wrapped.end());
    return true;
}

void FlashImage::Provision(BlockKind kind, std::span<const std::uint8_t> wrapped) {
    // Only the size is checked here, not the envelope as in Write; a block of another size changes
    // nothing.
    if (wrapped.size() == config::LayoutOf(kind).WrappedSize()) {
        live_[Index(kind)].assign(wrapped.begin(), wrapped.end());
        flash_[Index(kind)] = live_[Index(kind)];
    }
}

void FlashImage::Commit(BlockKind kind) {
    flash_[Index(kind)] = live_[Index(kind)];
}

void FlashImage::Erase(BlockKind kind) {
    std::ranges::fill(live_[Index(kind)], kErasedByte);
    std::ranges::fill(flash_[Index(kind)], kErasedByte);
}

void FlashImage::Reload() {
    // Restores all four blocks at once, whereas Commit saves a single one.
    live_ = flash_;
}

bool FlashImage::IsErased(BlockKind kind) const {
    // Looks at the live copy alone, so a block written but not yet committed no longer counts as
    // erased.
    return std::ranges::all_of(live_[Index(kind)], [](std::uint8_t b) { return b == kErasedByte; });
}

} // namespace velmora::sim
