#pragma once

#include "firmware/UpgradeConfirmRows.h"

#include <QDialog>
#include <vector>

class QCheckBox;

namespace velmora::app {

// No Q_OBJECT: no signals of its own, and moc cannot read the firmware headers.
// "Upgrading Firmware...": every component of the package with its installed and packaged
// version and an Allow box. Only as many rows as the package has are built, so the dialog is
// as short as its content. The rules live in firmware::UpgradeConfirmRows.
class CUpgradeConfirm : public QDialog {
public:
    CUpgradeConfirm(std::vector<firmware::PackageComponent>& components, bool unlocked,
                    QWidget* parent = nullptr);

    // OK writes the boxes back to the Allow flags; true when the upgrade should go ahead, that
    // is OK was pressed and a top-level component is allowed.
    bool Confirm();

    QCheckBox* AllowBox(std::size_t row) const { return boxes_.at(row); }
    std::size_t RowCount() const { return boxes_.size(); }

private:
    void BoxToggled(std::size_t row, bool checked);
    void ShowChecks();

    firmware::UpgradeConfirmRows rows_;
    std::vector<QCheckBox*> boxes_;
};

} // namespace velmora::app
