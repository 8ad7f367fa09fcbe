#pragma once

// The SN/model block: the machine's identity (116 bytes).

#include "config/Record.h"

#include <QString>

namespace velmora::config {

struct SnModelParams {
    static constexpr std::size_t kSize = 116;
    // The three bytes after isEngineeringModel, stored as zero in .spiheader files.
    static constexpr std::size_t kPaddingOffset = 0x6D;
    static constexpr std::size_t kPaddingLength = 3;

    Utf16Name serialNumber{};
    Utf16Name machineName{};
    Utf16Name modelName{};
    std::uint32_t modelType = 0;
    std::uint32_t setDate = 0;    // seconds since 1970-01-01 00:00 UTC
    std::uint32_t expireDate = 0; // seconds since 1970-01-01 00:00 UTC; 0 = none
    std::uint8_t isEngineeringModel = 0;
    std::array<std::uint16_t, 2> parameterSetVersion{}; // major, minor
    std::array<std::uint8_t, kSize> carried{};          // padding after isEngineeringModel

    static std::span<const FieldInfo<SnModelParams>> Fields();
    friend bool operator==(const SnModelParams& a, const SnModelParams& b) {
        return RecordBytes(a) == RecordBytes(b);
    }
};

// The characters of name up to its terminator.
QString NameText(const Utf16Name& name);

// Stores text and its terminator; code units after the terminator are kept. Text longer than 15
// characters does not fit: returns false and leaves name unchanged.
bool SetNameText(Utf16Name& name, QStringView text);

} // namespace velmora::config
