#pragma once

// "Synchronization Settings": the signals with their edges and delays, the trigger generator,
// the routing over the LB <--> ZB channels, "Save Trigger Data to File" and the conversion of a
// recording to text. The form holds every rule; this dialog shows it after each click and, on
// OK, keeps the record the form rebuilt.

#include "link/records/SyncSettings.h"
#include "machine/triggers/SyncSettingsForm.h"

#include <QDialog>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora::app {

class CTriggerSourceSelectDlg : public QDialog {
    Q_OBJECT
public:
    // channelInputs: the tool's LB <-- ZB input words, which name the routed inputs when a
    // recording is converted; logFolder: where the file chooser of the conversion starts.
    CTriggerSourceSelectDlg(const machine::SyncSettingsForm& form,
                            std::array<std::uint16_t, 2> channelInputs, QString logFolder,
                            QWidget* parent = nullptr);

    // After OK: the record the form rebuilt, and the state of "Save Trigger Data to File".
    const records::SyncSettings& Settings() const { return settings_; }
    bool SaveToFile() const { return form_.SaveToFile(); }

    void accept() override;

private:
    struct SignalRow {
        QCheckBox* box = nullptr;
        QRadioButton* rising = nullptr;
        QRadioButton* falling = nullptr;
        QLineEdit* delay = nullptr;
    };

    QGroupBox* BuildSignals(std::size_t first, std::size_t last, bool withHalt,
                            const QString& title);
    void AddSignalRow(QGridLayout* grid, int row, machine::SyncSignal signal);
    QGroupBox* BuildTrigger();
    QGroupBox* BuildChannels();
    QRadioButton* AddEdgePair(QGridLayout* grid, int row, int id, QRadioButton*& falling);
    void ConvertLog();
    // Shows the form: every check, choice, text and enabled state.
    void Show();

    machine::SyncSettingsForm form_;
    std::array<std::uint16_t, 2> channelInputs_;
    QString logFolder_;
    records::SyncSettings settings_;

    QCheckBox* none_ = nullptr;
    std::array<SignalRow, machine::kSyncSignalCount> signals_{};
    QLabel* haltLabel_ = nullptr;
    QRadioButton* haltRising_ = nullptr;
    QRadioButton* haltFalling_ = nullptr;
    std::array<QRadioButton*, 5> modes_{};
    QLineEdit* hz_ = nullptr;
    QLineEdit* count_ = nullptr;
    std::array<QLineEdit*, machine::kSyncDelayCount> delays_{};
    // [channel][output j]
    std::array<std::array<QCheckBox*, machine::kSyncOutputCount>, 2> outputs_{};
    // [channel][0 = "None", 1 + k = input k]
    std::array<std::array<QRadioButton*, machine::kSyncInputCount + 1>, 2> inputs_{};
    QCheckBox* saveToFile_ = nullptr;
};

} // namespace velmora::app
