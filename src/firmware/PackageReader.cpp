#include "firmware/ComponentTags.h"
#include "firmware/Package.h"
#include "firmware/PackageDigest.h"

#include <QFile>
#include <limits>

namespace velmora::firmware {

namespace {

std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

class TreeReader {
public:
    explicit TreeReader(const QByteArray& data) : bytes_(Bytes(data)) {}

    // Reads the component at offset, which must end by end.
    std::optional<PackageComponent> read(std::size_t offset, std::size_t end, bool nested,
                                         int depth) {
        if (end - offset < kComponentHeaderSize) {
            error_ = kLengthMismatchError;
            return std::nullopt;
        }
        PackageComponent component;
        component.headerOffset = offset;
        component.nested = nested;
        component.header =
            DecodeComponentHeader(bytes_.subspan(offset).first<kComponentHeaderSize>());
        const ComponentTagInfo* info = FindComponentTag(component.header.tag);
        if (info == nullptr) {
            error_ = kUnknownTagError;
            return std::nullopt;
        }
        component.reboots = info->reboots;
        const std::size_t payloadEnd = component.payloadOffset() + component.header.length;
        if (component.header.length > end - component.payloadOffset()) {
            error_ = kLengthMismatchError;
            return std::nullopt;
        }
        if (info->container) {
            if (depth >= kMaxComponentDepth) {
                error_ = QStringLiteral("Components are nested too deeply");
                return std::nullopt;
            }
            // Slack shorter than a component header at the end of a container is padding.
            for (std::size_t at = component.payloadOffset();
                 payloadEnd - at >= kComponentHeaderSize;) {
                auto child = read(at, payloadEnd, true, depth + 1);
                if (!child) {
                    return std::nullopt;
                }
                at = child->payloadOffset() + child->header.length;
                component.children.push_back(std::move(*child));
            }
        }
        return component;
    }

    const QString& error() const { return error_; }

private:
    std::span<const std::uint8_t> bytes_;
    QString error_;
};

PackageLoadResult Refuse(QString error) {
    return {std::nullopt, std::move(error)};
}

} // namespace

PackageLoadResult ParsePackage(QByteArray bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size < kPackageHeaderSize) {
        return Refuse(QStringLiteral("File is shorter than a package header"));
    }
    if (size - kPackageHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
        return Refuse(QStringLiteral("File is too large for a package"));
    }
    Package package;
    package.header = DecodePackageHeader(Bytes(bytes).first<kPackageHeaderSize>());
    if (package.header.magic != kPackageMagic) {
        return Refuse(QStringLiteral("Not a firmware package (wrong magic number)"));
    }
    if (package.header.payloadLength != size - kPackageHeaderSize) {
        return Refuse(kLengthMismatchError);
    }
    if (ComputePackageDigest(bytes) != package.header.digest) {
        return Refuse(QStringLiteral("Package digest does not match its contents"));
    }

    TreeReader reader(bytes);
    for (std::size_t at = kPackageHeaderSize; at < size;) {
        if (package.components.size() == kMaxTopLevelComponents) {
            return Refuse(QStringLiteral("More than %1 components in the package")
                              .arg(kMaxTopLevelComponents));
        }
        auto component = reader.read(at, size, false, 0);
        if (!component) {
            return Refuse(reader.error());
        }
        at = component->payloadOffset() + component->header.length;
        package.components.push_back(std::move(*component));
    }
    package.bytes = std::move(bytes);
    return {std::move(package), {}};
}

PackageLoadResult LoadPackage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Refuse(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    const qint64 expected = file.size();
    QByteArray bytes = file.readAll();
    if (bytes.size() != expected) {
        return Refuse(QStringLiteral("Cannot read %1 whole").arg(path));
    }
    return ParsePackage(std::move(bytes));
}

} // namespace velmora::firmware
