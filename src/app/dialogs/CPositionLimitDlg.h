#pragma once

#include "machine/volume/VolumeDataText.h"

#include <QDialog>

class QLineEdit;

namespace velmora::app {

// "Volume Data": per axis the physical and software travel limits and the nominal and
// calibrated leads, read-only. The texts come from machine::FormatVolumeData.
class CPositionLimitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPositionLimitDlg(const machine::VolumeDataTexts& texts, QWidget* parent = nullptr);

    // Opens the dialog modally over parent without waiting for it to close; a Volume Data
    // dialog already open there shows the new texts instead.
    static CPositionLimitDlg* OpenOver(QWidget* parent, const machine::VolumeDataTexts& texts);

    void Show(const machine::VolumeDataTexts& texts);
    // The edit of a control id (1147 to 1158, 1458 to 1463); nullptr for any other id.
    QLineEdit* Edit(int id) const;

private:
    // Per axis: the physical, software and lead rows, each with its left and right edit.
    std::array<std::array<std::array<QLineEdit*, 2>, 3>, 3> edits_{};
};

} // namespace velmora::app
