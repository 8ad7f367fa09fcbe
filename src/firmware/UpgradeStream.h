#pragma once

// How one serialised component is laid out on the wire: its 20-byte header, then whole 512-byte
// chunks, the last of which always lies past the component's end so that the controller can
// answer it with "component complete".

#include <QByteArray>
#include <cstdint>

namespace velmora::firmware {

// L' = L - ((L - 20) mod 512) + 512 in 32-bit unsigned arithmetic: a data part that is already
// a multiple of 512 gains a whole chunk of zeros, and an empty stream becomes 20 bytes.
std::uint32_t PaddedStreamLength(std::uint32_t length);

// stream followed by zeros up to PaddedStreamLength of its length.
QByteArray PadComponentStream(QByteArray stream);

// The percentage shown after chunk (counted from 1) of a padded stream of paddedLength bytes:
// (2000 + 51200 * chunk) / paddedLength, the 20 header bytes counting as part of the work.
int DownloadPercent(std::uint32_t chunk, std::uint32_t paddedLength);

} // namespace velmora::firmware
