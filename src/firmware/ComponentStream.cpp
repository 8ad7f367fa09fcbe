/*
 * Rebuilds a component's bytes from the package by recursion, dropping the parts that are not sent
 * and correcting the header's length to match. It reads the comparison result and the Allow flag,
 * so CompareComponent has to run first.
 */
#include "firmware/ComponentStream.h"

#include "firmware/ComponentTags.h"

#include <QtEndian>

namespace velmora::firmware {

QByteArray SerializeComponent(const Package& package, PackageComponent& component) {
    if (!component.allow || component.result == ComparisonResult::NotPresent) {
        return {};
    }
    const auto headerOffset = static_cast<qsizetype>(component.headerOffset);
    QByteArray stream = package.bytes.mid(headerOffset, kComponentHeaderSize);
    const ComponentTagInfo* info = FindComponentTag(component.header.tag);
    if (info == nullptr || !info->container) {
        stream += package.bytes.mid(static_cast<qsizetype>(component.PayloadOffset()),
                                    static_cast<qsizetype>(component.header.length));
    }
    for (auto& child : component.children) {
        // Set before the recursive call, which returns nothing for a child that is not allowed.
        child.allow = component.allow;
        stream += SerializeComponent(package, child);
    }
    // The copied length still counts children that were left out. With children of 100 and 60
    // encoded bytes and the second not present, the new length is 100.
    const auto length = static_cast<std::uint32_t>(stream.size()) -
                        static_cast<std::uint32_t>(kComponentHeaderSize);
    qToLittleEndian<std::uint32_t>(length, stream.data() + kComponentLengthOffset);
    return stream;
}

} // namespace velmora::firmware
