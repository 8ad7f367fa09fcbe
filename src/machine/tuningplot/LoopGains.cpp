/*
 * Turns an axis's loop gains into one labelled line of text, each number as short as it can be
 * while still reading back exactly.
 */
#include "machine/tuningplot/LoopGains.h"

#include <array>
#include <charconv>

namespace velmora::machine {

QString ShortestText(float value) {
    std::array<char, 64> text{};
    // Without a precision, to_chars picks the shortest round-trip form, which fits easily in 64
    // characters.
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

QString LoopGainsText(const LoopGains& gains) {
    return QStringLiteral("Kvp %1 Kvi %2 Kpp %3 Kpi %4 Kvff %5 Kaff %6")
        .arg(ShortestText(gains.kvp), ShortestText(gains.kvi), ShortestText(gains.kpp),
             ShortestText(gains.kpi), ShortestText(gains.kvff), ShortestText(gains.kaff));
}

} // namespace velmora::machine
