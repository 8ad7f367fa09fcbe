#pragma once

// The text export of a chart: every series' points as tab-separated columns, one row per point
// index, UTF-8 with LF line ends. A first line names the columns ("index", then "<title> x" and
// "<title> y" per series); a series with fewer points leaves its two fields empty.

#include "app/charts/ChartPoint.h"

#include <QByteArray>
#include <QString>
#include <span>

namespace velmora::charts {

struct SeriesColumn {
    QString title;
    const PointRing* points;
};

QByteArray SeriesText(std::span<const SeriesColumn> series);

// Writes SeriesText to path whole or not at all. False, with the reason in error, when the file
// cannot be written; an existing file is then left as it was.
bool WriteSeriesText(const QString& path, std::span<const SeriesColumn> series, QString* error);

} // namespace velmora::charts
