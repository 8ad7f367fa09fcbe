/*
 * Builds small firmware packages in memory and reads or patches their bytes. Leaf and Container
 * make entries for PackageBuilder, whose Build gives a complete package. Seal takes encoded
 * component bytes instead, so a test can damage them first and still get a matching header and
 * digest.
 */
#pragma once

// Small packages for the firmware tests, made with the real builder and digest.

#include "firmware/ComponentTags.h"
#include "firmware/PackageBuilder.h"
#include "firmware/PackageDigest.h"

#include <QtEndian>

namespace velmora::firmware::test {

inline ComponentEntry Leaf(std::uint32_t tag, ComponentVersion version, QByteArray payload,
                           std::uint32_t identifier = 0) {
    ComponentEntry item;
    item.tag = tag;
    item.identifier = identifier;
    item.version = version;
    item.payload = std::move(payload);
    return item;
}

inline ComponentEntry Container(std::vector<ComponentEntry> children) {
    ComponentEntry item;
    item.tag = tags::kP2LB;
    item.container = true;
    item.children = std::move(children);
    return item;
}

// A light, a ZB DSP and an LB package holding boot, application and two CONF components.
inline constexpr std::uint32_t kCoaxLight = 0x92C40002;
// A CONF component carries one of these as its identifier, and the comparison matches it with the
// machine's model type.
inline constexpr std::uint32_t kModelA = 17;
inline constexpr std::uint32_t kModelB = 18;

inline PackageBuilder TypicalPackage() {
    PackageBuilder builder;
    // Tests address the parts by position: LB package 0, DSP 1, light 2, and the children 0 to 3
    // in this order. Payload lengths matter too, since expected offsets follow from them.
    builder.Add(Container({Leaf(tags::kBOOT, {2, 1, 5}, "boot-image"),
                           Leaf(tags::kAPPL, {2, 1, 7}, "application"),
                           Leaf(tags::kCONF, {3, 2, 0}, "conf-for-a", kModelA),
                           Leaf(tags::kCONF, {3, 4, 0}, "conf-for-b", kModelB)}));
    builder.Add(Leaf(tags::kPDSP, {1, 3, 0}, "dsp"));
    builder.Add(Leaf(tags::kLITE, {1, 0, 9}, "light", kCoaxLight));
    return builder;
}

// Wraps component bytes into a package with a correct header and digest.
inline QByteArray Seal(const QByteArray& components) {
    QByteArray bytes(static_cast<qsizetype>(kPackageHeaderSize), '\0');
    bytes += components;
    PackageHeader header;
    header.payloadLength = static_cast<std::uint32_t>(components.size());
    // The digest is taken while the header bytes are still zero; the header, with the digest in
    // it, is encoded over them afterwards.
    header.digest = ComputePackageDigest(bytes);
    EncodePackageHeader(header,
                        std::span<std::uint8_t, kPackageHeaderSize>(
                            reinterpret_cast<std::uint8_t*>(bytes.data()), kPackageHeaderSize));
    return bytes;
}

inline void PutU32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    // There is no range check, so at + 4 must not exceed the size. data() detaches, so copies that
    // share the buffer keep their bytes.
    qToLittleEndian<std::uint32_t>(value, bytes.data() + at);
}

inline std::uint32_t GetU32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

} // namespace velmora::firmware::test
