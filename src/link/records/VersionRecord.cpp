/*
 * Translates the 508-byte version reply to and from VersionRecord. Small templates handle the
 * composite fields, namely version words and fixed-size UTF-8 texts, and plain numbers go straight
 * through the byte codec. Decoder and encoder share the offset table and must stay in step field
 * by field. Absent boards are not treated specially: their versions and PCA numbers are converted
 * whatever the presence flags say.
 */
#include "link/records/VersionRecord.h"

#include <QByteArray>
#include <algorithm>

namespace velmora::records {
namespace {
using Bytes = RecordBytes<VersionRecord::kSize>;
using Buffer = RecordBuffer<VersionRecord::kSize>;

constexpr std::size_t kNameUnits = 28;
constexpr std::size_t kName = 4;
constexpr std::size_t kLbApp = 60;
constexpr std::size_t kLbParts = 68;
constexpr std::size_t kPartBytes = 32;
constexpr std::size_t kLbBuildTime = 196;
constexpr std::size_t kLbFpgaBuilt = 204;
constexpr std::size_t kZbDspBuilt = 212;
constexpr std::size_t kZbFpgaBuilt = 224;
constexpr std::size_t kZbDsp = 232;
constexpr std::size_t kPlaten = 244;
constexpr std::size_t kZbPresent = 263;
constexpr std::size_t kPlatenPresent = 264;
// An odd offset: this version, the next one and the three PCA numbers are 32-bit values off any
// 4-byte boundary, so they can't be read through a cast pointer.
constexpr std::size_t kLbFpga = 267;
constexpr std::size_t kZbFpga = 279;
constexpr std::size_t kLbPca = 291;
constexpr std::size_t kZbPca = 295;
constexpr std::size_t kPlatenPca = 299;
// These checks tie neighbouring fields together: 4 + 2 * 28 = 60 for the name, and 68 + 4 * 32 =
// 196 for the four text parts.
static_assert(kName + 2 * kNameUnits == kLbApp);
static_assert(kLbParts + 4 * kPartBytes == kLbBuildTime);
static_assert(kPlatenPca + 4 <= VersionRecord::kSize);

// A version takes two 32-bit words, the packed number and the build, or three with the revision.
// The flag must match the space in the layout: at 60 only 8 bytes are free before the texts at 68,
// while the others take 12.
template <std::size_t Off, bool WithRevision> FirmwareVersion GetVersion(Bytes b) {
    const auto word = Get<std::uint32_t, Off>(b);
    const auto build = Get<std::uint32_t, Off + 4>(b);
    if constexpr (WithRevision) {
        return FirmwareVersion::FromPacked(word, build, Get<std::uint32_t, Off + 8>(b));
    } else {
        return FirmwareVersion::FromPacked(word, build);
    }
}

template <std::size_t Off, bool WithRevision> void PutVersion(Buffer b, const FirmwareVersion& v) {
    Put<std::uint32_t, Off>(b, v.Packed());
    Put<std::uint32_t, Off + 4>(b, v.build);
    if constexpr (WithRevision) {
        Put<std::uint32_t, Off + 8>(b, v.revision);
    }
}

template <std::size_t Off> QString GetUtf8(Bytes b) {
    const auto raw = GetArray<std::uint8_t, Off, kPartBytes>(b);
    // The text ends at the first zero byte. Without one, find returns the end and all 32 bytes are
    // taken, so an unterminated field is never read past its end.
    const auto end = std::ranges::find(raw, std::uint8_t{0});
    return QString::fromUtf8(reinterpret_cast<const char*>(raw.data()),
                             static_cast<qsizetype>(end - raw.begin()));
}

template <std::size_t Off> void PutUtf8(Buffer b, const QString& text) {
    // The limit counts UTF-8 bytes, not characters: a 40-byte text keeps its first 31, which
    // leaves byte 31 as the terminating zero.
    const QByteArray utf8 = text.toUtf8().left(static_cast<qsizetype>(kPartBytes - 1));
    // Starts zeroed and is written whole, so a short text also wipes the rest of a longer one
    // already in the buffer.
    std::array<std::uint8_t, kPartBytes> raw{};
    std::copy(utf8.cbegin(), utf8.cend(), raw.begin());
    PutArray<std::uint8_t, Off, kPartBytes>(b, raw);
}
} // namespace

VersionRecord DecodeVersionRecord(Bytes b) {
    VersionRecord r;
    r.softwareVersionName = TextOf(GetUtf16<kName, kNameUnits>(b));
    r.lbApplication = GetVersion<kLbApp, false>(b);
    r.lbVersionParts = {GetUtf8<kLbParts>(b), GetUtf8<kLbParts + kPartBytes>(b),
                        GetUtf8<kLbParts + 2 * kPartBytes>(b),
                        GetUtf8<kLbParts + 3 * kPartBytes>(b)};
    r.lbBuildTime = Get<std::int64_t, kLbBuildTime>(b);
    r.lbFpgaBuilt = GetArray<std::uint16_t, kLbFpgaBuilt, 4>(b);
    r.zbDspBuilt = GetArray<std::uint16_t, kZbDspBuilt, 6>(b);
    r.zbFpgaBuilt = GetArray<std::uint16_t, kZbFpgaBuilt, 4>(b);
    r.zbDsp = GetVersion<kZbDsp, true>(b);
    r.platen = GetVersion<kPlaten, true>(b);
    // Any non-zero byte counts as present; encoding writes it back as 1.
    r.zbPresent = Get<std::uint8_t, kZbPresent>(b) != 0;
    r.platenPresent = Get<std::uint8_t, kPlatenPresent>(b) != 0;
    r.lbFpga = GetVersion<kLbFpga, true>(b);
    r.zbFpga = GetVersion<kZbFpga, true>(b);
    r.lbPca = Get<std::uint32_t, kLbPca>(b);
    r.zbPca = Get<std::uint32_t, kZbPca>(b);
    r.platenPca = Get<std::uint32_t, kPlatenPca>(b);
    return r;
}

// Bytes without a field, 256 to 262, 265 to 266 and 303 to 507, are left as the buffer held them,
// as is the header.
void EncodeVersionRecord(const VersionRecord& r, Buffer b) {
    PutUtf16<kName, kNameUnits>(b, FieldOf<kNameUnits>(r.softwareVersionName));
    PutVersion<kLbApp, false>(b, r.lbApplication);
    PutUtf8<kLbParts>(b, r.lbVersionParts[0]);
    PutUtf8<kLbParts + kPartBytes>(b, r.lbVersionParts[1]);
    PutUtf8<kLbParts + 2 * kPartBytes>(b, r.lbVersionParts[2]);
    PutUtf8<kLbParts + 3 * kPartBytes>(b, r.lbVersionParts[3]);
    Put<std::int64_t, kLbBuildTime>(b, r.lbBuildTime);
    PutArray<std::uint16_t, kLbFpgaBuilt, 4>(b, r.lbFpgaBuilt);
    PutArray<std::uint16_t, kZbDspBuilt, 6>(b, r.zbDspBuilt);
    PutArray<std::uint16_t, kZbFpgaBuilt, 4>(b, r.zbFpgaBuilt);
    PutVersion<kZbDsp, true>(b, r.zbDsp);
    PutVersion<kPlaten, true>(b, r.platen);
    Put<std::uint8_t, kZbPresent>(b, r.zbPresent ? 1 : 0);
    Put<std::uint8_t, kPlatenPresent>(b, r.platenPresent ? 1 : 0);
    PutVersion<kLbFpga, true>(b, r.lbFpga);
    PutVersion<kZbFpga, true>(b, r.zbFpga);
    Put<std::uint32_t, kLbPca>(b, r.lbPca);
    Put<std::uint32_t, kZbPca>(b, r.zbPca);
    Put<std::uint32_t, kPlatenPca>(b, r.platenPca);
}

} // namespace velmora::records
