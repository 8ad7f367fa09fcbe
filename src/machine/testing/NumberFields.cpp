/*
 * Turns numbers into text and typed text back into numbers with to_chars and from_chars, which
 * take no notice of any locale. Both formatters go through Format and both parsers through
 * ParseWhole, so a double field and a float field accept the same spellings and differ only in
 * range and precision.
 */
#include "machine/testing/NumberFields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace velmora::machine {
namespace {

// Room for any double in fixed notation with a handful of decimals (DBL_MAX has 309 digits).
constexpr std::size_t kTextRoom = 400;

QString Format(double value, std::chars_format form, int precision) {
    std::array<char, kTextRoom> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, form, precision);
    // An error means the text did not fit the buffer; the caller then gets a null string, not
    // cut-off digits.
    if (ec != std::errc{}) {
        return {};
    }
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

template <class T> std::optional<T> ParseWhole(QStringView text) {
    const QStringView trimmed = text.trimmed();
    std::string narrow;
    for (const QChar c : trimmed) {
        // The cast below holds only for ASCII, so a Unicode minus or a non-Latin digit refuses the
        // whole field.
        if (c.unicode() >= 0x80) {
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(c.unicode()));
    }
    // from_chars takes a minus but not a plus; a typed "+5" is a number all the same.
    std::size_t start = 0;
    if (!narrow.empty() && narrow.front() == '+') {
        start = 1;
        // Without this, "+-5" would lose its plus and read as -5.
        if (narrow.size() > 1 && narrow[1] == '-') {
            return std::nullopt;
        }
    }
    T value{};
    const char* first = narrow.data() + start;
    const char* last = narrow.data() + narrow.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // from_chars reads "inf" and "nan" without an error, so only the finite test refuses them.
    // "12mm" ends at the m, before last, and is refused too.
    if (ec != std::errc{} || end == first || end != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString FormatSignificant(double value, int digits) {
    return Format(value, std::chars_format::general, digits);
}

QString FormatFixed(double value, int decimals) {
    return Format(value, std::chars_format::fixed, decimals);
}

std::optional<double> ParseFieldDouble(QStringView text) {
    return ParseWhole<double>(text);
}

std::optional<float> ParseFieldFloat(QStringView text) {
    return ParseWhole<float>(text);
}

} // namespace velmora::machine
