/*
 * Flattens the component tree into rows with check marks and writes the marks back. Building the
 * rows copies each allow flag into a row, SetChecked changes rows alone, and Apply stores the
 * result in the components. Top-level rows point into the caller's vector, so it must outlive the
 * rows and not be resized meanwhile.
 */
#include "firmware/UpgradeConfirmRows.h"

#include <QStringList>

namespace velmora::firmware {

namespace {

void Collect(std::vector<PackageComponent>& components, bool topLevel,
             std::vector<UpgradeConfirmRow>& rows) {
    for (PackageComponent& c : components) {
        if (rows.size() == UpgradeConfirmRows::kMaxRows) {
            return;
        }
        // Children directly follow their parent, which SetChecked relies on. Their null component
        // marks them as not selectable by themselves.
        rows.push_back({c.name, c.identifierText, c.installedVersion, c.packageVersion,
                        c.comparisonText, !topLevel, c.allow, topLevel ? &c : nullptr});
        Collect(c.children, false, rows);
    }
}

void Lines(const std::vector<PackageComponent>& components, QStringList& lines) {
    for (const PackageComponent& c : components) {
        lines << QStringLiteral("%1  %2  >>>  %3  %4")
                     .arg(c.name, c.installedVersion, c.packageVersion, c.comparisonText);
        Lines(c.children, lines);
    }
}

} // namespace

UpgradeConfirmRows::UpgradeConfirmRows(std::vector<PackageComponent>& components, bool unlocked)
    : unlocked_(unlocked) {
    Collect(components, true, rows_);
}

bool UpgradeConfirmRows::Enabled(std::size_t row) const {
    return unlocked_ && row < rows_.size() && rows_[row].component != nullptr;
}

void UpgradeConfirmRows::SetChecked(std::size_t row, bool checked) {
    if (!Enabled(row)) {
        return;
    }
    rows_[row].checked = checked;
    // Stops at the next top-level row: with A, a1, a2, B, checking A marks a1 and a2 but not B.
    for (std::size_t child = row + 1; child < rows_.size() && rows_[child].nested; ++child) {
        rows_[child].checked = checked;
    }
}

bool UpgradeConfirmRows::Apply() const {
    bool any = false;
    for (const UpgradeConfirmRow& row : rows_) {
        // Nested rows are skipped, so the allow flags of children stay as they were; the result is
        // false when no top-level row is checked.
        if (row.component != nullptr) {
            row.component->allow = row.checked;
            any = any || row.checked;
        }
    }
    return any;
}

QStringList VersionCheckLines(const std::vector<PackageComponent>& components) {
    QStringList lines;
    Lines(components, lines);
    return lines;
}

} // namespace velmora::firmware
