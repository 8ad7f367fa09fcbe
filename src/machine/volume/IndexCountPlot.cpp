#include "machine/volume/IndexCountPlot.h"

namespace velmora::machine {

QString IndexCountTitle(std::size_t axis) {
    static constexpr std::array<char, kIndexCountSeries> kNames = {'X', 'Y', 'Z'};
    return QStringLiteral("Check Index Count for Axis %1").arg(QChar::fromLatin1(kNames.at(axis)));
}

IndexCountPlot PlotIndexCounts(std::size_t axis, const records::IndexCountRecord& record) {
    IndexCountPlot plot;
    plot.title = IndexCountTitle(axis);
    plot.series = axis;

    constexpr std::size_t kRing = records::IndexCountRecord::kRing;
    const std::size_t count = record.count;
    if (count == 0 || count > kRing) {
        return plot;
    }
    const std::size_t first = count == kRing && record.next < kRing ? record.next : 0;
    plot.points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = record.ring[(first + i) % kRing];
        plot.points.push_back({static_cast<double>(value), QString::number(i + 1)});
    }
    return plot;
}

} // namespace velmora::machine
