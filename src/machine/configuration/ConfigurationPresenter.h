#pragma once

#include "link/records/LightModuleReply.h"
#include "link/records/PlatenRecord.h"
#include "link/records/VersionRecord.h"
#include "machine/configuration/MachineConfigurator.h"
#include "machine/configuration/PlatenCheck.h"
#include "machine/estop/EStopIndicators.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::link {
struct MachineStatus;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

class AccessGate;
class CommandPort;

// Texts for the configurator's fields; a field without a value is left as it is (the erased
// value of a block shows nothing new).
struct IdentityFieldTexts {
    std::optional<QString> serialNumber;
    std::optional<QString> machineName;
    std::optional<QString> modelName;
    std::optional<QString> modelType;
    std::optional<QString> setDate;
    std::optional<QString> expireDate;
    std::optional<QString> engineeringModel;
};

// Everything the Configuration view draws.
struct ConfigurationScreen {
    bool linkUp = false;
    QString linkText;
    QString caption;
    QString estopText;   // the machine state 6 text beside the pendant indicator
    QString versionText; // empty until the controller's versions have been read
    // Every control follows the link; the machine configurator needs the unlock as well, except
    // that an unconfigured machine opens its list, serial field, buttons and icons.
    bool identityFieldsEnabled = false; // machine name, model name, model type, Delete Config Files
    bool configureEnabled = false;      // machine list, serial, both buttons and their icons
    // Why controls are greyed, for their tooltips (empty when they are not): every control
    // while disconnected, the identity fields and the configure controls as above.
    QString controlsWhy;
    QString identityWhy;
    QString configureWhy;
    ResultIcon permanentIcon = ResultIcon::Neutral;
    ResultIcon temporaryIcon = ResultIcon::Neutral;
    PlatenCheckResult platen;
    bool pollingWanted = false; // while the link is up (an upgrade pauses the whole scheduler)
};

// The Configuration view's rules: what it shows for the link, the status, the versions and the
// platen, which controls it enables, and what its configurators and its poll tick send.
class ConfigurationPresenter {
public:
    ConfigurationPresenter(CommandPort& port, config::ParameterStore& store,
                           const AccessGate& access, EStopWarning& warning);

    static QStringList MachineListItems();
    static QStringList PlatenListItems();

    const ConfigurationScreen& Screen() const { return screen_; }
    const EStopIndicator& PendantIndicator() const {
        return estop_.Indicator(EStopSource::Pendant);
    }
    std::uint8_t MachineState() const { return machineState_; }
    // Field texts the view has not taken yet; taking them clears them.
    IdentityFieldTexts TakeIdentityFields();
    // A message the user must see (empty when none); taking it clears it.
    QString TakeMessage();

    // Lifecycle and controller events.
    void SetUp();
    void OnConnected();
    void OnDisconnected();
    void OnStatus(const link::MachineStatus& status);
    // The replies of a poll tick after the status (the poll scheduler reads them in this order):
    // the light modules, then the version record, then the platen identity. A light module that
    // came or went rebuilds the version text from the version record that follows.
    void OnLightModules(const std::array<std::optional<records::LightModuleReply>, 4>& modules);
    void OnVersions(const records::VersionRecord& versions);
    void OnPlatenIdentity(bool platenPresent, const std::optional<records::PlatenRecord>& identity);
    void EngineeringUnlocked();
    void RefreshAfterLoad();

    // Machine configurator.
    void MachineListChanged(int index);
    void ConfigureMachine(ConfigureMode mode, const MachineIdentityForm& form, int listIndex,
                          std::uint32_t now);

    // Platen configurator; the view reports the serial field as it is typed.
    void PlatenSerialEdited(const QString& text) { platenSerial_ = text; }
    void PlatenListChanged(int index);
    void ConfigurePlaten(ConfigureMode mode, int listIndex);
    void DeletePlatenConfig();

private:
    void ReadLights();
    void RebuildVersionText();
    void CheckPlaten();
    void ShowPlaten(bool present, const std::optional<PlatenFields>& installed);
    void FillIdentityFields();
    void EnableControls();
    void ExplainGreyed();

    CommandPort& port_;
    config::ParameterStore& store_;
    const AccessGate& access_;
    EStopIndicators estop_;
    ConfigurationScreen screen_;
    IdentityFieldTexts pendingFields_;
    QString message_;
    std::uint8_t machineState_ = 0;
    std::array<std::optional<records::LightModuleReply>, 4> lights_;
    bool versionTextStale_ = false; // a light came or went since the version text was built
    records::PlatenRecord platenEdit_;
    QString platenSerial_;
    ModelChoice chosenModel_;
    int chosenModelIndex_ = 0;
};

} // namespace velmora::machine
