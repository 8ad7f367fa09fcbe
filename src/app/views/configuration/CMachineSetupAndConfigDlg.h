/*
 * Declares a controller view that receives link, status, light-module, version and platen-identity
 * notifications through overrides and presents them in Qt controls. State and decisions sit in one
 * presenter held by value, while the view keeps pointers to the labels, fields and buttons it
 * works with. Layout building is split into one information group and two configurator groups,
 * separate from the drawing methods. The control pointers start null, so the layout has to be
 * built before anything draws to them or reads from them.
 */
#pragma once

#include "app/CControllerView.h"
#include "machine/configuration/ConfigurationPresenter.h"

// Pointers are all this header needs of these widget classes, so forward declarations suffice;
// code that calls into them must include the full Qt headers.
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

    void InitialUpdate() override;
    void EngineeringUnlocked() override;
    void RefreshAfterLoad() override;

    QString VersionText() const;
    QString EstopText() const;
    QString LinkText() const;
    // Asks the presenter on each call, so the view holds no second copy of the state that could
    // fall behind.
    std::uint8_t MachineState() const { return presenter_.MachineState(); }

    void OnLinkUp() override;
    void OnLinkDown() override;
    void OnStatus(const link::MachineStatus& status) override;
    void OnLightModules(const machine::LightModules& modules) override;
    void OnVersions(const records::VersionRecord& versions) override;
    void OnPlatenIdentity(bool platenPresent,
                          const machine::OptionalPlatenRecord& identity) override;

private:
    void BuildLayout();
    QGroupBox* BuildInformation();
    QGroupBox* BuildMachineConfigurator();
    QGroupBox* BuildPlatenConfigurator();

    void Draw();
    void DrawIdentityFields();
    void ConfigureMachine(machine::ConfigureMode mode);

    // Held by value, which is why its header is included above instead of a forward declaration;
    // it lives as long as the view.
    machine::ConfigurationPresenter presenter_;

    QLabel* linkText_ = nullptr;
    IconLabel* linkIcon_ = nullptr;
    QLabel* estopText_ = nullptr;
    QLabel* pendantLine_ = nullptr;
    IconLabel* estopIcon_ = nullptr;
    QPlainTextEdit* versionText_ = nullptr;

    QGroupBox* machineGroup_ = nullptr;
    QComboBox* machineList_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLineEdit* machineName_ = nullptr;
    QLineEdit* modelName_ = nullptr;
    QLineEdit* modelType_ = nullptr;
    QLineEdit* setDate_ = nullptr;
    QLineEdit* expireDate_ = nullptr;
    QLineEdit* engineering_ = nullptr;
    QPushButton* permanent_ = nullptr;
    QPushButton* temporary_ = nullptr;
    IconLabel* permanentIcon_ = nullptr;
    IconLabel* temporaryIcon_ = nullptr;
    QPushButton* deleteConfigs_ = nullptr;

    QGroupBox* platenGroup_ = nullptr;
    QComboBox* platenList_ = nullptr;
    QLineEdit* platenSerial_ = nullptr;
    QPushButton* platenPermanent_ = nullptr;
    QPushButton* platenTemporary_ = nullptr;
    IconLabel* platenPermanentIcon_ = nullptr;
    IconLabel* platenTemporaryIcon_ = nullptr;
    QPushButton* platenDelete_ = nullptr;
};

} // namespace velmora::app
