/*
 * Ties each record field to its byte offset, its accessor and its XML name, so that code elsewhere
 * can walk an SN/model block through Fields() instead of naming members. Two helpers convert
 * between the fixed UTF-16 name arrays and QString.
 */
#include "config/SnModelParams.h"

#include <algorithm>

namespace velmora::config {
namespace {

using P = SnModelParams;
constexpr XmlPlace kSn = XmlPlace::SnModel;

// The index is a template argument because only a lambda without captures converts to a plain
// function pointer.
template <std::size_t Part> constexpr FieldAccess<P> SetVersion() {
    std::uint16_t& (*access)(P&) = [](P& p) -> std::uint16_t& {
        return p.parameterSetVersion[Part];
    };
    return access;
}

constexpr std::array<FieldInfo<P>, 9> kFields{{
    {"serialNumber", 0x00, Member<&P::serialNumber>(), "serial-number", kSn, -1, "", "", true},
    {"machineName", 0x20, Member<&P::machineName>(), "machine-name", kSn, -1, "", "", true},
    {"modelName", 0x40, Member<&P::modelName>(), "model-name", kSn, -1, "", "", true},
    {"modelType", 0x60, Member<&P::modelType>(), "model-type", kSn, -1, "", "", true},
    {"setDate", 0x64, Member<&P::setDate>(), "set-date", kSn, -1, "", "", false},
    {"expireDate", 0x68, Member<&P::expireDate>(), "expire-date", kSn, -1, "", "", false},
    {"isEngineeringModel", 0x6C, Member<&P::isEngineeringModel>(), "is-engineering-model", kSn, -1,
     "", "", false},
    {"parameterSetVersion[0]", 0x70, SetVersion<0>(), "parameter-set-version-major", kSn, -1, "",
     "", true},
    {"parameterSetVersion[1]", 0x72, SetVersion<1>(), "parameter-set-version-minor", kSn, -1, "",
     "", true},
}};
// Checked at compile time against the block size: the last entry starts at 0x72 and takes two
// bytes, so it ends at 0x74, which is 116.
static_assert(FieldsFit(kFields, P::kSize));

} // namespace

std::span<const FieldInfo<SnModelParams>> SnModelParams::Fields() {
    return kFields;
}

QString NameText(const Utf16Name& name) {
    // Without a terminator the search stops at the array's end, so the full array becomes the
    // text.
    const auto end = std::find(name.begin(), name.end(), u'\0');
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(end - name.begin()));
}

bool SetNameText(Utf16Name& name, QStringView text) {
    // Equality is refused too, because the terminator needs a unit: with 16 units, 15 characters
    // fit and 16 do not.
    if (static_cast<std::size_t>(text.size()) >= name.size()) {
        return false;
    }
    // Like a C string copy: the code units after the terminator stay as they were, so a name
    // written back unchanged leaves the block byte for byte as it was.
    const auto end = std::copy_n(text.utf16(), text.size(), name.begin());
    *end = u'\0';
    return true;
}

} // namespace velmora::config
