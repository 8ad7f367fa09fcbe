#pragma once

#include <QString>
#include <optional>

namespace velmora::machine {

enum class ResultIcon { Neutral, Success, Failure };

// The platen identity as compared by the platen check (names as text, serial absent when the
// controller holds the erased value).
struct PlatenFields {
    std::optional<QString> serialNumber;
    QString deviceName;
    QString modelName;
    unsigned modelCode = 0;
};

// What the platen configurator shows after a check.
struct PlatenCheckResult {
    ResultIcon permanently = ResultIcon::Neutral;
    ResultIcon temporarily = ResultIcon::Neutral;
    // The serial field's new text; nothing leaves it as typed.
    std::optional<QString> serialField;
    bool controlsEnabled = false;
    bool deleteEnabled = false;
    // Why they are greyed, for their tooltips; empty when they are not.
    QString controlsWhy;
    QString deleteWhy;
};

// present: the version record reports a platen. installed: the identity read from it (nothing
// when the read failed). edited: the record the configurator would write.
PlatenCheckResult CheckPlaten(bool present, const std::optional<PlatenFields>& installed,
                              const PlatenFields& edited, const QString& serialField,
                              bool engineeringUnlocked);

} // namespace velmora::machine
