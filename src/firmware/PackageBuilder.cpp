/*
 * Encodes a tree of component entries into the bytes of a firmware package. A first pass adds up
 * the encoded sizes so that the buffer is reserved once; a second appends everything in order.
 * Each header is first appended as zeros and written over once the bytes behind it are in place,
 * because its length is known only then. The package header is filled in last, after the digest.
 */
#include "firmware/PackageBuilder.h"

#include "firmware/PackageDigest.h"

namespace velmora::firmware {

namespace {

// The bytes of component with its header, as it stands in a package.
qsizetype EncodedSize(const ComponentEntry& component) {
    qsizetype size = static_cast<qsizetype>(kComponentHeaderSize);
    // A container's own payload is ignored, as are the children of a leaf; AppendComponent makes
    // the same choice, and the two must agree for the reserved size to fit.
    if (!component.container) {
        return size + component.payload.size();
    }
    for (const auto& child : component.children) {
        size += EncodedSize(child);
    }
    return size;
}

// Appends component with its header to out: every payload is copied once, into its place.
void AppendComponent(const ComponentEntry& component, QByteArray& out) {
    // Kept as an offset, not a pointer, because the appends below may move the buffer.
    const qsizetype head = out.size();
    out.append(QByteArray(static_cast<qsizetype>(kComponentHeaderSize), '\0'));
    if (component.container) {
        for (const auto& child : component.children) {
            AppendComponent(child, out);
        }
    } else {
        out.append(component.payload);
    }
    // Leaves out the component's own header but counts those of its children: two leaves of 100
    // and 20 bytes give their container 120 plus two header sizes.
    const auto length = static_cast<std::uint32_t>(out.size() - head -
                                                   static_cast<qsizetype>(kComponentHeaderSize));
    auto* at = reinterpret_cast<std::uint8_t*>(out.data() + head);
    EncodeComponentHeader({component.tag, length, component.identifier, component.version},
                          std::span<std::uint8_t, kComponentHeaderSize>(at, kComponentHeaderSize));
}

} // namespace

// Returns the builder itself so that calls can be chained; the order of the calls is the order in
// the package.
PackageBuilder& PackageBuilder::Add(ComponentEntry component) {
    components_.push_back(std::move(component));
    return *this;
}

QByteArray PackageBuilder::EncodeComponent(const ComponentEntry& component) {
    QByteArray bytes;
    bytes.reserve(EncodedSize(component));
    AppendComponent(component, bytes);
    return bytes;
}

QByteArray PackageBuilder::Build() const {
    qsizetype size = static_cast<qsizetype>(kPackageHeaderSize);
    for (const auto& component : components_) {
        size += EncodedSize(component);
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(QByteArray(static_cast<qsizetype>(kPackageHeaderSize), '\0'));
    for (const auto& component : components_) {
        AppendComponent(component, bytes);
    }
    PackageHeader header;
    header.payloadLength =
        static_cast<std::uint32_t>(bytes.size()) - static_cast<std::uint32_t>(kPackageHeaderSize);
    // Computed once all components are in place and while the header area is still zero. Any later
    // change to the payload would need a new digest.
    header.digest = ComputePackageDigest(bytes);
    EncodePackageHeader(header,
                        std::span<std::uint8_t, kPackageHeaderSize>(
                            reinterpret_cast<std::uint8_t*>(bytes.data()), kPackageHeaderSize));
    return bytes;
}

} // namespace velmora::firmware
