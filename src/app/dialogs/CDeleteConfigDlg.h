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
    static constexpr Area SnModel = Area::SnModel;
    static constexpr Area AxisDefine = Area::AxisDefine;
    static constexpr Area AxisTuning = Area::AxisTuning;
    static constexpr Area Accessory = Area::Accessory;
    static constexpr Area Volume = Area::Volume;
    static constexpr Area User = Area::User;

    explicit CDeleteConfigDlg(QWidget* parent = nullptr);

    void setChecked(Area area, bool checked);
    // What the boxes and the path field ask for.
    machine::DeleteRequest request() const;
    QLineEdit* pathField() const { return path_; }

private:
    void browse();

    std::array<QCheckBox*, machine::kDeleteAreaCount> boxes_{};
    QLineEdit* path_;
};

} // namespace velmora::app
