// Arbitrary .spiheader bytes through the chunk reader. The valid blocks it yields, written
// again, must read back valid and unchanged apart from the bytes files always zero.
#include "config/SpiHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::config;
    const SpiHeaderBlocks blocks =
        ReadSpiHeader(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QByteArray rebuilt = BuildSpiHeader(blocks);
    const SpiHeaderBlocks again = ReadSpiHeader(rebuilt);
    if (again.snModel.has_value() != blocks.snModel.has_value() || again.define != blocks.define ||
        again.tuning != blocks.tuning ||
        again.accessory.has_value() != blocks.accessory.has_value() ||
        BuildSpiHeader(again) != rebuilt) {
        std::abort();
    }
    return 0;
}
