// libFuzzer target: the firmware package reader and everything that walks a loaded package.
// Most random files fail the digest, so each input is also tried as the payload of a package
// with a correct header and digest, which takes the component tree reader the whole way.
#include "firmware/ComponentComparison.h"
#include "firmware/ComponentOrder.h"
#include "firmware/ComponentStream.h"
#include "firmware/Package.h"
#include "firmware/PackageDigest.h"

#include <QtEndian>
#include <cstdlib>

using namespace velmora::firmware;

namespace {

QByteArray Sealed(const QByteArray& payload) {
    QByteArray bytes(static_cast<qsizetype>(kPackageHeaderSize), '\0');
    bytes += payload;
    PackageHeader header;
    header.payloadLength = static_cast<std::uint32_t>(payload.size());
    header.digest = ComputePackageDigest(bytes);
    EncodePackageHeader(header,
                        std::span<std::uint8_t, kPackageHeaderSize>(
                            reinterpret_cast<std::uint8_t*>(bytes.data()), kPackageHeaderSize));
    return bytes;
}

void Walk(QByteArray bytes) {
    auto loaded = ParsePackage(std::move(bytes));
    if (!loaded.package) {
        return;
    }
    Package& package = *loaded.package;
    InstalledVersions installed;
    installed.lbApplication = {1, 2, 7};
    installed.zbPresent = true;
    installed.lights[1] = {true, 0x92C40002, {1, 0, 0}};
    installed.modelType = 17;
    OrderComponents(package.components);
    for (auto& component : package.components) {
        CompareComponent(component, installed);
        const QByteArray stream = SerializeComponent(package, component);
        // A stream is one header whose length counts exactly the bytes after it.
        if (!stream.isEmpty() &&
            qFromLittleEndian<std::uint32_t>(stream.constData() + kComponentLengthOffset) !=
                static_cast<std::uint32_t>(stream.size()) - kComponentHeaderSize) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Walk(input);
    Walk(Sealed(input));
    return 0;
}
