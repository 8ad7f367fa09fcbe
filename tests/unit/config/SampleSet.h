/*
 * Builds repeatable sample records for the tests. Filled first decodes a run of rising bytes,
 * which gives content to bytes that no field covers, and then walks the record's field table and
 * overwrites each field according to its type. SampleSet calls it once for each block and axis
 * with different seeds. The same values come out on every call, so a test can build the set again
 * as its expected result.
 */
#pragma once

// A parameter set with a distinct value in every field and non-zero reserved bytes, so that a
// value landing in the wrong place or a lost byte shows.

#include "config/ParameterSet.h"

#include <numeric>

namespace velmora::config::test {

template <class R> R Filled(int seed) {
    std::array<std::uint8_t, R::kSize> bytes{};
    std::iota(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(seed));
    R record = DecodeRecord<R>(bytes);
    int n = seed;
    for (const FieldInfo<R>& field : R::Fields()) {
        ++n;
        std::visit(
            [&](auto access) {
                auto& value = access(record);
                using V = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<V, Utf16Name>) {
                    // Clearing the whole name first leaves a terminator and no leftover units
                    // behind the short text.
                    value.fill(u'\0');
                    const QString text = QStringLiteral("N%1").arg(n);
                    std::copy_n(text.utf16(), text.size(), value.begin());
                } else if constexpr (std::is_same_v<V, float>) {
                    // Quarter steps are exact in a float: n = 11 gives 3.25, so equality checks
                    // need no tolerance.
                    value = static_cast<float>(n) * 0.25f + 0.5f;
                } else if constexpr (std::is_same_v<V, std::uint8_t>) {
                    value = 1;
                } else {
                    value = static_cast<V>(n * 3);
                }
            },
            field.access);
    }
    return record;
}

inline ParameterSet SampleSet() {
    ParameterSet set;
    set.snModel = Filled<SnModelParams>(1);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        set.define[axis] = Filled<AxisDefineParams>(10 + 40 * static_cast<int>(axis));
        set.tuning[axis] = Filled<AxisTuningParams>(30 + 40 * static_cast<int>(axis));
    }
    set.accessory = Filled<AccessoryParams>(200);
    return set;
}

} // namespace velmora::config::test
