/*
 * Converts the controller's status record between its little-endian bytes and MachineStatus.
 * DecodeMachineStatus and EncodeMachineStatus both run VisitFields, passing it a Reader or a
 * Writer that does the work for each field. The offsets are template arguments, which lets the
 * compiler reject a field that would run past the record. CountsToMm stands apart and scales a raw
 * axis position.
 */
#include "link/MachineStatus.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <type_traits>

namespace velmora::link {
namespace {

// Offsets of the record's fields, written once for the decoder and the encoder.
namespace at {
// Byte offsets from the start of the record. Gaps between them are bytes that no field covers.
constexpr std::size_t kCategory = 0x00;
constexpr std::size_t kCode = 0x01;
constexpr std::size_t kStatus = 0x03;
constexpr std::size_t kPendantEStop = 0x08;
constexpr std::size_t kChassisEStop = 0x09;
constexpr std::size_t kSoftwareEStop = 0x0A;
constexpr std::size_t kMachineFlags = 0x0B;
constexpr std::size_t kMachineState = 0x0D;
constexpr std::size_t kConfigBusy = 0x0E;
constexpr std::size_t kEstopAux = 0x11;
constexpr std::size_t kProbeInterfaceBits = 0x28;
constexpr std::size_t kPendantWord = 0x2C;
constexpr std::size_t kJoystickRaw = 0x30;
constexpr std::size_t kPositionCounts = 0x80;
// Three 4-byte floats take 12 bytes, so this field ends at 0xA4, where the motor currents begin;
// those end at 0xB0, the temperature.
constexpr std::size_t kVelocity = 0x98;
constexpr std::size_t kMotorCurrent = 0xA4;
constexpr std::size_t kTemperature = 0xB0;
constexpr std::size_t kAxisStatus = 0xB4;
constexpr std::size_t kZoomFeedback = 0xC8;
constexpr std::size_t kZoomState = 0xD4;
constexpr std::size_t kPlatenStatus = 0x102;
constexpr std::size_t kPlatenFaults = 0x104;
// 48 bytes from 0x118 end at 0x148, exactly where the trigger count starts, so a larger
// kLastTriggerSize would overlap it.
constexpr std::size_t kLastTrigger = 0x118;
constexpr std::size_t kTriggerCount = 0x148;
constexpr std::size_t kUpgradeState = 0x150;
} // namespace at

// The unsigned integer a field travels as (floats as their IEEE bits).
template <typename T> struct WireOf { using Type = std::make_unsigned_t<T>; };
// std::make_unsigned_t does not accept float, hence this specialisation; it has the same size, as
// std::bit_cast demands.
template <> struct WireOf<float> { using Type = std::uint32_t; };
template <typename T> using Wire = typename WireOf<T>::Type;

// Reads or writes every field through one visitor, so the two directions cannot drift apart.
// Each field's offset is checked against the record size at compile time.
template <typename Visitor, typename Status> void VisitFields(Visitor&& v, Status& s) {
    // Status is deduced as const MachineStatus when encoding and as plain MachineStatus when
    // decoding. A new field needs its offset above and one line here, and both directions then
    // handle it.
    v.template Scalar<at::kCategory>(s.category);
    v.template Scalar<at::kCode>(s.code);
    v.template Scalar<at::kStatus>(s.status);
    v.template Scalar<at::kPendantEStop>(s.pendantEStop);
    v.template Scalar<at::kChassisEStop>(s.chassisEStop);
    v.template Scalar<at::kSoftwareEStop>(s.softwareEStop);
    v.template Scalar<at::kMachineFlags>(s.machineFlags);
    v.template Scalar<at::kMachineState>(s.machineState);
    v.template Scalar<at::kConfigBusy>(s.configBusy);
    v.template Scalar<at::kEstopAux>(s.estopAux);
    v.template Scalar<at::kProbeInterfaceBits>(s.probeInterfaceBits);
    v.template Scalar<at::kPendantWord>(s.pendantWord);
    v.template Array<at::kJoystickRaw>(s.joystickRaw);
    v.template Array<at::kPositionCounts>(s.positionCounts);
    v.template Array<at::kVelocity>(s.velocity);
    v.template Array<at::kMotorCurrent>(s.motorCurrent);
    v.template Scalar<at::kTemperature>(s.temperature);
    v.template Array<at::kAxisStatus>(s.axisStatus);
    v.template Array<at::kZoomFeedback>(s.zoomFeedback);
    v.template Scalar<at::kZoomState>(s.zoomState);
    v.template Scalar<at::kPlatenStatus>(s.platenStatus);
    v.template Scalar<at::kPlatenFaults>(s.platenFaults);
    v.template Array<at::kLastTrigger>(s.lastTrigger);
    v.template Scalar<at::kTriggerCount>(s.triggerCount);
    v.template Scalar<at::kUpgradeState>(s.upgradeState);
}

// The fixed-extent span carries the record size in its type, so the methods need no length check
// at run time.
struct Reader {
    std::span<const std::uint8_t, kMachineStatusSize> bytes;

    template <std::size_t Off, typename T> void Scalar(T& field) const {
        static_assert(Off + sizeof(T) <= kMachineStatusSize);
        const auto raw = qFromLittleEndian<Wire<T>>(bytes.data() + Off);
        // The bits are kept and only the type changes: the bytes FF FF FF FF read as 0xFFFFFFFF
        // and become -1 in a std::int32_t field.
        field = std::bit_cast<T>(raw);
    }
    template <std::size_t Off, typename T, std::size_t N>
    void Array(std::array<T, N>& field) const {
        static_assert(Off + sizeof(T) * N <= kMachineStatusSize);
        // Elements are converted one by one, as byte order applies to each of them: element 2 of
        // the positions is read at 0x80 + 2 * 4 = 0x88.
        for (std::size_t i = 0; i < N; ++i) {
            field[i] =
                std::bit_cast<T>(qFromLittleEndian<Wire<T>>(bytes.data() + Off + i * sizeof(T)));
        }
    }
};

struct Writer {
    std::span<std::uint8_t, kMachineStatusSize> bytes;

    template <std::size_t Off, typename T> void Scalar(const T& field) const {
        static_assert(Off + sizeof(T) <= kMachineStatusSize);
        // Goes through the unsigned type of the same size, so a float is stored as its bit pattern
        // and not rounded to an integer.
        qToLittleEndian<Wire<T>>(std::bit_cast<Wire<T>>(field), bytes.data() + Off);
    }
    template <std::size_t Off, typename T, std::size_t N>
    void Array(const std::array<T, N>& field) const {
        static_assert(Off + sizeof(T) * N <= kMachineStatusSize);
        for (std::size_t i = 0; i < N; ++i) {
            qToLittleEndian<Wire<T>>(std::bit_cast<Wire<T>>(field[i]),
                                     bytes.data() + Off + i * sizeof(T));
        }
    }
};

} // namespace

// Every member is overwritten from the record, including category and code, whose defaults of 10
// and 3 do not survive.
MachineStatus DecodeMachineStatus(std::span<const std::uint8_t, kMachineStatusSize> record) {
    MachineStatus status;
    VisitFields(Reader{record}, status);
    return status;
}

void EncodeMachineStatus(const MachineStatus& status,
                         std::span<std::uint8_t, kMachineStatusSize> record) {
    // The fields do not cover the whole record, so it is cleared first; otherwise the gaps would
    // keep whatever the caller's buffer held.
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    VisitFields(Writer{record}, status);
}

double CountsToMm(std::int32_t counts, double countsPerMm) {
    // Guards the division for an axis without a resolution. Otherwise 5000 counts at 2000 per mm
    // give 2.5, and negative counts give a negative position.
    if (countsPerMm == 0.0) {
        return 0.0;
    }
    return static_cast<double>(counts) / countsPerMm;
}

} // namespace velmora::link
