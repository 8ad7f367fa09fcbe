#pragma once

// "Y Axis Range Settings": three rows (Axis X, Axis Y, Axis Z), each with a minimum and a
// maximum. The six values given at opening are kept; Reset Range puts them back; OK reads the six
// edits (anything that is not a number as 0).

#include <QDialog>
#include <array>

class QLineEdit;

namespace velmora::app {

struct AxisRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

class CReconstructRangeSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t kRows = 3;
    using Ranges = std::array<AxisRange, kRows>;

    explicit CReconstructRangeSettingsDlg(const Ranges& ranges, QWidget* parent = nullptr);

    // The values as the edits hold them; after OK, what the caller takes.
    Ranges Values() const;
    QLineEdit* MinimumEdit(std::size_t row) const { return edits_.at(row * 2); }
    QLineEdit* MaximumEdit(std::size_t row) const { return edits_.at(row * 2 + 1); }

private:
    void Show(const Ranges& ranges);

    Ranges given_;
    std::array<QLineEdit*, kRows * 2> edits_{};
};

} // namespace velmora::app
