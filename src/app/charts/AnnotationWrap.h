#pragma once

// A chart's one-line readout ("LinPosCmd: 105179    LinPosSrc: 105057    ...") broken into
// lines at its wide gaps (four spaces) so it stays inside the plot on a narrow window.

#include <QString>
#include <functional>

namespace velmora::charts {

inline const QString kAnnotationGap = QStringLiteral("    ");

// The text unchanged when it fits in width; otherwise its entries (the pieces between gaps)
// on as few lines as keep each line within width, in order, lines joined by '\n' and ending
// without a gap. An entry wider than width alone gets a line of its own. widthOf measures a
// line in the same units as width.
QString WrapAtGaps(const QString& text, int width,
                   const std::function<int(const QString&)>& widthOf);

} // namespace velmora::charts
