// libFuzzer target: the settings file's text functions (decode, section and key search, set).
#include "config/settings/SettingsText.h"

#include <cstdlib>

using namespace velmora::config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto text = DecodeSettingsFile(bytes);
    // Bytes that do not decode are an ordinary outcome, not a failure.
    if (!text) {
        return 0;
    }
    // Compares text, not bytes, so the encoding may differ from the input. A second decode that
    // yields nothing also counts as unequal and aborts.
    if (DecodeSettingsFile(EncodeSettingsFile(*text)) != *text) {
        std::abort();
    }
    // Each section starts from a fresh copy of the text, so the first edit cannot help the second.
    for (const QString& section : {QStringLiteral("Open/Save"), QStringLiteral("A")}) {
        QString edited = *text;
        auto body = FindSectionBody(edited, section);
        if (!body) {
            body = AppendSection(edited, section);
        }
        (void)FindValue(edited, *body, QStringLiteral("k"));
        SetValue(edited, *body, QStringLiteral("TuneConfigPath"), QStringLiteral("/x/y.configxml"));
        // What was set must read back from the same section.
        const auto again = FindSectionBody(edited, section);
        const auto value =
            again ? FindValue(edited, *again, QStringLiteral("TuneConfigPath")) : std::nullopt;
        // The start and length index the edited text, so they must come from a search made after
        // SetValue.
        if (!value || edited.mid(value->start, value->length) != QStringLiteral("/x/y.configxml")) {
            std::abort();
        }
    }
    return 0;
}
