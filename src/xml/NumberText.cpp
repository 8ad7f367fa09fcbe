#include "xml/NumberText.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>

namespace xmlc {
namespace {

// The ASCII prefix of text after C's white space, as a narrow string for <charconv>; the first
// character outside ASCII ends it, as it would end any number.
std::string NumberPrefix(QStringView text) {
    qsizetype at = 0;
    const auto isCSpace = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (at < text.size() && isCSpace(text[at].unicode())) {
        ++at;
    }
    std::string narrow;
    for (; at < text.size() && text[at].unicode() < 0x80; ++at) {
        narrow.push_back(static_cast<char>(text[at].unicode()));
    }
    return narrow;
}

// Splits an optional sign off s; returns true for a minus.
bool TakeSign(std::string& s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        const bool negative = s.front() == '-';
        s.erase(0, 1);
        return negative;
    }
    return false;
}

template <class T> std::optional<T> ParseReal(QStringView text) {
    std::string s = NumberPrefix(text);
    // from_chars takes a minus but not a plus; strtod takes both.
    if (!s.empty() && s.front() == '+') {
        s.erase(0, 1);
        if (!s.empty() && s.front() == '-') {
            return std::nullopt;
        }
    }
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end == s.data()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> ParseUnsigned(QStringView text, std::uint64_t max) {
    std::string s = NumberPrefix(text);
    const bool negative = TakeSign(s);
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc{} || end == s.data() || magnitude > max) {
        return std::nullopt;
    }
    if (negative && magnitude != 0) {
        return max - magnitude + 1; // two's-complement negation within the type's width
    }
    return magnitude;
}

} // namespace

QString FormatReal(double value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, 6);
    if (ec != std::errc{}) {
        return {};
    }
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString FormatUnsigned(std::uint64_t value) {
    return QString::number(value);
}

std::optional<double> ParseDouble(QStringView text) {
    return ParseReal<double>(text);
}

std::optional<float> ParseFloat(QStringView text) {
    return ParseReal<float>(text);
}

std::optional<std::uint32_t> ParseU32(QStringView text) {
    const auto value = ParseUnsigned(text, std::numeric_limits<std::uint32_t>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint64_t> ParseU64(QStringView text) {
    return ParseUnsigned(text, std::numeric_limits<std::uint64_t>::max());
}

} // namespace xmlc
