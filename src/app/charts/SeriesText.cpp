/*
 * Builds the whole export in memory as one byte array, then writes it through a QSaveFile, which
 * puts the new content in place only on commit. The longest series sets the number of rows.
 */
#include "app/charts/SeriesText.h"

#include <QLocale>
#include <QSaveFile>
#include <algorithm>

namespace velmora::charts {
namespace {

// Shortest text that reads back as the same double, independent of the user's locale.
QByteArray Number(double value) {
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray SeriesText(std::span<const SeriesColumn> series) {
    QByteArray text = "index";
    std::size_t rows = 0;
    for (const SeriesColumn& column : series) {
        const QByteArray title = column.title.toUtf8();
        text += '\t' + title + " x\t" + title + " y";
        rows = std::max(rows, column.points->Size());
    }
    text += '\n';
    for (std::size_t row = 0; row < rows; ++row) {
        text += QByteArray::number(static_cast<qulonglong>(row));
        for (const SeriesColumn& column : series) {
            text += '\t';
            if (row < column.points->Size()) {
                const ChartPoint& point = (*column.points)[row];
                text += Number(point.x) + '\t' + Number(point.y);
            } else {
                // Second tab of an empty pair: a series of 3 points still gives two tabs in row 3,
                // so the columns after it stay aligned.
                text += '\t';
            }
        }
        text += '\n';
    }
    return text;
}

bool WriteSeriesText(const QString& path, std::span<const SeriesColumn> series, QString* error) {
    const QByteArray text = SeriesText(series);
    QSaveFile file(path);
    // The order matters: commit is reached only after a full write and flush, and leaving without
    // it discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        !file.commit()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

} // namespace velmora::charts
