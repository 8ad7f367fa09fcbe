#include "app/views/configuration/CMachineSetupAndConfigDlg.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/ResultIcon.h"
#include "machine/polling/PollSteps.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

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

} // namespace

CMachineSetupAndConfigDlg::CMachineSetupAndConfigDlg(CMainFrame& frame)
    : CControllerView(frame),
      presenter_(frame.commandPort(), frame.store(), frame.access(), frame.estopWarning()) {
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

    connect(m_machineList, &QComboBox::activated, this, [this](int index) {
        presenter_.MachineListChanged(index);
        Draw();
    });
    connect(m_permanent, &QPushButton::clicked, this,
            [this] { configureMachine(machine::ConfigureMode::Permanently); });
    connect(m_temporary, &QPushButton::clicked, this,
            [this] { configureMachine(machine::ConfigureMode::Temporarily); });
    connect(m_deleteConfigs, &QPushButton::clicked, this,
            [this] { frame().transfer().deleteConfigFiles(); });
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

    connect(m_platenList, &QComboBox::activated, this, [this](int index) {
        presenter_.PlatenListChanged(index);
        Draw();
    });
    connect(m_platenSerial, &QLineEdit::textChanged, this,
            [this](const QString& text) { presenter_.PlatenSerialEdited(text); });
    connect(m_platenPermanent, &QPushButton::clicked, this, [this] {
        presenter_.ConfigurePlaten(machine::ConfigureMode::Permanently,
                                   m_platenList->currentIndex());
        Draw();
    });
    connect(m_platenTemporary, &QPushButton::clicked, this, [this] {
        presenter_.ConfigurePlaten(machine::ConfigureMode::Temporarily,
                                   m_platenList->currentIndex());
        Draw();
    });
    connect(m_platenDelete, &QPushButton::clicked, this, [this] {
        presenter_.DeletePlatenConfig();
        Draw();
    });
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
    // A double-click on the e-stop icon clears the faults, as Tools > Clear All Fault does.
    connect(m_estopIcon, &IconLabel::doubleClicked, this, [this] { frame().clearFaults(); });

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
    m_machineList->addItems(machine::ConfigurationPresenter::MachineListItems());
    m_platenList->clear();
    m_platenList->addItems(machine::ConfigurationPresenter::PlatenListItems());
    m_machineList->setCurrentIndex(0);
    m_platenList->setCurrentIndex(0);
    presenter_.SetUp();
    Draw();
    CControllerView::initialUpdate();
}

void CMachineSetupAndConfigDlg::OnLinkUp() {
    presenter_.OnConnected();
    Draw();
}

void CMachineSetupAndConfigDlg::OnLinkDown() {
    presenter_.OnDisconnected();
    Draw();
}

void CMachineSetupAndConfigDlg::OnStatus(const link::MachineStatus& status) {
    presenter_.OnStatus(status);
    Draw();
}

void CMachineSetupAndConfigDlg::OnLightModules(const machine::LightModules& modules) {
    presenter_.OnLightModules(modules);
}

void CMachineSetupAndConfigDlg::OnVersions(const records::VersionRecord& versions) {
    presenter_.OnVersions(versions);
    Draw();
}

void CMachineSetupAndConfigDlg::OnPlatenIdentity(bool platenPresent,
                                                 const machine::OptionalPlatenRecord& identity) {
    presenter_.OnPlatenIdentity(platenPresent, identity);
    Draw();
}

void CMachineSetupAndConfigDlg::engineeringUnlocked() {
    presenter_.EngineeringUnlocked();
    Draw();
}

void CMachineSetupAndConfigDlg::refreshAfterLoad() {
    presenter_.RefreshAfterLoad();
    Draw();
}

void CMachineSetupAndConfigDlg::configureMachine(machine::ConfigureMode mode) {
    const machine::MachineIdentityForm form{m_serial->text(), m_machineName->text(),
                                            m_modelName->text(), m_modelType->text()};
    presenter_.ConfigureMachine(mode, form, m_machineList->currentIndex(),
                                static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    Draw();
}

void CMachineSetupAndConfigDlg::Draw() {
    const machine::ConfigurationScreen& screen = presenter_.Screen();
    m_linkText->setText(screen.linkText);
    m_linkIcon->showIcon(indicatorIcon(screen.linkUp ? "blue" : "neutral"),
                         screen.linkUp ? QStringLiteral("connected")
                                       : QStringLiteral("disconnected"));
    const machine::EStopIndicator& pendant = presenter_.PendantIndicator();
    m_estopIcon->showIcon(estopIcon(pendant.colour), pendant.line);
    m_pendantLine->setText(pendant.line);
    m_estopText->setText(screen.estopText);
    if (m_versionText->toPlainText() != screen.versionText) {
        m_versionText->setPlainText(screen.versionText);
    }
    frame().setCaption(screen.caption);

    for (QWidget* child : findChildren<QWidget*>()) {
        child->setEnabled(screen.linkUp);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_machineName, m_modelName, m_modelType,
                                                      m_deleteConfigs}) {
        w->setEnabled(screen.identityFieldsEnabled);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_machineList, m_serial, m_permanent, m_temporary, m_permanentIcon, m_temporaryIcon}) {
        w->setEnabled(screen.linkUp && screen.configureEnabled);
    }
    m_machineGroup->setEnabled(screen.linkUp);
    for (QWidget* w : std::initializer_list<QWidget*>{m_setDate, m_expireDate, m_engineering}) {
        w->setEnabled(false);
    }
    // The status strip reads the same either way.
    for (QWidget* w : std::initializer_list<QWidget*>{m_linkIcon, m_linkText, m_versionText,
                                                      m_estopIcon, m_pendantLine, m_estopText}) {
        w->setEnabled(true);
    }
    setResult(m_permanentIcon, screen.permanentIcon);
    setResult(m_temporaryIcon, screen.temporaryIcon);

    const machine::PlatenCheckResult& platen = screen.platen;
    setResult(m_platenPermanentIcon, platen.permanently);
    setResult(m_platenTemporaryIcon, platen.temporarily);
    if (platen.serialField && *platen.serialField != m_platenSerial->text()) {
        m_platenSerial->setText(*platen.serialField);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_platenSerial, m_platenPermanent, m_platenTemporary, m_platenList,
             m_platenPermanentIcon, m_platenTemporaryIcon}) {
        w->setEnabled(platen.controlsEnabled);
    }
    m_platenDelete->setEnabled(platen.deleteEnabled);

    if (screen.pollingWanted && !Polling()) {
        StartPolling(machine::kConfigurationPollPeriod,
                     machine::ConfigurationPollSteps(frame().link(), frame().Model()));
    } else if (!screen.pollingWanted && Polling()) {
        StopPolling();
    }
    DrawIdentityFields();
    if (const QString message = presenter_.TakeMessage(); !message.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), message);
    }
}

void CMachineSetupAndConfigDlg::DrawIdentityFields() {
    const machine::IdentityFieldTexts fields = presenter_.TakeIdentityFields();
    const std::array<std::pair<QLineEdit*, const std::optional<QString>*>, 7> bindings = {{
        {m_serial, &fields.serialNumber},
        {m_machineName, &fields.machineName},
        {m_modelName, &fields.modelName},
        {m_modelType, &fields.modelType},
        {m_setDate, &fields.setDate},
        {m_expireDate, &fields.expireDate},
        {m_engineering, &fields.engineeringModel},
    }};
    for (const auto& [edit, text] : bindings) {
        if (*text) {
            edit->setText(**text);
        }
    }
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
