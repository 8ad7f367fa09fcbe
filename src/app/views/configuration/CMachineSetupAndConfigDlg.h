#pragma once

#include "app/CControllerView.h"
#include "link/records/LightModuleReply.h"
#include "link/records/PlatenRecord.h"
#include "machine/EStopIndicators.h"
#include "machine/MachineIdentityForm.h"
#include "machine/PlatenCheck.h"

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora::app {

class IconLabel;

// The Configuration view: what the controller reports about firmware, boards, platen and
// lights, and the machine and platen configurators.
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
    std::uint8_t machineState() const { return m_machineState; }
    // Fills the configurator fields from the SN/model working copy.
    void fillIdentityFields();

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

    void onConnected();
    void onDisconnected();
    void showMachineState(std::uint8_t state);
    void showEStop();
    void rebuildVersionText();
    void showVersionText(const records::VersionRecord& versions);
    bool readLights();
    void platenCheck();
    void showPlatenCheck(bool present, const std::optional<machine::PlatenFields>& installed);
    void enableControls();
    void resetResultIcons();

    void machineListChanged(int index);
    void configureMachine(machine::ConfigureMode mode);
    void showIdentityResult(machine::ConfigureMode mode, bool ok);
    void deleteConfigFiles();
    void platenListChanged(int index);
    void configurePlaten(machine::ConfigureMode mode);
    void deletePlatenConfig();

    machine::EStopIndicators m_estop;
    std::uint8_t m_machineState = 0;
    records::PlatenRecord m_platenEdit;
    std::array<std::optional<records::LightModuleReply>, 4> m_lights;
    bool m_platenPresent = false;
    // A light came or went: the next version record rebuilds the version text.
    bool m_versionTextStale = false;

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
