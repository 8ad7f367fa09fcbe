/*
 * Compares the platen's stored identity with the edited record and derives the icons, the serial
 * text, the enabled controls and the reasons for greyed ones. It works from its arguments alone
 * and keeps no state, so a change of any input needs a new call.
 */
#include "machine/configuration/PlatenCheck.h"

#include "machine/ControlTips.h"

namespace velmora::machine {

namespace {

bool SameModel(const PlatenFields& a, const PlatenFields& b) {
    return a.deviceName == b.deviceName && a.modelName == b.modelName && a.modelCode == b.modelCode;
}

} // namespace

PlatenCheckResult CheckPlaten(bool present, const std::optional<PlatenFields>& installed,
                              const PlatenFields& edited, const QString& serialField,
                              bool engineeringUnlocked) {
    PlatenCheckResult result;
    // Returning here leaves serialField without a value, so the typed serial stays, and both icons
    // remain neutral.
    if (!present || !installed) {
        result.controlsWhy =
            present ? QStringLiteral("Greyed: the platen's identity could not be read.")
                    : QStringLiteral("Greyed: the controller reports no platen.");
        result.deleteWhy = result.controlsWhy;
        return result;
    }
    QString serial = serialField;
    // Whether the platen holds a serial decides which icon can show success: without one, the
    // temporary icon needs only a matching model; with one, the permanent icon needs the same
    // serial as well.
    if (!installed->serialNumber) {
        result.temporarily =
            SameModel(*installed, edited) ? ResultIcon::Success : ResultIcon::Neutral;
        serial.clear();
    } else {
        result.permanently =
            SameModel(*installed, edited) && installed->serialNumber == edited.serialNumber
                ? ResultIcon::Success
                : ResultIcon::Neutral;
        serial = *installed->serialNumber;
    }
    result.serialField = serial;
    // A well-formed serial is editable only after the unlock; anything else stays open so the
    // field can be corrected, but there is then nothing valid to delete.
    if (!serial.isEmpty() && serial.size() <= 15) {
        result.controlsEnabled = engineeringUnlocked;
        result.deleteEnabled = engineeringUnlocked;
        result.controlsWhy = GreyedReason(Needs::Unlock, true, engineeringUnlocked);
        result.deleteWhy = result.controlsWhy;
    } else {
        result.controlsEnabled = true;
        result.deleteEnabled = false;
        result.deleteWhy =
            QStringLiteral("Greyed: the platen's serial number must have 1 to 15 characters.");
    }
    return result;
}

} // namespace velmora::machine
