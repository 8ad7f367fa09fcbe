/*
 * Builds the configuration view and mirrors a presenter's state in it. Link changes, statuses,
 * replies, list choices and most buttons are handed to the presenter and followed by Draw, which
 * sets texts, icons, enabled states, tool tips and polling from the presenter's screen. The
 * machine identity edits work differently: their text lives in the widgets, is collected when a
 * configure button is pressed, and is replaced only where the presenter hands out new text. The
 * constructor creates the widgets, and InitialUpdate fills the lists and sets the presenter up.
 */
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/ResultIcon.h"
#include "machine/ControlTips.h"
#include "machine/polling/PollSteps.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// A tool tip set anew sends its change event even when the text is the same.
void SetToolTip(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) {
        widget->setToolTip(tip);
    }
}

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    if (readOnly) {
        // Disabled and not merely read-only, so the field is greyed and takes no focus. Draw has
        // to repeat this, because its starting rule would enable the field along with the link.
        edit->setEnabled(false);
    }
    return edit;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    // In a dialog, Enter typed in a field can press an auto-default button. With this off,
    // configuring or deleting needs the button itself to be pressed.
    button->setAutoDefault(false);
    return button;
}

IconLabel* MakeIcon(QWidget* parent, int id) {
    auto* icon = new IconLabel(parent);
    icon->setObjectName(QStringLiteral("icon%1").arg(id));
    // Gives the icon a picture and a state text before any result has arrived.
    icon->ShowIcon(ResultIcon(machine::ResultIcon::Neutral), QStringLiteral("neutral"));
    return icon;
}

// Names the state in words to go with the picture. Neutral and any value outside the enumerators
// end at the last line.
QString IconState(machine::ResultIcon state) {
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

// Takes the picture and its text from the same value, so the two cannot disagree.
void SetResult(IconLabel* icon, machine::ResultIcon state) {
    icon->ShowIcon(ResultIcon(state), IconState(state));
}

} // namespace

// Widgets are created but not filled here; texts and enabled states come with the first Draw.
CMachineSetupAndConfigDlg::CMachineSetupAndConfigDlg(CMainFrame& frame)
    : CControllerView(frame),
      presenter_(frame.CommandPort(), frame.Store(), frame.Access(), frame.EstopWarning()) {
    setObjectName(QStringLiteral("CMachineSetupAndConfigDlg"));
    setWindowTitle(QStringLiteral("Configuration"));
    BuildLayout();
}

QGroupBox* CMachineSetupAndConfigDlg::BuildInformation() {
    auto* group = new QGroupBox(QStringLiteral("Information"), this);
    group->setObjectName(QStringLiteral("group3303"));
    versionText_ = new QPlainTextEdit(group);
    versionText_->setObjectName(QStringLiteral("text4002"));
    versionText_->setReadOnly(true);
    versionText_->setFrameShape(QFrame::NoFrame);
    versionText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Makes a tab as wide as four spaces: with a space of 8 pixels, 32 pixels. It is measured from
    // the font in use, so it has to follow setFont.
    versionText_->setTabStopDistance(
        QFontMetricsF(versionText_->font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    versionText_->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Version Info:"), group));
    layout->addWidget(versionText_, 1);
    return group;
}

QGroupBox* CMachineSetupAndConfigDlg::BuildMachineConfigurator() {
    machineGroup_ = new QGroupBox(QStringLiteral("Machine Configurator"), this);
    machineGroup_->setObjectName(QStringLiteral("group3312"));
    QWidget* g = machineGroup_;
    machineList_ = new QComboBox(g);
    machineList_->setObjectName(QStringLiteral("combo3400"));
    serial_ = MakeEdit(g, 3402);
    machineName_ = MakeEdit(g, 3417);
    modelName_ = MakeEdit(g, 3418);
    modelType_ = MakeEdit(g, 3464);
    setDate_ = MakeEdit(g, 3465, true);
    expireDate_ = MakeEdit(g, 3466, true);
    engineering_ = MakeEdit(g, 3467, true);
    permanent_ = MakeButton(g, 3403, QStringLiteral("Permanently Configure"));
    temporary_ = MakeButton(g, 3406, QStringLiteral("Temporarily Configure"));
    permanentIcon_ = MakeIcon(g, 3401);
    temporaryIcon_ = MakeIcon(g, 3407);
    deleteConfigs_ = MakeButton(g, 3630, QStringLiteral("Delete Config Files"));

    // Tips set here stay for good, since Draw changes neither those of the three display fields
    // nor those of the result icons.
    for (QWidget* w : std::initializer_list<QWidget*>{setDate_, expireDate_, engineering_}) {
        w->setToolTip(machine::ShownOnlyFieldTip());
    }
    permanentIcon_->setToolTip(machine::ConfigureResultTip());
    temporaryIcon_->setToolTip(machine::ConfigureResultTip());

    auto* grid = new QGridLayout(g);
    // The order of this array is the order on screen. Fields span columns 1 and 2, which the rows
    // below split between a button and its result icon.
    const std::array<std::pair<const char*, QWidget*>, 8> rows = {{
        {"Machine List: ", machineList_},
        {"Serial Number", serial_},
        {"Machine Name", machineName_},
        {"Model Name", modelName_},
        {"Model Type", modelType_},
        {"Set Date", setDate_},
        {"Expire Date", expireDate_},
        {"Engineering Model", engineering_},
    }};
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QLatin1String(label), g), row, 0);
        grid->addWidget(field, row, 1, 1, 2);
        ++row;
    }
    // row is 8 after the loop, so the two configure buttons take rows 8 and 9 and the delete
    // button row 10.
    grid->addWidget(permanent_, row, 1);
    grid->addWidget(permanentIcon_, row, 2);
    ++row;
    grid->addWidget(temporary_, row, 1);
    grid->addWidget(temporaryIcon_, row, 2);
    ++row;
    grid->addWidget(deleteConfigs_, row, 1);
    grid->setColumnStretch(1, 1);

    // activated comes from a user's choice, even of the entry already shown, and not from
    // setCurrentIndex. InitialUpdate can therefore select entry 0 without this handler running.
    connect(machineList_, &QComboBox::activated, this, [this](int index) {
        presenter_.MachineListChanged(index);
        Draw();
    });
    connect(permanent_, &QPushButton::clicked, this,
            [this] { ConfigureMachine(machine::ConfigureMode::Permanently); });
    connect(temporary_, &QPushButton::clicked, this,
            [this] { ConfigureMachine(machine::ConfigureMode::Temporarily); });
    // Unlike the platen's delete button, this one goes to the frame's transfer workflow and not to
    // the presenter, and no Draw follows here.
    connect(deleteConfigs_, &QPushButton::clicked, this,
            [this] { Frame().Transfer().DeleteConfigFiles(); });
    return machineGroup_;
}

QGroupBox* CMachineSetupAndConfigDlg::BuildPlatenConfigurator() {
    platenGroup_ = new QGroupBox(QStringLiteral("Platen Configurator"), this);
    platenGroup_->setObjectName(QStringLiteral("group3313"));
    QWidget* g = platenGroup_;
    platenList_ = new QComboBox(g);
    platenList_->setObjectName(QStringLiteral("combo3408"));
    platenSerial_ = MakeEdit(g, 3404);
    platenPermanent_ = MakeButton(g, 3405, QStringLiteral("Permanently Configure"));
    platenTemporary_ = MakeButton(g, 3412, QStringLiteral("Temporarily Configure"));
    platenPermanentIcon_ = MakeIcon(g, 3409);
    platenTemporaryIcon_ = MakeIcon(g, 3413);
    platenDelete_ = MakeButton(g, 3631, QStringLiteral("Delete Config File"));
    platenPermanentIcon_->setToolTip(machine::PlatenResultTip());
    platenTemporaryIcon_->setToolTip(machine::PlatenResultTip());

    auto* grid = new QGridLayout(g);
    grid->addWidget(new QLabel(QStringLiteral("Machine List: "), g), 0, 0);
    grid->addWidget(platenList_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Serial Number"), g), 1, 0);
    grid->addWidget(platenSerial_, 1, 1, 1, 2);
    grid->addWidget(platenPermanent_, 2, 1);
    grid->addWidget(platenPermanentIcon_, 2, 2);
    grid->addWidget(platenTemporary_, 3, 1);
    grid->addWidget(platenTemporaryIcon_, 3, 2);
    grid->addWidget(platenDelete_, 4, 1);
    grid->setColumnStretch(1, 1);

    connect(platenList_, &QComboBox::activated, this, [this](int index) {
        presenter_.PlatenListChanged(index);
        Draw();
    });
    // textChanged also fires when Draw itself sets the text, so the presenter hears of both kinds
    // of change. Calling Draw from this handler would re-enter a Draw still in progress.
    connect(platenSerial_, &QLineEdit::textChanged, this,
            [this](const QString& text) { presenter_.PlatenSerialEdited(text); });
    // The list index is read at the moment of the click, so it is the entry shown then that
    // counts. Draw follows to show the result icon.
    connect(platenPermanent_, &QPushButton::clicked, this, [this] {
        presenter_.ConfigurePlaten(machine::ConfigureMode::Permanently,
                                   platenList_->currentIndex());
        Draw();
    });
    connect(platenTemporary_, &QPushButton::clicked, this, [this] {
        presenter_.ConfigurePlaten(machine::ConfigureMode::Temporarily,
                                   platenList_->currentIndex());
        Draw();
    });
    connect(platenDelete_, &QPushButton::clicked, this, [this] {
        presenter_.DeletePlatenConfig();
        Draw();
    });
    return platenGroup_;
}

// The group builders are called from here, so by the end every widget that Draw uses exists. Draw
// has no null checks and must not run earlier.
void CMachineSetupAndConfigDlg::BuildLayout() {
    linkIcon_ = new IconLabel(this);
    linkIcon_->setObjectName(QStringLiteral("linkIcon"));
    linkText_ = new QLabel(this);
    linkText_->setObjectName(QStringLiteral("linkText"));
    estopIcon_ = new IconLabel(this);
    estopIcon_->setObjectName(QStringLiteral("icon1095"));
    linkIcon_->setToolTip(machine::LinkIndicatorTip());
    estopIcon_->setToolTip(machine::PendantIndicatorTip());
    pendantLine_ = new QLabel(this);
    pendantLine_->setObjectName(QStringLiteral("pendantLine"));
    estopText_ = new QLabel(this);
    estopText_->setObjectName(QStringLiteral("text4007"));
    QFont strong = estopText_->font();
    strong.setBold(true);
    estopText_->setFont(strong);
    // A double-click on the e-stop icon clears the faults, as Tools > Clear All Fault does.
    connect(estopIcon_, &IconLabel::DoubleClicked, this, [this] { Frame().ClearFaults(); });

    auto* strip = new QHBoxLayout;
    strip->addWidget(linkIcon_);
    strip->addWidget(linkText_);
    strip->addSpacing(24);
    strip->addWidget(estopIcon_);
    strip->addWidget(pendantLine_);
    strip->addSpacing(12);
    strip->addWidget(estopText_, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildMachineConfigurator());
    right->addWidget(BuildPlatenConfigurator());
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    // Stretch 3 against 2 gives the version text about three fifths of the width.
    columns->addWidget(BuildInformation(), 3);
    columns->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addLayout(columns, 1);
}

void CMachineSetupAndConfigDlg::InitialUpdate() {
    // Clearing first keeps the entries from doubling when this runs again.
    machineList_->clear();
    machineList_->addItems(machine::ConfigurationPresenter::MachineListItems());
    platenList_->clear();
    platenList_->addItems(machine::ConfigurationPresenter::PlatenListItems());
    // Both lists stand at their first entry before the presenter is set up and the view drawn.
    machineList_->setCurrentIndex(0);
    platenList_->setCurrentIndex(0);
    presenter_.SetUp();
    Draw();
    CControllerView::InitialUpdate();
}

void CMachineSetupAndConfigDlg::OnLinkUp() {
    presenter_.OnConnected();
    Draw();
}

void CMachineSetupAndConfigDlg::OnLinkDown() {
    presenter_.OnDisconnected();
    Draw();
}

// Statuses keep coming while the link is up, which is why Draw compares before it writes many of
// its values.
void CMachineSetupAndConfigDlg::OnStatus(const link::MachineStatus& status) {
    presenter_.OnStatus(status);
    Draw();
}

void CMachineSetupAndConfigDlg::OnLightModules(const machine::LightModules& modules) {
    // No Draw follows, so anything this changes on the screen appears with the next event that
    // draws.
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

void CMachineSetupAndConfigDlg::EngineeringUnlocked() {
    presenter_.EngineeringUnlocked();
    Draw();
}

void CMachineSetupAndConfigDlg::RefreshAfterLoad() {
    presenter_.RefreshAfterLoad();
    Draw();
}

void CMachineSetupAndConfigDlg::ConfigureMachine(machine::ConfigureMode mode) {
    // The form is filled by position: serial number, machine name, model name, model type. The
    // texts are taken as they stand in the edits at the time of the press.
    const machine::MachineIdentityForm form{serial_->text(), machineName_->text(),
                                            modelName_->text(), modelType_->text()};
    // The time goes along as seconds since 1970 in 32 unsigned bits, which last until the year
    // 2106.
    presenter_.ConfigureMachine(mode, form, machineList_->currentIndex(),
                                static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    Draw();
}

// Works in a fixed order: texts first, then a map of enabled states that later loops overwrite,
// then the map applied in one pass, then polling, identity texts and any message. An entry made
// later in the map wins, so moving one of the loops can change which controls are enabled.
void CMachineSetupAndConfigDlg::Draw() {
    const machine::ConfigurationScreen& screen = presenter_.Screen();
    linkText_->setText(screen.linkText);
    linkIcon_->ShowIcon(IndicatorIcon(screen.linkUp ? "blue" : "neutral"),
                        screen.linkUp ? QStringLiteral("connected")
                                      : QStringLiteral("disconnected"));
    const machine::EStopIndicator& pendant = presenter_.PendantIndicator();
    estopIcon_->ShowIcon(EstopIcon(pendant.colour),
                         pendant.line.isEmpty() ? QStringLiteral("unknown") : pendant.line);
    pendantLine_->setText(pendant.line);
    estopText_->setText(screen.estopText);
    // Setting the text resets the scroll position and selection, so an unchanged version text is
    // left alone for someone reading or copying it.
    if (versionText_->toPlainText() != screen.versionText) {
        versionText_->setPlainText(screen.versionText);
    }
    Frame().SetCaption(screen.caption);

    // Each control's state is decided first and set once: switching a control off and on again
    // at every status costs a repaint, icons drawn anew and accessibility events, for a screen
    // that does not change.
    QHash<QWidget*, bool> enabled;
    // The starting rule covers every descendant, labels and group boxes included: enabled while
    // the link is up. The loops below replace the entry for widgets with a rule of their own.
    for (QWidget* child : findChildren<QWidget*>()) {
        enabled.insert(child, screen.linkUp);
    }
    // A greyed control says why; controls without a reason of their own show the view's.
    SetToolTip(this, screen.controlsWhy);
    for (QWidget* w :
         std::initializer_list<QWidget*>{machineName_, modelName_, modelType_, deleteConfigs_}) {
        // This flag alone decides the entry, whereas the configure controls below also test the
        // link.
        enabled.insert(w, screen.identityFieldsEnabled);
        SetToolTip(w, screen.identityWhy);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{machineList_, serial_, permanent_, temporary_,
                                                      permanentIcon_, temporaryIcon_}) {
        // Both conditions must hold: with the link down, configureEnabled makes no difference.
        enabled.insert(w, screen.linkUp && screen.configureEnabled);
    }
    // The same widgets without the two icons, which keep the tip about results given to them at
    // creation.
    for (QWidget* w :
         std::initializer_list<QWidget*>{machineList_, serial_, permanent_, temporary_}) {
        SetToolTip(w, screen.configureWhy);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{setDate_, expireDate_, engineering_}) {
        // Overrides the starting rule, as these fields display values and are not for typing, link
        // or no link.
        enabled.insert(w, false);
    }
    // The status strip reads the same either way.
    for (QWidget* w : std::initializer_list<QWidget*>{linkIcon_, linkText_, versionText_,
                                                      estopIcon_, pendantLine_, estopText_}) {
        enabled.insert(w, true);
    }
    SetResult(permanentIcon_, screen.permanentIcon);
    SetResult(temporaryIcon_, screen.temporaryIcon);

    const machine::PlatenCheckResult& platen = screen.platen;
    SetResult(platenPermanentIcon_, platen.permanently);
    SetResult(platenTemporaryIcon_, platen.temporarily);
    // An absent serialField means there is no text to put in. The comparison avoids moving the
    // cursor and sending a needless textChanged, which would go back to the presenter.
    if (platen.serialField && *platen.serialField != platenSerial_->text()) {
        platenSerial_->setText(*platen.serialField);
    }
    // The icons are handled apart from the controls below because their tip explains the result
    // and must not be replaced by the reason for greying.
    for (QWidget* w : std::initializer_list<QWidget*>{platenPermanentIcon_, platenTemporaryIcon_}) {
        enabled.insert(w, platen.controlsEnabled);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{platenSerial_, platenPermanent_,
                                                      platenTemporary_, platenList_}) {
        enabled.insert(w, platen.controlsEnabled);
        SetToolTip(w, platen.controlsWhy);
    }
    // Deleting has a flag and a reason of its own, so the button can differ from the other platen
    // controls.
    enabled.insert(platenDelete_, platen.deleteEnabled);
    SetToolTip(platenDelete_, platen.deleteWhy);
    // Parents before children, as findChildren lists them: a child's state is its own.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Switching a box also switches children that were not disabled explicitly, so a child's
        // own entry has to be applied after its parent's. In Qt a child stays disabled while its
        // parent is, whatever its entry says.
        child->setEnabled(enabled.value(child));
    }

    // Draw runs far more often than the need for polling changes. Acting only when the wish and
    // the present state differ leaves a running poll undisturbed.
    if (screen.pollingWanted && !Polling()) {
        StartPolling(machine::kConfigurationPollPeriod,
                     machine::ConfigurationPollSteps(Frame().Link(), Frame().Model()));
    } else if (!screen.pollingWanted && Polling()) {
        StopPolling();
    }
    DrawIdentityFields();
    // The warning box runs its own event loop, so a status can call Draw again while it is open.
    // Coming last, it appears over a screen that is already complete.
    if (const QString message = presenter_.TakeMessage(); !message.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), message);
    }
}

// Keeps a user's typing across redraws: an edit is written only if the presenter supplies text for
// it. With just serialNumber supplied, the other six edits stay as they are.
void CMachineSetupAndConfigDlg::DrawIdentityFields() {
    const machine::IdentityFieldTexts fields = presenter_.TakeIdentityFields();
    const std::array<std::pair<QLineEdit*, const std::optional<QString>*>, 7> bindings = {{
        {serial_, &fields.serialNumber},
        {machineName_, &fields.machineName},
        {modelName_, &fields.modelName},
        {modelType_, &fields.modelType},
        {setDate_, &fields.setDate},
        {expireDate_, &fields.expireDate},
        {engineering_, &fields.engineeringModel},
    }};
    for (const auto& [edit, text] : bindings) {
        // *text is the optional and **text its string. A supplied but empty string does clear the
        // edit; an absent one leaves it.
        if (*text) {
            edit->setText(**text);
        }
    }
}

// This and the two getters below return what the widgets show, so a change in the presenter is
// seen here only after a Draw.
QString CMachineSetupAndConfigDlg::VersionText() const {
    return versionText_->toPlainText();
}
QString CMachineSetupAndConfigDlg::EstopText() const {
    return estopText_->text();
}
QString CMachineSetupAndConfigDlg::LinkText() const {
    return linkText_->text();
}

} // namespace velmora::app
