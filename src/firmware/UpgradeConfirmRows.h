#pragma once

// The rows of the upgrade confirmation: one per component in depth-first order (a container
// followed by its children), at most ten. Only a top-level row carries a choice, and only while
// the engineering functions are unlocked; a child row mirrors the row of its container.

#include "firmware/PackageComponent.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace velmora::firmware {

struct UpgradeConfirmRow {
    QString name;
    QString identifierText;
    QString installedVersion;
    QString packageVersion;
    QString comparisonText;
    bool nested = false;
    bool checked = false;
    PackageComponent* component = nullptr; // top-level rows only: whose Allow flag it sets
};

class UpgradeConfirmRows {
public:
    static constexpr std::size_t kMaxRows = 10;

    UpgradeConfirmRows(std::vector<PackageComponent>& components, bool unlocked);

    const std::vector<UpgradeConfirmRow>& Rows() const { return rows_; }
    bool Enabled(std::size_t row) const;
    // Sets a top-level row and the child rows directly after it; other rows do not change.
    void SetChecked(std::size_t row, bool checked);
    // Writes the check states back to the Allow flags; true when a top-level component is
    // allowed, that is when there is something to send.
    bool Apply() const;

private:
    std::vector<UpgradeConfirmRow> rows_;
    bool unlocked_;
};

// One line per component after the upgrade: name, installed ">>>" packaged version and the
// comparison, for checking that every part took.
QStringList VersionCheckLines(const std::vector<PackageComponent>& components);

} // namespace velmora::firmware
