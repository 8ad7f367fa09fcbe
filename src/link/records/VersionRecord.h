#pragma once

// `VersionRecord`, the 508-byte reply of 10/1: the versions and build dates of the LB, ZB and
// platen firmware and the PCA numbers of the boards. Offsets are those of the whole reply.

#include "link/records/ByteCodec.h"
#include "link/records/FirmwareVersion.h"

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::records {

struct VersionRecord {
    static constexpr std::size_t kSize = 508;
    static constexpr std::uint32_t kNoPca = 0xFFFFFFFFU;

    QString softwareVersionName;                // at most 27 characters on the wire
    FirmwareVersion lbApplication;              // major, minor, build
    std::array<QString, 4> lbVersionParts;      // UTF-8, at most 31 bytes each
    std::int64_t lbBuildTime = 0;               // seconds since 1970
    std::array<std::uint16_t, 4> lbFpgaBuilt{}; // year, month, day, hour
    std::array<std::uint16_t, 6> zbDspBuilt{};  // year, month, day, hour, minute, second
    std::array<std::uint16_t, 4> zbFpgaBuilt{}; // year, month, day, hour
    FirmwareVersion zbDsp;
    FirmwareVersion platen;
    bool zbPresent = false;
    bool platenPresent = false;
    FirmwareVersion lbFpga;
    FirmwareVersion zbFpga;
    std::uint32_t lbPca = kNoPca;
    std::uint32_t zbPca = kNoPca;
    std::uint32_t platenPca = kNoPca;

    bool operator==(const VersionRecord&) const = default;
};

VersionRecord DecodeVersionRecord(RecordBytes<VersionRecord::kSize> reply);
// Writes the fields only; the reply header (bytes 0 to 3) is the caller's.
void EncodeVersionRecord(const VersionRecord& record, RecordBuffer<VersionRecord::kSize> reply);

} // namespace velmora::records
