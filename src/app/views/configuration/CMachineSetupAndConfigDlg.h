#pragma once

#include "app/CControllerView.h"
#include "machine/configuration/ConfigurationPresenter.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora::app {

class IconLabel;

// The Configuration view: what the controller reports about firmware, boards, platen and
// lights, and the machine and platen configurators. The presenter holds the rules; this widget
// binds the controls to it and draws what it decides.
class CMachineSetupAndConfigDlg : public CControllerView {
    Q_OBJECT
public:
    explicit CMachineSetupAndConfigDlg(CMainFrame& frame);

    void initialUpdate() override;
    void engineeringUnlocked() override;
    void refreshAfterLoad() override;

    QString versionText() const;
    QString estopText() const;
    QString linkText() const;
    std::uint8_t machineState() const { return presenter_.MachineState(); }

    void OnLinkUp() override;
    void OnLinkDown() override;
    void OnStatus(const link::MachineStatus& status) override;
    void OnLightModules(const machine::LightModules& modules) override;
    void OnVersions(const records::VersionRecord& versions) override;
    void OnPlatenIdentity(bool platenPresent,
                          const machine::OptionalPlatenRecord& identity) override;

private:
    void buildLayout();
    QGroupBox* buildInformation();
    QGroupBox* buildMachineConfigurator();
    QGroupBox* buildPlatenConfigurator();

    void Draw();
    void DrawIdentityFields();
    void configureMachine(machine::ConfigureMode mode);

    machine::ConfigurationPresenter presenter_;

    QLabel* m_linkText = nullptr;
    IconLabel* m_linkIcon = nullptr;
    QLabel* m_estopText = nullptr;
    QLabel* m_pendantLine = nullptr;
    IconLabel* m_estopIcon = nullptr;
    QPlainTextEdit* m_versionText = nullptr;

    QGroupBox* m_machineGroup = nullptr;
    QComboBox* m_machineList = nullptr;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_machineName = nullptr;
    QLineEdit* m_modelName = nullptr;
    QLineEdit* m_modelType = nullptr;
    QLineEdit* m_setDate = nullptr;
    QLineEdit* m_expireDate = nullptr;
    QLineEdit* m_engineering = nullptr;
    QPushButton* m_permanent = nullptr;
    QPushButton* m_temporary = nullptr;
    IconLabel* m_permanentIcon = nullptr;
    IconLabel* m_temporaryIcon = nullptr;
    QPushButton* m_deleteConfigs = nullptr;

    QGroupBox* m_platenGroup = nullptr;
    QComboBox* m_platenList = nullptr;
    QLineEdit* m_platenSerial = nullptr;
    QPushButton* m_platenPermanent = nullptr;
    QPushButton* m_platenTemporary = nullptr;
    IconLabel* m_platenPermanentIcon = nullptr;
    IconLabel* m_platenTemporaryIcon = nullptr;
    QPushButton* m_platenDelete = nullptr;
};

} // namespace velmora::app
