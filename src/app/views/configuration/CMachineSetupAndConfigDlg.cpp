#include "app/views/configuration/CMachineSetupAndConfigDlg.h"

#include "app/CMainFrame.h"
#include "app/ConfigTransfer.h"
#include "app/ResultIcon.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/MachineStatus.h"
#include "link/records/VersionRecord.h"
#include "machine/MachineConfigurator.h"
#include "machine/MachineStateText.h"
#include "machine/PlatenCheck.h"
#include "machine/VersionText.h"
#include "machine/catalogue/MachineModels.h"
#include "machine/catalogue/PlatenModels.h"
#include "machine/polling/PollSteps.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr std::uint8_t kUnconfigured = 1;
constexpr std::uint32_t kErased = 0xFFFFFFFFU;

QLineEdit* makeEdit(QWidget* parent, int id, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    if (readOnly) {
        edit->setEnabled(false);
    }
    return edit;
}

QPushButton* makeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

IconLabel* makeIcon(QWidget* parent, int id) {
    auto* icon = new IconLabel(parent);
    icon->setObjectName(QStringLiteral("icon%1").arg(id));
    icon->showIcon(resultIcon(machine::ResultIcon::Neutral), QStringLiteral("neutral"));
    return icon;
}

QString iconState(machine::ResultIcon state) {
    switch (state) {
    case machine::ResultIcon::Success:
        return QStringLiteral("success");
    case machine::ResultIcon::Failure:
        return QStringLiteral("failure");
    case machine::ResultIcon::Neutral:
        break;
    }
    return QStringLiteral("neutral");
}

void setResult(IconLabel* icon, machine::ResultIcon state) {
    icon->showIcon(resultIcon(state), iconState(state));
}

QString localDateTime(std::uint32_t secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

machine::PlatenFields identityOf(const records::PlatenRecord& record) {
    machine::PlatenFields identity;
    if (record.hasSerial()) {
        identity.serialNumber = records::TextOf(record.serialNumber);
    }
    identity.deviceName = records::TextOf(record.deviceName);
    identity.modelName = records::TextOf(record.modelName);
    identity.modelCode = record.modelCode;
    return identity;
}

} // namespace

CMachineSetupAndConfigDlg::CMachineSetupAndConfigDlg(CMainFrame& frame)
    : CControllerView(frame), m_estop(frame.estopWarning()),
      m_platenEdit(records::ErasedPlatenRecord()) {
    setObjectName(QStringLiteral("CMachineSetupAndConfigDlg"));
    setWindowTitle(QStringLiteral("Configuration"));
    buildLayout();
}

QGroupBox* CMachineSetupAndConfigDlg::buildInformation() {
    auto* group = new QGroupBox(QStringLiteral("Information"), this);
    group->setObjectName(QStringLiteral("group3303"));
    m_versionText = new QPlainTextEdit(group);
    m_versionText->setObjectName(QStringLiteral("text4002"));
    m_versionText->setReadOnly(true);
    m_versionText->setFrameShape(QFrame::NoFrame);
    m_versionText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_versionText->setTabStopDistance(
        QFontMetricsF(m_versionText->font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    m_versionText->setBackgroundRole(QPalette::Window);
    m_versionText->setPlainText(QStringLiteral("Static"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Version Info:"), group));
    layout->addWidget(m_versionText, 1);
    return group;
}

QGroupBox* CMachineSetupAndConfigDlg::buildMachineConfigurator() {
    m_machineGroup = new QGroupBox(QStringLiteral("Machine Configurator"), this);
    m_machineGroup->setObjectName(QStringLiteral("group3312"));
    QWidget* g = m_machineGroup;
    m_machineList = new QComboBox(g);
    m_machineList->setObjectName(QStringLiteral("combo3400"));
    m_serial = makeEdit(g, 3402);
    m_machineName = makeEdit(g, 3417);
    m_modelName = makeEdit(g, 3418);
    m_modelType = makeEdit(g, 3464);
    m_setDate = makeEdit(g, 3465, true);
    m_expireDate = makeEdit(g, 3466, true);
    m_engineering = makeEdit(g, 3467, true);
    m_permanent = makeButton(g, 3403, QStringLiteral("Permanently Configure"));
    m_temporary = makeButton(g, 3406, QStringLiteral("Temporarily Configure"));
    m_permanentIcon = makeIcon(g, 3401);
    m_temporaryIcon = makeIcon(g, 3407);
    m_deleteConfigs = makeButton(g, 3630, QStringLiteral("Delete Config Files"));

    auto* grid = new QGridLayout(g);
    const std::array<std::pair<const char*, QWidget*>, 8> rows = {{
        {"Machine List: ", m_machineList},
        {"Serial Number", m_serial},
        {"Machine Name", m_machineName},
        {"Model Name", m_modelName},
        {"Model Type", m_modelType},
        {"Set Date", m_setDate},
        {"Expire Date", m_expireDate},
        {"Engineering Model", m_engineering},
    }};
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QLatin1String(label), g), row, 0);
        grid->addWidget(field, row, 1, 1, 2);
        ++row;
    }
    grid->addWidget(m_permanent, row, 1);
    grid->addWidget(m_permanentIcon, row, 2);
    ++row;
    grid->addWidget(m_temporary, row, 1);
    grid->addWidget(m_temporaryIcon, row, 2);
    ++row;
    grid->addWidget(m_deleteConfigs, row, 1);
    grid->setColumnStretch(1, 1);

    connect(m_machineList, &QComboBox::activated, this,
            &CMachineSetupAndConfigDlg::machineListChanged);
    connect(m_permanent, &QPushButton::clicked, this,
            [this] { configureMachine(machine::ConfigureMode::Permanently); });
    connect(m_temporary, &QPushButton::clicked, this,
            [this] { configureMachine(machine::ConfigureMode::Temporarily); });
    connect(m_deleteConfigs, &QPushButton::clicked, this,
            &CMachineSetupAndConfigDlg::deleteConfigFiles);
    return m_machineGroup;
}

QGroupBox* CMachineSetupAndConfigDlg::buildPlatenConfigurator() {
    m_platenGroup = new QGroupBox(QStringLiteral("Platen Configurator"), this);
    m_platenGroup->setObjectName(QStringLiteral("group3313"));
    QWidget* g = m_platenGroup;
    m_platenList = new QComboBox(g);
    m_platenList->setObjectName(QStringLiteral("combo3408"));
    m_platenSerial = makeEdit(g, 3404);
    m_platenPermanent = makeButton(g, 3405, QStringLiteral("Permanently Configure"));
    m_platenTemporary = makeButton(g, 3412, QStringLiteral("Temporarily Configure"));
    m_platenPermanentIcon = makeIcon(g, 3409);
    m_platenTemporaryIcon = makeIcon(g, 3413);
    m_platenDelete = makeButton(g, 3631, QStringLiteral("Delete Config File"));

    auto* grid = new QGridLayout(g);
    grid->addWidget(new QLabel(QStringLiteral("Machine List: "), g), 0, 0);
    grid->addWidget(m_platenList, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Serial Number"), g), 1, 0);
    grid->addWidget(m_platenSerial, 1, 1, 1, 2);
    grid->addWidget(m_platenPermanent, 2, 1);
    grid->addWidget(m_platenPermanentIcon, 2, 2);
    grid->addWidget(m_platenTemporary, 3, 1);
    grid->addWidget(m_platenTemporaryIcon, 3, 2);
    grid->addWidget(m_platenDelete, 4, 1);
    grid->setColumnStretch(1, 1);

    connect(m_platenList, &QComboBox::activated, this,
            &CMachineSetupAndConfigDlg::platenListChanged);
    connect(m_platenPermanent, &QPushButton::clicked, this,
            [this] { configurePlaten(machine::ConfigureMode::Permanently); });
    connect(m_platenTemporary, &QPushButton::clicked, this,
            [this] { configurePlaten(machine::ConfigureMode::Temporarily); });
    connect(m_platenDelete, &QPushButton::clicked, this,
            &CMachineSetupAndConfigDlg::deletePlatenConfig);
    return m_platenGroup;
}

void CMachineSetupAndConfigDlg::buildLayout() {
    m_linkIcon = new IconLabel(this);
    m_linkIcon->setObjectName(QStringLiteral("linkIcon"));
    m_linkText = new QLabel(this);
    m_linkText->setObjectName(QStringLiteral("linkText"));
    m_estopIcon = new IconLabel(this);
    m_estopIcon->setObjectName(QStringLiteral("icon1095"));
    m_pendantLine = new QLabel(this);
    m_pendantLine->setObjectName(QStringLiteral("pendantLine"));
    m_estopText = new QLabel(this);
    m_estopText->setObjectName(QStringLiteral("text4007"));
    QFont strong = m_estopText->font();
    strong.setBold(true);
    m_estopText->setFont(strong);

    auto* strip = new QHBoxLayout;
    strip->addWidget(m_linkIcon);
    strip->addWidget(m_linkText);
    strip->addSpacing(24);
    strip->addWidget(m_estopIcon);
    strip->addWidget(m_pendantLine);
    strip->addSpacing(12);
    strip->addWidget(m_estopText, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(buildMachineConfigurator());
    right->addWidget(buildPlatenConfigurator());
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addWidget(buildInformation(), 3);
    columns->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addLayout(columns, 1);
}

void CMachineSetupAndConfigDlg::initialUpdate() {
    m_machineList->clear();
    m_machineList->addItem(QStringLiteral("None"));
    for (const auto& model : machine::MachineModels()) {
        m_machineList->addItem(QString::fromUtf8(model.displayName));
    }
    m_platenList->clear();
    m_platenList->addItem(QStringLiteral("None"));
    for (const auto& model : machine::PlatenModels()) {
        m_platenList->addItem(QString::fromUtf8(model.displayName));
    }
    m_machineList->setCurrentIndex(0);
    m_platenList->setCurrentIndex(0);

    m_estop.setUp();
    showEStop();
    onDisconnected();
    frame().setCaption(machine::disconnectedSetupCaption());
    CControllerView::initialUpdate();
}

void CMachineSetupAndConfigDlg::OnLinkUp() {
    onConnected();
}

void CMachineSetupAndConfigDlg::OnLinkDown() {
    onDisconnected();
    frame().setCaption(machine::disconnectedSetupCaption());
}

void CMachineSetupAndConfigDlg::onConnected() {
    m_linkText->setText(QStringLiteral("Connected to Machine"));
    m_linkIcon->showIcon(indicatorIcon("blue"), QStringLiteral("connected"));
    readLights();
    rebuildVersionText();
    platenCheck();
    fillIdentityFields();
    StartPolling(machine::kConfigurationPollPeriod,
                 machine::ConfigurationPollSteps(frame().link(), frame().Model()));
    enableControls();
    showMachineState(m_machineState);
    resetResultIcons();
}

void CMachineSetupAndConfigDlg::onDisconnected() {
    m_linkText->setText(QStringLiteral("Disconnected from Machine"));
    m_linkIcon->showIcon(indicatorIcon("neutral"), QStringLiteral("disconnected"));
    StopPolling();
    m_machineState = 0;
    enableControls();
    m_estopText->clear();
}

void CMachineSetupAndConfigDlg::OnLightModules(const machine::LightModules& modules) {
    for (std::size_t i = 0; i < m_lights.size(); ++i) {
        const bool was = m_lights[i] && m_lights[i]->present;
        const bool now = modules[i] && modules[i]->present;
        m_versionTextStale = m_versionTextStale || was != now;
    }
    m_lights = modules;
}

void CMachineSetupAndConfigDlg::OnVersions(const records::VersionRecord& versions) {
    // The poll reads the versions right after the lights: a change of lights shows with them.
    if (m_versionTextStale) {
        m_versionTextStale = false;
        showVersionText(versions);
    }
}

void CMachineSetupAndConfigDlg::OnPlatenIdentity(bool platenPresent,
                                                 const machine::OptionalPlatenRecord& identity) {
    std::optional<machine::PlatenFields> installed;
    if (identity) {
        installed = identityOf(*identity);
    }
    showPlatenCheck(platenPresent, installed);
}

bool CMachineSetupAndConfigDlg::readLights() {
    for (std::size_t channel = 0; channel < m_lights.size(); ++channel) {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        if (!link::CMD_READ_LIGHT_MODULES(frame().link(), static_cast<std::uint8_t>(channel),
                                          reply)) {
            for (std::size_t rest = channel; rest < m_lights.size(); ++rest) {
                m_lights[rest].reset();
            }
            return false;
        }
        m_lights[channel] = records::DecodeLightModuleReply(reply);
    }
    return true;
}

void CMachineSetupAndConfigDlg::rebuildVersionText() {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_VERSIONS(frame().link(), reply)) {
        return;
    }
    showVersionText(records::DecodeVersionRecord(reply));
}

void CMachineSetupAndConfigDlg::showVersionText(const records::VersionRecord& versions) {
    m_platenPresent = versions.platenPresent;
    m_versionText->setPlainText(machine::buildVersionText(
        versions, frame().store().working.snModel.parameterSetVersion, m_lights));
}

void CMachineSetupAndConfigDlg::OnStatus(const link::MachineStatus& status) {
    m_machineState = status.machineState;
    if (m_machineState == kUnconfigured) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_machineGroup, m_machineList, m_permanentIcon,
                                             m_temporaryIcon, m_serial, m_permanent, m_temporary}) {
            w->setEnabled(true);
        }
    }
    if (status.pendantDataValid()) {
        m_estop.updatePendantPair(
            {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux});
    }
    m_estopText->setText(machine::machineStateEStopText(status.machineState, status.pendantEStop));
    showEStop();
    showMachineState(m_machineState);
}

void CMachineSetupAndConfigDlg::showEStop() {
    const machine::EStopIndicator& pendant = m_estop.indicator(machine::EStopSource::Pendant);
    m_estopIcon->showIcon(estopIcon(pendant.colour), pendant.line);
    m_pendantLine->setText(pendant.line);
}

void CMachineSetupAndConfigDlg::showMachineState(std::uint8_t state) {
    frame().setCaption(machine::configurationCaption(state));
}

void CMachineSetupAndConfigDlg::fillIdentityFields() {
    const config::SnModelParams& sn = frame().store().working.snModel;
    const auto setIfNotErased = [](QLineEdit* edit, const config::Utf16Name& name) {
        if (std::any_of(name.begin(), name.end(), [](char16_t u) { return u != 0xFFFF; })) {
            edit->setText(config::NameText(name));
        }
    };
    setIfNotErased(m_serial, sn.serialNumber);
    setIfNotErased(m_machineName, sn.machineName);
    setIfNotErased(m_modelName, sn.modelName);
    if (sn.modelType != kErased) {
        m_modelType->setText(QString::number(sn.modelType));
    }
    if (sn.setDate != kErased) {
        m_setDate->setText(localDateTime(sn.setDate));
    }
    if (sn.expireDate != kErased) {
        // 0 means the identity never expires: no date to show.
        m_expireDate->setText(sn.expireDate == 0 ? QString() : localDateTime(sn.expireDate));
    }
    if (sn.isEngineeringModel != 0xFF) {
        m_engineering->setText(sn.isEngineeringModel != 0 ? QStringLiteral("Yes")
                                                          : QStringLiteral("No"));
    }
}

void CMachineSetupAndConfigDlg::enableControls() {
    const bool up = frame().state().linkUp();
    const bool unlocked = frame().access().engineeringUnlocked();
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setEnabled(up);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_machineList, m_serial, m_machineName, m_modelName, m_modelType, m_permanent,
             m_temporary, m_permanentIcon, m_temporaryIcon, m_deleteConfigs}) {
        w->setEnabled(up && unlocked);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_setDate, m_expireDate, m_engineering}) {
        w->setEnabled(false);
    }
    // The status strip reads the same either way.
    for (QWidget* w : std::initializer_list<QWidget*>{m_linkIcon, m_linkText, m_versionText,
                                                      m_estopIcon, m_pendantLine, m_estopText}) {
        w->setEnabled(true);
    }
    if (up) {
        platenCheck();
    }
}

void CMachineSetupAndConfigDlg::engineeringUnlocked() {
    enableControls();
}

void CMachineSetupAndConfigDlg::refreshAfterLoad() {
    fillIdentityFields();
    rebuildVersionText();
}

void CMachineSetupAndConfigDlg::resetResultIcons() {
    setResult(m_permanentIcon, machine::ResultIcon::Neutral);
    setResult(m_temporaryIcon, machine::ResultIcon::Neutral);
}

void CMachineSetupAndConfigDlg::platenCheck() {
    std::optional<machine::PlatenFields> installed;
    std::array<std::uint8_t, link::kLongReplySize> versions{};
    bool present = false;
    if (link::CMD_READ_VERSIONS(frame().link(), versions)) {
        present = records::DecodeVersionRecord(versions).platenPresent;
    }
    if (present) {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        if (link::CMD_READ_PLATEN(frame().link(), link::PlatenSelector::Identity, reply)) {
            installed = identityOf(records::DecodePlatenRecord(
                std::span<const std::uint8_t>(reply).subspan<4, records::PlatenRecord::kSize>()));
        }
    }
    showPlatenCheck(present, installed);
}

void CMachineSetupAndConfigDlg::showPlatenCheck(
    bool present, const std::optional<machine::PlatenFields>& installed) {
    const machine::PlatenCheckResult result =
        machine::checkPlaten(present, installed, identityOf(m_platenEdit), m_platenSerial->text(),
                             frame().access().engineeringUnlocked());
    setResult(m_platenPermanentIcon, result.permanently);
    setResult(m_platenTemporaryIcon, result.temporarily);
    if (result.serialField && *result.serialField != m_platenSerial->text()) {
        m_platenSerial->setText(*result.serialField);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_platenSerial, m_platenPermanent, m_platenTemporary, m_platenList,
             m_platenPermanentIcon, m_platenTemporaryIcon}) {
        w->setEnabled(result.controlsEnabled);
    }
    m_platenDelete->setEnabled(result.deleteEnabled);
}

void CMachineSetupAndConfigDlg::machineListChanged(int index) {
    const auto models = machine::MachineModels();
    if (index < 1 || static_cast<std::size_t>(index) > models.size()) {
        return;
    }
    if (const auto shown = machine::builtInIdentity(models[static_cast<std::size_t>(index - 1)])) {
        m_machineName->setText(shown->machineName);
        m_modelName->setText(shown->modelName);
        m_modelType->setText(shown->modelType);
    }
}

void CMachineSetupAndConfigDlg::configureMachine(machine::ConfigureMode mode) {
    const machine::MachineIdentityForm form{m_serial->text(), m_machineName->text(),
                                            m_modelName->text(), m_modelType->text()};
    IconLabel* icon =
        mode == machine::ConfigureMode::Permanently ? m_permanentIcon : m_temporaryIcon;
    if (!machine::identityFieldsAcceptable(form, mode)) {
        setResult(icon, machine::ResultIcon::Neutral);
        return;
    }
    const auto models = machine::MachineModels();
    const int index = m_machineList->currentIndex();
    const machine::MachineModel* model =
        index >= 1 && static_cast<std::size_t>(index) <= models.size()
            ? &models[static_cast<std::size_t>(index - 1)]
            : nullptr;
    const bool ok =
        machine::configureMachine(frame().link(), frame().store(), model, form, mode,
                                  static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    showIdentityResult(mode, ok);
}

void CMachineSetupAndConfigDlg::showIdentityResult(machine::ConfigureMode mode, bool ok) {
    IconLabel* icon =
        mode == machine::ConfigureMode::Permanently ? m_permanentIcon : m_temporaryIcon;
    setResult(icon, ok ? machine::ResultIcon::Success : machine::ResultIcon::Failure);
    if (!ok) {
        return;
    }
    const config::SnModelParams& sn = frame().store().working.snModel;
    m_setDate->setText(localDateTime(sn.setDate));
    m_expireDate->setText(
        sn.expireDate == kErased || sn.expireDate == 0 ? QString() : localDateTime(sn.expireDate));
    m_engineering->setText(QStringLiteral("No"));
}

void CMachineSetupAndConfigDlg::deleteConfigFiles() {
    frame().transfer().deleteConfigFiles();
}

void CMachineSetupAndConfigDlg::platenListChanged(int index) {
    const auto models = machine::PlatenModels();
    if (index < 1 || static_cast<std::size_t>(index) > models.size()) {
        return;
    }
    const auto identity = machine::PlatenRecordFor(
        QString::fromUtf8(models[static_cast<std::size_t>(index - 1)].displayName));
    if (identity) {
        m_platenEdit.deviceName =
            records::FieldOf<records::PlatenRecord::kTextUnits>(identity->deviceName);
        m_platenEdit.modelName =
            records::FieldOf<records::PlatenRecord::kTextUnits>(identity->modelName);
        m_platenEdit.modelCode = identity->modelCode;
    }
}

void CMachineSetupAndConfigDlg::configurePlaten(machine::ConfigureMode mode) {
    const QString serial = m_platenSerial->text();
    if (serial.size() > 15) {
        return;
    }
    if (m_platenList->currentIndex() >= 1) {
        if (mode == machine::ConfigureMode::Permanently && !serial.isEmpty()) {
            m_platenEdit.serialNumber.fill(0);
            std::copy(serial.utf16(), serial.utf16() + serial.size(),
                      m_platenEdit.serialNumber.begin());
        } else {
            m_platenEdit.serialNumber.fill(0xFFFF);
        }
    }
    std::array<std::uint8_t, records::PlatenRecord::kSize> bytes{};
    records::EncodePlatenRecord(m_platenEdit, bytes);
    link::CMD_WRITE_PLATEN_CONFIG(frame().link(), bytes);
    platenCheck();
}

void CMachineSetupAndConfigDlg::deletePlatenConfig() {
    std::array<std::uint8_t, records::PlatenRecord::kSize> bytes{};
    bytes.fill(0xFF);
    link::CMD_WRITE_PLATEN_CONFIG(frame().link(), bytes);
    platenCheck();
}

QString CMachineSetupAndConfigDlg::versionText() const {
    return m_versionText->toPlainText();
}
QString CMachineSetupAndConfigDlg::estopText() const {
    return m_estopText->text();
}
QString CMachineSetupAndConfigDlg::linkText() const {
    return m_linkText->text();
}

} // namespace velmora::app
