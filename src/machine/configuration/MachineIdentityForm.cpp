/*
 * Checks the typed identity before it is used: lengths and the required serial number in one
 * function, the number in Model Type in the other.
 */
#include "machine/configuration/MachineIdentityForm.h"

namespace velmora::machine {

namespace {
constexpr qsizetype kMaxNameLength = 15;
}

bool IdentityFieldsAcceptable(const MachineIdentityForm& form, ConfigureMode mode) {
    if (form.serialNumber.size() > kMaxNameLength || form.machineName.size() > kMaxNameLength ||
        form.modelName.size() > kMaxNameLength) {
        return false;
    }
    return mode != ConfigureMode::Permanently || !form.serialNumber.isEmpty();
}

std::optional<std::uint32_t> ParseModelType(const QString& text) {
    std::uint64_t value = 0;
    for (const QChar c : text) {
        // Comparing with '0' and '9' refuses signs, spaces and the digits of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        // Checked after each digit, so value cannot overflow its 64 bits however long the text is:
        // "4294967295" passes, "4294967296" does not.
        if (value > 0xFFFFFFFFULL) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace velmora::machine
