/*
 * Turns zoom log samples into delimited text on a stream. The whole-log writer calls the same
 * header and line functions that a piecewise caller uses, so both routes give the same text as
 * long as each piece's first index continues from the piece before.
 */
#include "machine/zoomlog/ZoomLogText.h"

#include <charconv>

namespace velmora::machine {
namespace {
// The shortest form of a float fits easily in 32 characters. to_chars writes no terminator, so the
// length comes from its end pointer.
void PutFloat(float value, QTextStream& out) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    out << QLatin1StringView(text.data(), end - text.data());
}

QLatin1Char Separator(ZoomTextFormat format) {
    return QLatin1Char(format == ZoomTextFormat::Csv ? ',' : '\t');
}
} // namespace

void WriteZoomLogHeader(ZoomTextFormat format, QTextStream& out) {
    out << "index";
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        out << Separator(format) << ZoomSignalInfoOf(i).title;
    }
    out << '\n';
}

void WriteZoomLogLines(const ZoomLogData& piece, std::size_t firstIndex, ZoomTextFormat format,
                       QTextStream& out) {
    const QLatin1Char separator = Separator(format);
    for (std::size_t k = 0; k < piece.Count(); ++k) {
        // The sum is formed before the output: firstIndex 1000 and k 2 write 1002.
        out << firstIndex + k;
        for (const auto& signal : piece.series) {
            out << separator;
            PutFloat(signal[k], out);
        }
        out << '\n';
    }
}

void WriteZoomLogText(const ZoomLogData& data, ZoomTextFormat format, QTextStream& out) {
    WriteZoomLogHeader(format, out);
    WriteZoomLogLines(data, 0, format, out);
}

} // namespace velmora::machine
