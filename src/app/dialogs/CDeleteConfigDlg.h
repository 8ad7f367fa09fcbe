#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;

namespace velmora::app {

// Chooses the configuration areas to erase and an optional backup file written first.
class CDeleteConfigDlg : public QDialog {
    Q_OBJECT
public:
    // The areas in the order they are erased.
    enum Area { SnModel, AxisDefine, AxisTuning, Accessory, Volume, User, AreaCount };

    explicit CDeleteConfigDlg(QWidget* parent = nullptr);

    bool isChecked(Area area) const;
    void setChecked(Area area, bool checked);
    // The backup path as typed, with ".spiheader" added when it has another ending.
    QString backupPath() const;
    QLineEdit* pathField() const { return m_path; }

private:
    void browse();

    std::array<QCheckBox*, AreaCount> m_boxes{};
    QLineEdit* m_path;
};

} // namespace velmora::app
