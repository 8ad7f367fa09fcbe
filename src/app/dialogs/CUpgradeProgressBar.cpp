#include "app/dialogs/CUpgradeProgressBar.h"

#include "firmware/UpgradeConfirmRows.h"
#include "firmware/UpgradeProgressDisplay.h"
#include "machine/upgrade/UpgradeProgressPresenter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

using firmware::UpgradeState;

QPointer<CUpgradeProgressBar> CUpgradeProgressBar::s_current;

CUpgradeProgressBar::CUpgradeProgressBar(std::vector<firmware::PackageComponent> components,
                                         ViewLookup view, VersionCheck check, QWidget* parent)
    : QDialog(parent), components_(std::move(components)), view_(std::move(view)),
      check_(std::move(check)), bar_(new QProgressBar(this)), percent_(new QLabel(this)),
      status_(new QLabel(this)), ok_(new QPushButton(QStringLiteral("OK"), this)),
      versions_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("3463"));
    setWindowTitle(QStringLiteral("Upgrading Firmware..."));
    caption_ = windowTitle();
    bar_->setObjectName(QStringLiteral("1053"));
    bar_->setRange(0, 100);
    percent_->setObjectName(QStringLiteral("1056"));
    status_->setObjectName(QStringLiteral("1057"));
    versions_->setReadOnly(true);
    versions_->setVisible(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    const firmware::UpgradeProgressDisplay initial = firmware::InitialProgressDisplay();
    bar_->setValue(initial.progress);
    percent_->setText(initial.percentText);
    status_->setText(initial.statusText);
    ok_->setEnabled(initial.okEnabled);

    auto* row = new QHBoxLayout;
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addWidget(versions_);
    layout->addWidget(ok_, 0, Qt::AlignRight);

    restartLimit_.setSingleShot(true);
    restartLimit_.setInterval(kRestartLimitMs);
    connect(&restartLimit_, &QTimer::timeout, this,
            [this] { ShowProgress(100, static_cast<int>(UpgradeState::Failed)); });
    s_current = this;
}

CUpgradeProgressBar::~CUpgradeProgressBar() {
    if (s_current == this) {
        s_current = nullptr;
    }
}

void CUpgradeProgressBar::ControllerReconnected() {
    if (s_current && s_current->presenter_.WaitsForRestart()) {
        QCoreApplication::postEvent(s_current,
                                    new firmware::UpgradeProgressEvent(100, UpgradeState::Done));
    }
}

bool CUpgradeProgressBar::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
    case firmware::WM_UPGRADE_PROGRESS: {
        const auto* progress = static_cast<firmware::UpgradeProgressEvent*>(event);
        ShowProgress(progress->Percent(), static_cast<int>(progress->State()));
        return true;
    }
    case firmware::WM_UPGRADE_COMPONENT:
        setWindowTitle(firmware::ProgressCaption(
            caption_, static_cast<firmware::UpgradeComponentEvent*>(event)->Text()));
        return true;
    case firmware::WM_UPGRADE_NOTIFY:
        NotifyView(static_cast<firmware::UpgradeNotice>(
            static_cast<firmware::UpgradeNotifyEvent*>(event)->Code()));
        return true;
    default:
        return QDialog::event(event);
    }
}

void CUpgradeProgressBar::reject() {
    if (presenter_.MayClose()) {
        QDialog::reject();
    }
}

void CUpgradeProgressBar::ShowProgress(int percent, int state) {
    const auto step = presenter_.OnProgress(percent, state);
    if (!step) {
        return;
    }
    bar_->setValue(step->display.progress);
    percent_->setText(step->display.percentText);
    status_->setText(step->display.statusText);
    ok_->setEnabled(step->display.okEnabled);
    if (step->startRestartLimit) {
        restartLimit_.start();
    }
    if (step->stopRestartLimit) {
        restartLimit_.stop();
    }
    if (step->resumeView) {
        NotifyView(firmware::UpgradeNotice::Resume);
    }
    if (step->readVersionsBack) {
        ShowVersions();
    }
}

void CUpgradeProgressBar::ShowVersions() {
    if (!check_ || !check_(components_)) {
        return;
    }
    versions_->setPlainText(QStringLiteral("Installed now:\n") +
                            firmware::VersionCheckLines(components_).join(u'\n'));
    versions_->setVisible(true);
}

void CUpgradeProgressBar::NotifyView(firmware::UpgradeNotice notice) {
    if (QObject* view = view_ ? view_() : nullptr) {
        firmware::UpgradeNotifyEvent event(notice);
        QCoreApplication::sendEvent(view, &event);
    }
}

} // namespace velmora::app
