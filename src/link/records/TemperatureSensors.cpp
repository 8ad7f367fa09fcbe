/*
 * Reads and writes the sensor table inside the whole reply. Both directions walk the 20 entries
 * with EntryOffset and treat an entry as a 16-byte record of its own, with offsets counted from
 * its start.
 */
#include "link/records/TemperatureSensors.h"

namespace velmora::records {
namespace {
constexpr std::size_t kCelsius = 0;
constexpr std::size_t kLocation = 4;
constexpr std::size_t kIdentifier = 8;
static_assert(kIdentifier + 8 == TemperatureSensor::kSize);
// 8 + 20 * 16 = 328, well inside the 508 bytes.
static_assert(TemperatureSensors::kReplyOffset +
                  TemperatureSensors::kCount * TemperatureSensor::kSize <=
              TemperatureSensors::kReplySize);

// Sensor 0 starts at byte 8, sensor 19 at 8 + 19 * 16 = 312.
constexpr std::size_t EntryOffset(std::size_t i) {
    return TemperatureSensors::kReplyOffset + i * TemperatureSensor::kSize;
}
} // namespace

TemperatureSensors DecodeTemperatureSensors(RecordBytes<TemperatureSensors::kReplySize> reply) {
    TemperatureSensors t;
    for (std::size_t i = 0; i < TemperatureSensors::kCount; ++i) {
        // The offset is known only at run time, so first<16>() is what gives the entry back a
        // compile-time size. Bytes 6 and 7 of an entry are not read.
        const auto e = reply.subspan(EntryOffset(i)).first<TemperatureSensor::kSize>();
        t.sensors[i].celsius = Get<float, kCelsius>(e);
        t.sensors[i].location = Get<std::uint16_t, kLocation>(e);
        t.sensors[i].identifier = GetArray<std::uint8_t, kIdentifier, 8>(e);
    }
    return t;
}

void EncodeTemperatureSensors(const TemperatureSensors& t,
                              RecordBuffer<TemperatureSensors::kReplySize> reply) {
    // Bytes outside the fields keep what the buffer held: the header, bytes 6 and 7 of an entry,
    // and 328 to 507.
    for (std::size_t i = 0; i < TemperatureSensors::kCount; ++i) {
        const auto e = reply.subspan(EntryOffset(i)).first<TemperatureSensor::kSize>();
        Put<float, kCelsius>(e, t.sensors[i].celsius);
        Put<std::uint16_t, kLocation>(e, t.sensors[i].location);
        PutArray<std::uint8_t, kIdentifier, 8>(e, t.sensors[i].identifier);
    }
}

} // namespace velmora::records
