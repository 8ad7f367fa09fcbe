#pragma once

#include "machine/platen/PlatenTuningPresenter.h"

#include <QDialog>
#include <array>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::app {

class IconLabel;

// "Platen Tuning": the platen's closing and opening moves, its acceleration and current limit,
// its moves and its status and fault bits. It reads the parameters when it opens; its owner
// forwards every machine status while it is open (OnStatus, or OnPlatenStatus with the two
// words).
class CPlatenTuningDlg : public QDialog {
    Q_OBJECT
public:
    // port: what the dialog sends through. accessGranted: whether engineering access has been
    // granted. now: seconds since 1970 for the record's time stamp.
    CPlatenTuningDlg(machine::CommandPort& port, std::function<bool()> accessGranted,
                     std::function<std::uint32_t()> now, QWidget* parent = nullptr);

    void OnStatus(const link::MachineStatus& status);
    void OnPlatenStatus(std::uint16_t status, std::uint16_t faults);

    const machine::PlatenTuningPresenter& Presenter() const { return presenter_; }
    // The edit of field (record order), the indicators and the buttons by control id.
    QLineEdit* Field(std::size_t field) const { return fields_.at(field); }
    IconLabel* StatusIcon(std::size_t bit) const { return status_.at(bit); }
    IconLabel* FaultIcon(std::size_t bit) const { return faults_.at(bit); }
    QPushButton* Button(int id) const;

protected:
    // Enter in an edit belongs to the edit; it never closes the dialog through its OK button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildFields();
    QWidget* BuildIndicators();
    QWidget* BuildButtons();
    void ShowScreen();

    machine::PlatenTuningPresenter presenter_;
    std::array<QLineEdit*, machine::kPlatenFields> fields_{};
    std::array<IconLabel*, machine::kPlatenStatusLabels.size()> status_{};
    std::array<IconLabel*, machine::kPlatenFaultLabels.size()> faults_{};
    std::map<int, QPushButton*> buttons_;
    QLabel* message_ = nullptr;
};

} // namespace velmora::app
