/*
 * Shows the program icon above an OK button, beside two lines of text made from the build's
 * constants. The two static functions make these lines and need no dialog.
 */
#include "app/dialogs/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <velmora/BuildSettings.h>

namespace velmora::app {

QString CAboutDlg::VersionLine() {
    return QStringLiteral("Velmora, Version %1").arg(QString::fromUtf8(build::kVersion));
}

QString CAboutDlg::BuildLine() {
    // Each arg call fills the lowest marker left, so the calls must follow the order of the
    // markers. The revision is written in hexadecimal: version 2.1, build 57, revision 0xa3f and
    // branch main give "2.1.57.a3f (main)".
    return QStringLiteral("%1.%2.%3 (%4)")
        .arg(QString::fromUtf8(build::kVersion))
        .arg(build::kBuildNumber)
        .arg(build::kSourceRevision, 0, 16)
        .arg(QString::fromUtf8(build::kSourceBranch));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Velmora"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/velmora.svg")).pixmap(48, 48));
    auto* version = new QLabel(VersionLine(), this);
    version->setObjectName(QStringLiteral("text4001"));
    auto* buildText = new QLabel(BuildLine(), this);
    buildText->setObjectName(QStringLiteral("text4002"));
    buildText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(buildText, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // Keeps the dialog at its layout's preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace velmora::app
