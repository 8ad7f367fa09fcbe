#pragma once

#include <QDialog>

class QLineEdit;

namespace velmora::app {

// "Y Axis Range Setting": the Minimum and Maximum of one series axis of the tuning plot. The
// values given at opening are shown and kept; Reset Range puts them back. OK reads both edits
// (text that is not a number reads as 0).
class CTuningRangeSettingDlg : public QDialog {
    Q_OBJECT
public:
    CTuningRangeSettingDlg(double minimum, double maximum, QWidget* parent = nullptr);

    // The values as read by OK (before it, the ones given at opening).
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }

    void accept() override;

private:
    void ResetRange();

    double initialMinimum_;
    double initialMaximum_;
    double minimum_;
    double maximum_;
    QLineEdit* minimumEdit_;
    QLineEdit* maximumEdit_;
};

} // namespace velmora::app
