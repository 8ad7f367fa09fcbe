/*
 * Breaks a readout greedily: entries join the current line while the measured result fits, and
 * otherwise start the next.
 */
#include "app/charts/AnnotationWrap.h"

#include <QStringList>

namespace velmora::charts {

QString WrapAtGaps(const QString& text, int width,
                   const std::function<int(const QString&)>& widthOf) {
    if (widthOf(text) <= width) {
        return text;
    }
    QStringList lines;
    QString line;
    for (const QString& entry : text.split(kAnnotationGap, Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? entry : line + kAnnotationGap + entry;
        // At one unit per character and width 10, two four-character entries plus the gap measure
        // 12, so they are split.
        if (line.isEmpty() || widthOf(longer) <= width) {
            line = longer;
        } else {
            lines.append(line);
            line = entry;
        }
    }
    if (!line.isEmpty()) {
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora::charts
