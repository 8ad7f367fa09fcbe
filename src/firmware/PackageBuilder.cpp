#include "firmware/PackageBuilder.h"

#include "firmware/PackageDigest.h"

namespace velmora::firmware {

namespace {

std::span<std::uint8_t> Writable(QByteArray& data) {
    return {reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size())};
}

} // namespace

PackageBuilder& PackageBuilder::Add(ComponentEntry component) {
    components_.push_back(std::move(component));
    return *this;
}

QByteArray PackageBuilder::EncodeComponent(const ComponentEntry& component) {
    QByteArray payload;
    if (component.container) {
        for (const auto& child : component.children) {
            payload += EncodeComponent(child);
        }
    } else {
        payload = component.payload;
    }
    QByteArray bytes(static_cast<qsizetype>(kComponentHeaderSize), '\0');
    EncodeComponentHeader({component.tag, static_cast<std::uint32_t>(payload.size()),
                           component.identifier, component.version},
                          Writable(bytes).first<kComponentHeaderSize>());
    return bytes + payload;
}

QByteArray PackageBuilder::Build() const {
    QByteArray bytes(static_cast<qsizetype>(kPackageHeaderSize), '\0');
    for (const auto& component : components_) {
        bytes += EncodeComponent(component);
    }
    PackageHeader header;
    header.payloadLength =
        static_cast<std::uint32_t>(bytes.size()) - static_cast<std::uint32_t>(kPackageHeaderSize);
    header.digest = ComputePackageDigest(bytes);
    EncodePackageHeader(header, Writable(bytes).first<kPackageHeaderSize>());
    return bytes;
}

} // namespace velmora::firmware
