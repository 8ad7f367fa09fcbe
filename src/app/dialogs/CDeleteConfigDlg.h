#pragma once

#include "machine/configuration/DeleteConfigForm.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;

namespace velmora::app {

// Chooses the configuration areas to erase and an optional backup file written first.
class CDeleteConfigDlg : public QDialog {
    Q_OBJECT
public:
    using Area = machine::DeleteArea;
    static constexpr Area kSnModel = Area::SnModel;
    static constexpr Area kAxisDefine = Area::AxisDefine;
    static constexpr Area kAxisTuning = Area::AxisTuning;
    static constexpr Area kAccessory = Area::Accessory;
    static constexpr Area kVolume = Area::Volume;
    static constexpr Area kUser = Area::User;

    explicit CDeleteConfigDlg(QWidget* parent = nullptr);

    void SetChecked(Area area, bool checked);
    // What the boxes and the path field ask for.
    machine::DeleteRequest Request() const;
    QLineEdit* PathField() const { return path_; }

private:
    void Browse();

    std::array<QCheckBox*, machine::kDeleteAreaCount> boxes_{};
    QLineEdit* path_;
};

} // namespace velmora::app
