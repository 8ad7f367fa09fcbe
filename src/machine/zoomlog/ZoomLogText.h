#pragma once

// A zoom log's reconstruction as text: a header line ("index", then the eight signal titles) and
// one line per sample, the fields split by a tab (tsv) or a comma (csv); values in the shortest
// form that reads back as the same float, whatever the locale.

#include "machine/zoomlog/ZoomLogData.h"

#include <QTextStream>

namespace velmora::machine {

enum class ZoomTextFormat : std::uint8_t { Tsv, Csv };

void WriteZoomLogText(const ZoomLogData& data, ZoomTextFormat format, QTextStream& out);

// The same text in parts, for a log written a piece at a time: the header line, then each
// piece's lines, numbered from the index of the piece's first sample.
void WriteZoomLogHeader(ZoomTextFormat format, QTextStream& out);
void WriteZoomLogLines(const ZoomLogData& piece, std::size_t firstIndex, ZoomTextFormat format,
                       QTextStream& out);

} // namespace velmora::machine
