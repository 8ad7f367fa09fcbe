/*
 * Unrolls the record's ring into points, oldest first, and sums the counts on the way. The
 * deviations need a second pass because the mean is known only after the last count, and the
 * readout is then built from the finished points.
 */
#include "machine/volume/IndexCountPlot.h"

#include <algorithm>

namespace velmora::machine {

QString IndexCountTitle(std::size_t axis) {
    static constexpr std::array<char, kIndexCountSeries> kNames = {'X', 'Y', 'Z'};
    // at() throws std::out_of_range for an axis above 2 instead of reading past the names.
    return QStringLiteral("Check Index Count for Axis %1").arg(QChar::fromLatin1(kNames.at(axis)));
}

IndexCountPlot PlotIndexCounts(std::size_t axis, const records::IndexCountRecord& record) {
    IndexCountPlot plot;
    plot.title = IndexCountTitle(axis);
    plot.series = axis;

    constexpr std::size_t kRing = records::IndexCountRecord::kRing;
    const std::size_t count = record.count;
    // Leaving here keeps the mean at 0 and the readout empty, and keeps a zero count away from the
    // division below.
    if (count == 0 || count > kRing) {
        return plot;
    }
    // In a full ring the next write position holds the oldest count: with next 5 the reading order
    // is 5, 6 and so on to the end, then 0 to 4.
    const std::size_t first = count == kRing && record.next < kRing ? record.next : 0;
    plot.points.reserve(count);
    // 64 bits wide, because a ring of large 32-bit counts could overflow a 32-bit sum.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = record.ring[(first + i) % kRing];
        sum += value;
        plot.points.push_back({0.0, value, QString::number(i + 1)});
    }
    plot.mean = static_cast<double>(sum) / static_cast<double>(count);
    for (IndexCountPoint& point : plot.points) {
        point.value = point.count - plot.mean;
    }
    const auto [lowest, highest] = std::minmax_element(
        plot.points.begin(), plot.points.end(),
        [](const IndexCountPoint& a, const IndexCountPoint& b) { return a.count < b.count; });
    const auto signedDeviation = [](double deviation) {
        return (deviation >= 0.0 ? QStringLiteral("+") : QString()) +
               QString::number(deviation, 'f', 1);
    };
    plot.readout = QStringLiteral("Deviation from the mean %1 counts; lowest %2 (%3), highest %4 "
                                  "(%5)")
                       .arg(QString::number(plot.mean, 'f', 1))
                       .arg(lowest->count)
                       .arg(signedDeviation(lowest->value))
                       .arg(highest->count)
                       .arg(signedDeviation(highest->value));
    return plot;
}

} // namespace velmora::machine
