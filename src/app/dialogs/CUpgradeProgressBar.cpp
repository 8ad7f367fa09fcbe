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
    : QDialog(parent), m_components(std::move(components)), m_view(std::move(view)),
      m_check(std::move(check)), m_bar(new QProgressBar(this)), m_percent(new QLabel(this)),
      m_status(new QLabel(this)), m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_versions(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("3463"));
    setWindowTitle(QStringLiteral("Upgrading Firmware..."));
    m_caption = windowTitle();
    m_bar->setObjectName(QStringLiteral("1053"));
    m_bar->setRange(0, 100);
    m_percent->setObjectName(QStringLiteral("1056"));
    m_status->setObjectName(QStringLiteral("1057"));
    m_versions->setReadOnly(true);
    m_versions->setVisible(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    const firmware::UpgradeProgressDisplay initial = firmware::InitialProgressDisplay();
    m_bar->setValue(initial.progress);
    m_percent->setText(initial.percentText);
    m_status->setText(initial.statusText);
    m_ok->setEnabled(initial.okEnabled);

    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_percent);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_status);
    layout->addWidget(m_versions);
    layout->addWidget(m_ok, 0, Qt::AlignRight);

    m_restartLimit.setSingleShot(true);
    m_restartLimit.setInterval(kRestartLimitMs);
    connect(&m_restartLimit, &QTimer::timeout, this,
            [this] { showProgress(100, static_cast<int>(UpgradeState::Failed)); });
    s_current = this;
}

CUpgradeProgressBar::~CUpgradeProgressBar() {
    if (s_current == this) {
        s_current = nullptr;
    }
}

void CUpgradeProgressBar::ControllerReconnected() {
    if (s_current && s_current->m_presenter.WaitsForRestart()) {
        QCoreApplication::postEvent(s_current,
                                    new firmware::UpgradeProgressEvent(100, UpgradeState::Done));
    }
}

bool CUpgradeProgressBar::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
    case firmware::WM_UPGRADE_PROGRESS: {
        const auto* progress = static_cast<firmware::UpgradeProgressEvent*>(event);
        showProgress(progress->percent(), static_cast<int>(progress->state()));
        return true;
    }
    case firmware::WM_UPGRADE_COMPONENT:
        setWindowTitle(firmware::ProgressCaption(
            m_caption, static_cast<firmware::UpgradeComponentEvent*>(event)->text()));
        return true;
    case firmware::WM_UPGRADE_NOTIFY:
        notifyView(static_cast<firmware::UpgradeNotice>(
            static_cast<firmware::UpgradeNotifyEvent*>(event)->code()));
        return true;
    default:
        return QDialog::event(event);
    }
}

void CUpgradeProgressBar::reject() {
    if (m_presenter.MayClose()) {
        QDialog::reject();
    }
}

void CUpgradeProgressBar::showProgress(int percent, int state) {
    const auto step = m_presenter.OnProgress(percent, state);
    if (!step) {
        return;
    }
    m_bar->setValue(step->display.progress);
    m_percent->setText(step->display.percentText);
    m_status->setText(step->display.statusText);
    m_ok->setEnabled(step->display.okEnabled);
    if (step->startRestartLimit) {
        m_restartLimit.start();
    }
    if (step->stopRestartLimit) {
        m_restartLimit.stop();
    }
    if (step->resumeView) {
        notifyView(firmware::UpgradeNotice::Resume);
    }
    if (step->readVersionsBack) {
        showVersions();
    }
}

void CUpgradeProgressBar::showVersions() {
    if (!m_check || !m_check(m_components)) {
        return;
    }
    m_versions->setPlainText(QStringLiteral("Installed now:\n") +
                             firmware::VersionCheckLines(m_components).join(u'\n'));
    m_versions->setVisible(true);
}

void CUpgradeProgressBar::notifyView(firmware::UpgradeNotice notice) {
    if (QObject* view = m_view ? m_view() : nullptr) {
        firmware::UpgradeNotifyEvent event(notice);
        QCoreApplication::sendEvent(view, &event);
    }
}

} // namespace velmora::app
