#include "machine/zoomlog/ZoomLogText.h"

#include <charconv>

namespace velmora::machine {
namespace {
void PutFloat(float value, QTextStream& out) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    out << QLatin1StringView(text.data(), end - text.data());
}
} // namespace

void WriteZoomLogText(const ZoomLogData& data, ZoomTextFormat format, QTextStream& out) {
    const QLatin1Char separator(format == ZoomTextFormat::Csv ? ',' : '\t');
    out << "index";
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        out << separator << ZoomSignalInfoOf(i).title;
    }
    out << '\n';
    for (std::size_t k = 0; k < data.Count(); ++k) {
        out << k;
        for (const auto& signal : data.series) {
            out << separator;
            PutFloat(signal[k], out);
        }
        out << '\n';
    }
}

} // namespace velmora::machine
