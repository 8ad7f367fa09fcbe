/*
 * Keeps the state of the configuration screen: link events and user actions come in, and screen_
 * goes out together with pending field texts and a message that are each taken once. SetUp puts
 * the disconnected state in place; OnConnected and OnDisconnected then switch it, and the other
 * events refresh parts of it while the link is up. List choices only prepare chosenModel_ and
 * platenEdit_, and the controller is written when a configure or delete method is called.
 * EnableControls decides what is usable, and ExplainGreyed must follow such a change because its
 * texts depend on it.
 */
#include "machine/configuration/ConfigurationPresenter.h"

#include "config/ParameterStore.h"
#include "link/MachineStatus.h"
#include "machine/CommandPort.h"
#include "machine/ControlTips.h"
#include "machine/MachineStateText.h"
#include "machine/access/AccessGate.h"
#include "machine/catalogue/MachineModels.h"
#include "machine/catalogue/PlatenModels.h"
#include "machine/configuration/VersionText.h"

#include <QDateTime>
#include <algorithm>

namespace velmora::machine {

namespace {

// The machine state in which Configure is usable without the engineering unlock.
constexpr std::uint8_t kUnconfigured = 1;
// All bits set marks a 32-bit identity field as erased, which is different from a stored 0.
constexpr std::uint32_t kErased = 0xFFFFFFFFU;
constexpr int kMaxPlatenSerial = 15;

QString LocalDateTime(std::uint32_t secondsSinceEpoch) {
    // The unsigned seconds are widened to 64 bits here, so times after January 2038 do not turn
    // negative.
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// 0 means the identity never expires: no date to show.
QString ExpireDateText(std::uint32_t expireDate) {
    return expireDate == 0 || expireDate == kErased ? QString() : LocalDateTime(expireDate);
}

std::optional<QString> TextUnlessErased(const config::Utf16Name& name) {
    // One unit other than 0xFFFF is enough for the name to count as set. An erased name gives no
    // value at all rather than an empty text.
    if (std::all_of(name.begin(), name.end(), [](char16_t u) { return u == 0xFFFF; })) {
        return std::nullopt;
    }
    return config::NameText(name);
}

PlatenFields IdentityOf(const records::PlatenRecord& record) {
    PlatenFields identity;
    // Without a serial the field keeps its default, so the raw filler units are not turned into
    // text.
    if (record.HasSerial()) {
        identity.serialNumber = records::TextOf(record.serialNumber);
    }
    identity.deviceName = records::TextOf(record.deviceName);
    identity.modelName = records::TextOf(record.modelName);
    identity.modelCode = record.modelCode;
    return identity;
}

// No reply and a reply that reports no module count the same.
bool Present(const std::optional<records::LightModuleReply>& light) {
    return light && light->present;
}

} // namespace

// The edit record starts out erased, so until a platen model is picked ShowPlaten compares the
// installed platen with an erased identity.
ConfigurationPresenter::ConfigurationPresenter(CommandPort& port, config::ParameterStore& store,
                                               const AccessGate& access, EStopWarning& warning)
    : port_(port), store_(store), access_(access), estop_(warning),
      platenEdit_(records::ErasedPlatenRecord()) {}

QStringList ConfigurationPresenter::MachineListItems() {
    // "None" takes index 0, which is why the list handlers subtract 1 to reach a model.
    QStringList items{QStringLiteral("None")};
    for (const MachineModel& model : MachineModels()) {
        items << QString::fromUtf8(model.displayName);
    }
    return items;
}

QStringList ConfigurationPresenter::PlatenListItems() {
    QStringList items{QStringLiteral("None")};
    for (const PlatenModel& model : PlatenModels()) {
        items << QString::fromUtf8(model.displayName);
    }
    return items;
}

IdentityFieldTexts ConfigurationPresenter::TakeIdentityFields() {
    // The exchange hands the texts over and leaves an empty set behind, so a second call does not
    // overwrite what the user has typed since.
    return std::exchange(pendingFields_, {});
}

QString ConfigurationPresenter::TakeMessage() {
    return std::exchange(message_, {});
}

void ConfigurationPresenter::SetUp() {
    estop_.SetUp();
    // Starting through the disconnect path gives the first screen the same state as one after a
    // lost link.
    OnDisconnected();
}

void ConfigurationPresenter::OnConnected() {
    // Must be set before EnableControls, which checks the platen only with the link up.
    screen_.linkUp = true;
    screen_.linkText = QStringLiteral("Connected to Machine");
    // The lights come before the version text because that text lists them. The identity fields
    // are then filled from store_.working, without a read of their own.
    ReadLights();
    RebuildVersionText();
    FillIdentityFields();
    screen_.pollingWanted = true;
    EnableControls(); // runs the platen check with the link up
    screen_.caption = ConfigurationCaption(machineState_);
    screen_.permanentIcon = ResultIcon::Neutral;
    screen_.temporaryIcon = ResultIcon::Neutral;
}

void ConfigurationPresenter::OnDisconnected() {
    screen_.linkUp = false;
    screen_.linkText = QStringLiteral("Disconnected from Machine");
    screen_.pollingWanted = false;
    // Cleared before EnableControls, so that an unconfigured state from the last connection does
    // not shape the reasons for greyed controls.
    machineState_ = 0;
    EnableControls();
    estop_.ShowUnknown();
    screen_.estopText.clear();
    screen_.caption = DisconnectedSetupCaption();
}

void ConfigurationPresenter::OnStatus(const link::MachineStatus& status) {
    machineState_ = status.machineState;
    if (machineState_ == kUnconfigured) {
        // This opens Configure even while engineering is locked. EnableControls sets the flag from
        // link and unlock alone, so the next status with state 1 turns it on again.
        screen_.configureEnabled = true;
    }
    ExplainGreyed();
    // The pendant pair is updated only from valid pendant data and otherwise keeps what it showed,
    // while the text below is rebuilt on every status.
    if (status.PendantDataValid()) {
        estop_.UpdatePendantPair(
            {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux});
    }
    screen_.estopText =
        MachineStateEStopText(status.machineState, {status.pendantEStop, status.chassisEStop,
                                                    status.softwareEStop, status.estopAux});
    screen_.caption = ConfigurationCaption(machineState_);
}

void ConfigurationPresenter::OnLightModules(
    const std::array<std::optional<records::LightModuleReply>, 4>& modules) {
    for (std::size_t i = 0; i < lights_.size(); ++i) {
        // Compares with the old lights_, so it must run before the assignment below. The flag is
        // only ever raised here, so a change seen in one report lasts through later equal reports
        // until OnVersions uses it.
        versionTextStale_ = versionTextStale_ || Present(lights_[i]) != Present(modules[i]);
    }
    lights_ = modules;
}

void ConfigurationPresenter::OnVersions(const records::VersionRecord& versions) {
    // Version records that arrive without a change of lights are ignored, so the text is rebuilt
    // once per change and not on every record.
    if (!versionTextStale_) {
        return;
    }
    versionTextStale_ = false;
    screen_.versionText =
        BuildVersionText(versions, store_.working.snModel.parameterSetVersion, lights_);
}

void ConfigurationPresenter::OnPlatenIdentity(
    bool platenPresent, const std::optional<records::PlatenRecord>& identity) {
    std::optional<PlatenFields> installed;
    // A platen that is present but has no readable identity is passed on as present with nothing
    // installed, which differs from no platen.
    if (platenPresent && identity) {
        installed = IdentityOf(*identity);
    }
    ShowPlaten(platenPresent, installed);
}

void ConfigurationPresenter::EngineeringUnlocked() {
    EnableControls();
}

void ConfigurationPresenter::RefreshAfterLoad() {
    // Both steps depend on store_.working: the fields show its identity, and the version text
    // includes its parameterSetVersion.
    FillIdentityFields();
    RebuildVersionText();
}

void ConfigurationPresenter::ReadLights() {
    for (std::size_t channel = 0; channel < lights_.size(); ++channel) {
        lights_[channel] = port_.ReadLightModule(static_cast<std::uint8_t>(channel));
        if (!lights_[channel]) {
            // The listing stops at the first channel that does not answer.
            std::fill(lights_.begin() + static_cast<std::ptrdiff_t>(channel), lights_.end(),
                      std::nullopt);
            return;
        }
    }
}

void ConfigurationPresenter::RebuildVersionText() {
    const std::optional<records::VersionRecord> versions = port_.ReadVersions();
    if (!versions) {
        return; // a failed read leaves the text as it was
    }
    screen_.versionText =
        BuildVersionText(*versions, store_.working.snModel.parameterSetVersion, lights_);
}

void ConfigurationPresenter::CheckPlaten() {
    std::optional<PlatenFields> installed;
    const std::optional<records::VersionRecord> versions = port_.ReadVersions();
    // A failed version read counts as no platen, and the identity is then not asked for.
    const bool present = versions && versions->platenPresent;
    if (present) {
        if (const auto identity = port_.ReadPlatenIdentity()) {
            installed = IdentityOf(*identity);
        }
    }
    ShowPlaten(present, installed);
}

void ConfigurationPresenter::ShowPlaten(bool present,
                                        const std::optional<PlatenFields>& installed) {
    // The machine:: prefix is needed because the member function CheckPlaten hides the free
    // function of the same name.
    screen_.platen = machine::CheckPlaten(present, installed, IdentityOf(platenEdit_),
                                          platenSerial_, access_.EngineeringUnlocked());
    // A serial chosen by the check is kept in platenSerial_, where the next check and
    // ConfigurePlaten pick it up.
    if (screen_.platen.serialField) {
        platenSerial_ = *screen_.platen.serialField;
    }
}

// Erased fields stay unset in the new set, while the others get their text. The whole set is
// replaced at the end, so texts still waiting to be taken are dropped.
void ConfigurationPresenter::FillIdentityFields() {
    const config::SnModelParams& sn = store_.working.snModel;
    IdentityFieldTexts fields;
    fields.serialNumber = TextUnlessErased(sn.serialNumber);
    fields.machineName = TextUnlessErased(sn.machineName);
    fields.modelName = TextUnlessErased(sn.modelName);
    if (sn.modelType != kErased) {
        fields.modelType = QString::number(sn.modelType);
    }
    if (sn.setDate != kErased) {
        fields.setDate = LocalDateTime(sn.setDate);
    }
    if (sn.expireDate != kErased) {
        // An expiry of 0 gives a set but empty text, whereas an erased one leaves the field unset.
        fields.expireDate = ExpireDateText(sn.expireDate);
    }
    // For this one-byte field the erased mark is 0xFF; any other value except 0 shows "Yes".
    if (sn.isEngineeringModel != 0xFF) {
        fields.engineeringModel =
            sn.isEngineeringModel != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    pendingFields_ = fields;
}

void ConfigurationPresenter::EnableControls() {
    const bool open = screen_.linkUp && access_.EngineeringUnlocked();
    screen_.identityFieldsEnabled = open;
    screen_.configureEnabled = open;
    if (screen_.linkUp) {
        // This asks the controller for versions and perhaps the platen identity, so each
        // EnableControls call with the link up causes traffic.
        CheckPlaten();
    } else {
        // Without a link the last platen's details are dropped, and both reasons name the missing
        // controller.
        screen_.platen = {};
        screen_.platen.controlsWhy = GreyedReason(Needs::Controller, false, false);
        screen_.platen.deleteWhy = screen_.platen.controlsWhy;
    }
    ExplainGreyed();
}

void ConfigurationPresenter::ExplainGreyed() {
    const bool unlocked = access_.EngineeringUnlocked();
    const bool unconfigured = machineState_ == kUnconfigured;
    screen_.controlsWhy = GreyedReason(Needs::Controller, screen_.linkUp, unlocked);
    screen_.identityWhy = GreyedReason(Needs::Unlock, screen_.linkUp, unlocked, unconfigured);
    screen_.configureWhy =
        screen_.configureEnabled
            ? QString()
            : GreyedReason(Needs::UnlockOrUnconfigured, screen_.linkUp, unlocked, unconfigured);
}

void ConfigurationPresenter::MachineListChanged(int index) {
    const auto models = MachineModels();
    // The test for values below 1 comes first, so a negative index never reaches the unsigned
    // cast. Index 1 is the first model and 18 the last; "None" leaves the earlier choice in place.
    if (index < 1 || static_cast<std::size_t>(index) > models.size()) {
        return;
    }
    chosenModel_ = ChoiceFor(&models[static_cast<std::size_t>(index - 1)]);
    chosenModelIndex_ = index;
    // Only these three texts are set, so a date or serial number still waiting to be taken is
    // kept.
    if (const auto shown = IdentityOf(chosenModel_)) {
        pendingFields_.machineName = shown->machineName;
        pendingFields_.modelName = shown->modelName;
        pendingFields_.modelType = shown->modelType;
    }
}

void ConfigurationPresenter::ConfigureMachine(ConfigureMode mode, const MachineIdentityForm& form,
                                              int listIndex, std::uint32_t now) {
    // A reference to the icon of the chosen mode, so the later assignments leave the other mode's
    // icon as it was.
    ResultIcon& icon =
        mode == ConfigureMode::Permanently ? screen_.permanentIcon : screen_.temporaryIcon;
    // An unacceptable form ends here before anything is written, with the icon neutral rather than
    // showing a failure.
    if (!IdentityFieldsAcceptable(form, mode)) {
        icon = ResultIcon::Neutral;
        return;
    }
    const auto models = MachineModels();
    // The list may have moved without changing the choice: after entry 3 and then "None",
    // chosenModelIndex_ is still 3. The passed index 0 differs, so the choice is reset to an empty
    // one instead of configuring model 3.
    if (listIndex != chosenModelIndex_) {
        chosenModelIndex_ = listIndex;
        chosenModel_ = listIndex >= 1 && static_cast<std::size_t>(listIndex) <= models.size()
                           ? ChoiceFor(&models[static_cast<std::size_t>(listIndex - 1)])
                           : ModelChoice{};
    }
    const ConfigureResult result =
        machine::ConfigureMachine(port_, store_, chosenModel_, form, mode, now);
    icon = result.ok ? ResultIcon::Success : ResultIcon::Failure;
    message_ = result.message;
    if (!result.ok) {
        return;
    }
    // The dates are taken from the store's working identity, not from now, so the screen shows
    // what the configuration left there.
    const config::SnModelParams& sn = store_.working.snModel;
    pendingFields_.setDate = LocalDateTime(sn.setDate);
    pendingFields_.expireDate = ExpireDateText(sn.expireDate);
    pendingFields_.engineeringModel = QStringLiteral("No");
}

void ConfigurationPresenter::PlatenListChanged(int index) {
    const auto models = PlatenModels();
    if (index < 1 || static_cast<std::size_t>(index) > models.size()) {
        return;
    }
    const auto identity =
        PlatenRecordFor(QString::fromUtf8(models[static_cast<std::size_t>(index - 1)].displayName));
    // Only the names and the code are set; the serial number is decided in ConfigurePlaten, where
    // the mode is known.
    if (identity) {
        platenEdit_.deviceName =
            records::FieldOf<records::PlatenRecord::kTextUnits>(identity->deviceName);
        platenEdit_.modelName =
            records::FieldOf<records::PlatenRecord::kTextUnits>(identity->modelName);
        platenEdit_.modelCode = identity->modelCode;
    }
}

void ConfigurationPresenter::ConfigurePlaten(ConfigureMode mode, int listIndex) {
    // The limit counts UTF-16 units, and a longer serial ends the call before the record is
    // changed or written.
    if (platenSerial_.size() > kMaxPlatenSerial) {
        return;
    }
    if (listIndex >= 1) {
        if (mode == ConfigureMode::Permanently && !platenSerial_.isEmpty()) {
            // Zeros go in first so that a shorter serial leaves no tail of a longer one: "AB1"
            // over "XY789" would otherwise read "AB189".
            platenEdit_.serialNumber.fill(0);
            std::copy(platenSerial_.utf16(), platenSerial_.utf16() + platenSerial_.size(),
                      platenEdit_.serialNumber.begin());
        } else {
            // A temporary configuration, or an empty serial, writes the erased pattern, even if an
            // earlier permanent one had filled the field.
            platenEdit_.serialNumber.fill(0xFFFF);
        }
    }
    port_.WritePlatenConfig(platenEdit_);
    // Reads the platen again, so the screen shows what it reports now and not what was sent.
    CheckPlaten();
}

void ConfigurationPresenter::DeletePlatenConfig() {
    port_.ErasePlatenConfig();
    // The new check also refreshes the delete and configure controls, which depend on what is
    // installed.
    CheckPlaten();
}

} // namespace velmora::machine
