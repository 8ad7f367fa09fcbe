/*
 * Loads a package file and checks it before giving out its component tree. LoadPackage looks at
 * the size and header first, so a wrong file is refused before its payload is read, then passes
 * the whole bytes to ParsePackage. That repeats the header checks, since it can be called with
 * bytes from elsewhere, compares the digest and lets TreeReader walk the components. Any fault
 * ends in a result without a package and with an error text.
 */
#include "fileio/WholeFile.h"
#include "firmware/ComponentTags.h"
#include "firmware/Package.h"
#include "firmware/PackageDigest.h"

#include <QFile>
#include <limits>
#include <velmora/BuildSettings.h>

namespace velmora::firmware {

namespace {

// A view, not a copy: the byte array must outlive it and stay unchanged while it is used.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// Holds a view of the package bytes, so ParsePackage moves them into the result after the last
// read. After an empty result from Read, Error() has the reason.
class TreeReader {
public:
    explicit TreeReader(const QByteArray& data) : bytes_(Bytes(data)) {}

    // Reads the component at offset, which must end by end.
    std::optional<PackageComponent> Read(std::size_t offset, std::size_t end, bool nested) {
        // offset must not be past end, or the unsigned difference wraps. Both loops ensure this.
        // At the top level, leftover bytes too few for a header fail here; inside a container the
        // loop stops before them.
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
        const std::size_t payloadEnd = component.PayloadOffset() + component.header.length;
        // Compares with the bytes left instead of trusting the sum above; the subtraction cannot
        // wrap because a whole header is known to fit. With 50 bytes left after the header, a
        // length of 50 passes and 51 fails.
        if (component.header.length > end - component.PayloadOffset()) {
            error_ = kLengthMismatchError;
            return std::nullopt;
        }
        if (info->container) {
            // Slack shorter than a component header at the end of a container is padding.
            for (std::size_t at = component.PayloadOffset();
                 payloadEnd - at >= kComponentHeaderSize;) {
                // Containers only stand at the top level, so this recursion is one level deep.
                if (const auto header =
                        DecodeComponentHeader(bytes_.subspan(at).first<kComponentHeaderSize>());
                    !NestingError(component.header.tag, header.tag).isEmpty()) {
                    error_ = NestingError(component.header.tag, header.tag);
                    return std::nullopt;
                }
                // The container's end is the child's limit, so a child cannot reach into the next
                // top-level component, and at cannot pass payloadEnd.
                auto child = Read(at, payloadEnd, true);
                if (!child) {
                    return std::nullopt;
                }
                // Even a child of length 0 moves at on by its 20-byte header, so the loop ends. In
                // a 50-byte payload, a child of length 11 takes 31 and leaves 19 as padding; one
                // of length 10 leaves 20, which is read as another header.
                at = child->PayloadOffset() + child->header.length;
                component.children.push_back(std::move(*child));
            }
            if (component.children.empty()) {
                error_ = QStringLiteral("the %1 holds no components").arg(TagText(info->tag));
                return std::nullopt;
            }
        }
        return component;
    }

    const QString& Error() const { return error_; }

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
    // The header stores the payload length in 32 bits, so a larger file could not match it.
    if (size - kPackageHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
        return Refuse(QStringLiteral("File is too large for a package"));
    }
    Package package;
    package.header = DecodePackageHeader(Bytes(bytes).first<kPackageHeaderSize>());
    if (package.header.magic != kPackageMagic) {
        return Refuse(QStringLiteral("Not a firmware package (wrong magic number)"));
    }
    // Must be equal: a cut-off file and one with extra bytes at the end are both refused.
    if (package.header.payloadLength != size - kPackageHeaderSize) {
        return Refuse(kLengthMismatchError);
    }
    // Comes before the tree walk, so damaged contents are reported as a digest mismatch rather
    // than as some odd component error.
    if (ComputePackageDigest(bytes) != package.header.digest) {
        return Refuse(QStringLiteral("Package digest does not match its contents"));
    }

    TreeReader reader(bytes);
    for (std::size_t at = kPackageHeaderSize; at < size;) {
        // Tested before reading another component, so exactly kMaxTopLevelComponents are accepted
        // and only further bytes are refused.
        if (package.components.size() == kMaxTopLevelComponents) {
            return Refuse(QStringLiteral("More than %1 components in the package")
                              .arg(kMaxTopLevelComponents));
        }
        auto component = reader.Read(at, size, false);
        if (!component) {
            return Refuse(reader.Error());
        }
        at = component->PayloadOffset() + component->header.length;
        package.components.push_back(std::move(*component));
    }
    // A file that is just a header with payload length 0 can pass the checks above and skips the
    // loop.
    if (package.components.empty()) {
        return Refuse(QStringLiteral("The package holds no components"));
    }
    package.bytes = std::move(bytes);
    return {std::move(package), {}};
}

PackageLoadResult LoadPackage(const QString& path) {
    QFile file;
    QString error;
    if (!fileio::OpenRegularFile(file, path, &error)) {
        return Refuse(QStringLiteral("Cannot open %1: %2").arg(path, error));
    }
    const qint64 size = file.size();
    if (size > build::kMaxPackageBytes) {
        return Refuse(QStringLiteral("%1 is larger than the largest package this tool reads "
                                     "(%2 bytes)")
                          .arg(path)
                          .arg(build::kMaxPackageBytes));
    }
    QByteArray bytes = file.read(kPackageHeaderSize);
    if (bytes.size() < static_cast<qsizetype>(kPackageHeaderSize)) {
        return Refuse(QStringLiteral("File is shorter than a package header"));
    }
    const PackageHeader header = DecodePackageHeader(Bytes(bytes).first<kPackageHeaderSize>());
    if (header.magic != kPackageMagic) {
        return Refuse(QStringLiteral("Not a firmware package (wrong magic number)"));
    }
    // The subtraction is done after 40 bytes were read, so a shorter file has already been
    // refused.
    if (header.payloadLength != static_cast<quint64>(size) - kPackageHeaderSize) {
        return Refuse(kLengthMismatchError);
    }
    std::optional<QByteArray> payload = fileio::ReadAtMost(file, header.payloadLength, &error);
    // Also catches a short read, for example when the file shrinks after its size was taken.
    if (!payload || payload->size() != static_cast<qsizetype>(header.payloadLength)) {
        return Refuse(QStringLiteral("Cannot read %1 whole").arg(path));
    }
    bytes.append(*payload);
    return ParsePackage(std::move(bytes));
}

} // namespace velmora::firmware
