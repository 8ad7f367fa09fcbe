#pragma once

// The rules of the platen tuning dialog: the fourteen edits of the platen's tuning record
// (read when the dialog opens and on Load Params, written on Save Params), the open, close and
// back-off moves, and the status and fault indicators of the forwarded machine status.

#include "link/MachineStatus.h"
#include "link/records/PlatenParams.h"
#include "machine/platen/PlatenBits.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace velmora::machine {

class CommandPort;
enum class PlatenMove : std::uint8_t;

// The edits in record order: the closing move's six, the opening move's six, acceleration and
// current limit.
inline constexpr std::size_t kPlatenFields = 14;
inline constexpr std::size_t kPlatenMoveFields = 6;
inline constexpr std::size_t kPlatenAccelerationField = 12;
inline constexpr std::size_t kPlatenCurrentLimitField = 13;
// Row titles of a move's edits and their units.
inline constexpr std::array<const char*, kPlatenMoveFields> kPlatenMoveRows = {
    "Near Limit", "Lift-off", "Rapid", "Near Limit Buffer", "Lift-off Length", "Upper Limit"};
inline constexpr std::array<const char*, kPlatenMoveFields> kPlatenMoveUnits = {"%",  "%",  "%",
                                                                                "mm", "mm", "mm"};

enum class PlatenIndicator : std::uint8_t { Neutral, Green, Red };

struct PlatenTuningScreen {
    std::array<QString, kPlatenFields> fields;
    std::array<PlatenIndicator, kPlatenStatusLabels.size()> status{};
    std::array<PlatenIndicator, kPlatenFaultLabels.size()> faults{};
    // Load Params and Save Params: with engineering access.
    bool parameterButtons = false;
    // The outcome of the last read, write or move.
    QString message;
};

class PlatenTuningPresenter {
public:
    // accessGranted: whether engineering access has been granted; now: seconds since 1970.
    PlatenTuningPresenter(CommandPort& port, std::function<bool()> accessGranted,
                          std::function<std::uint32_t()> now);

    const PlatenTuningScreen& Screen() const { return screen_; }
    // The full title of an edit ("Closing Near Limit", "Acceleration").
    static QString FieldTitle(std::size_t field);

    // Opening and Load Params: read the record and fill the edits; false when it could not be
    // read (the edits are emptied).
    bool Load();
    void FieldEdited(std::size_t field, const QString& text);
    // Writes the edits as a record stamped with the time and its sum. An edit that does not
    // hold a number in its field's range refuses the whole write.
    bool Save();
    // A move the controller refuses says why as far as the last status tells, with the remedy.
    bool Move(PlatenMove move);

    void OnStatus(const link::MachineStatus& status);
    void OnPlatenStatus(std::uint16_t status, std::uint16_t faults);
    void RefreshAccess();

private:
    void Show(const records::PlatenParams& params);

    CommandPort& port_;
    std::function<bool()> accessGranted_;
    std::function<std::uint32_t()> now_;
    PlatenTuningScreen screen_;
    std::uint16_t lastFaults_ = 0;
};

} // namespace velmora::machine
