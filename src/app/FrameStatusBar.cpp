/*
 * Builds the status bar's labels once and afterwards only overwrites them from the fields passed
 * to Show. The constructor puts the last action on the left and adds the other labels through
 * AddField as permanent widgets. Each Show sets the texts again, and MarkAlert both applies and
 * removes the red marking, so no alert outlasts the fields that caused it.
 */
#include "app/FrameStatusBar.h"

#include <QLabel>

namespace velmora::app {

namespace {

// Failures and activated e-stops in bold red, a red chosen to read on light and dark palettes.
void MarkAlert(QLabel* label, bool alert) {
    QFont font = label->font();
    font.setBold(alert);
    label->setFont(font);
    // Starts from the parent's palette, not the label's own, so that the red of an earlier alert
    // is gone once alert is false.
    QPalette palette = label->parentWidget()->palette();
    if (alert) {
        // Lightness runs from 0 to 255. A window colour of 0x2b2d31 has a lightness of about 46,
        // counts as dark and gets the paler red.
        const bool dark = palette.color(QPalette::Window).lightness() < 128;
        palette.setColor(QPalette::WindowText,
                         dark ? QColor(0xEF, 0x53, 0x50) : QColor(0xC6, 0x28, 0x28));
    }
    label->setPalette(palette);
}

} // namespace

FrameStatusBar::FrameStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("FrameStatusBar"));
    setSizeGripEnabled(true);
    lastAction_ = new QLabel(this);
    lastAction_->setObjectName(QStringLiteral("statusLastAction"));
    lastAction_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lastAction_->setToolTip(QStringLiteral("The result of the last action"));
    // Stretch 1 gives this label the spare width; the permanent fields take only what they need.
    addWidget(lastAction_, 1);
    // Permanent widgets line up in the order they are added, so the order of these calls is the
    // order on screen.
    connection_ = AddField(QStringLiteral("statusConnection"),
                           QStringLiteral("Whether a controller is connected"));
    machineState_ = AddField(QStringLiteral("statusMachineState"),
                             QStringLiteral("The machine state of the last status record"));
    estops_ = AddField(QStringLiteral("statusEStops"),
                       QStringLiteral("The pendant, chassis and software e-stops of the last "
                                      "status record"));
    platen_ = AddField(QStringLiteral("statusPlaten"),
                       QStringLiteral("The platen's faults of the last status record: back the "
                                      "platen off, then Tools > Clear All Fault"));
    device_ = AddField(QStringLiteral("statusDevice"),
                       QStringLiteral("The device Velmora was started on (--device)"));
}

QLabel* FrameStatusBar::AddField(const QString& name, const QString& toolTip) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setContentsMargins(6, 0, 6, 0);
    label->setToolTip(toolTip);
    addPermanentWidget(label);
    return label;
}

void FrameStatusBar::Show(const machine::StatusBarFields& fields) {
    lastAction_->setText(fields.lastAction);
    MarkAlert(lastAction_, fields.lastActionFailed);
    connection_->setText(fields.connection);
    machineState_->setText(fields.machineState);
    estops_->setText(fields.estops);
    MarkAlert(estops_, fields.estopActivated);
    platen_->setText(fields.platen);
    // The platen has no alert flag of its own: any text is a fault, and an empty text also hides
    // the field.
    MarkAlert(platen_, !fields.platen.isEmpty());
    platen_->setVisible(!fields.platen.isEmpty());
    device_->setText(fields.device);
    device_->setVisible(!fields.device.isEmpty());
}

} // namespace velmora::app
