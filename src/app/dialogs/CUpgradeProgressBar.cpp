/*
 * Shows a firmware upgrade while it runs and its outcome afterwards. Progress events reach
 * event(), presenter_ turns them into a Step, and ShowStep applies that step to the widgets, the
 * restart timer and the shown view. A step may also ask for the versions to be read back, which
 * fills the list at the bottom and widens the dialog. ControllerReconnected finds the dialog
 * through the static s_current and feeds it a progress event, so a restart ends along the same
 * path as other progress.
 */
#include "app/dialogs/CUpgradeProgressBar.h"

#include "firmware/UpgradeConfirmRows.h"
#include "firmware/UpgradeProgressDisplay.h"
#include "machine/upgrade/UpgradeProgressPresenter.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora::app {

using firmware::UpgradeState;

namespace {

// Room a title bar takes beside its text: the icon and the window buttons.
constexpr int kTitleBarControls = 140;

} // namespace

QPointer<CUpgradeProgressBar> CUpgradeProgressBar::s_current;

CUpgradeProgressBar::CUpgradeProgressBar(std::vector<firmware::PackageComponent> components,
                                         ViewLookup view, VersionCheck check, QWidget* parent)
    : QDialog(parent), components_(std::move(components)), view_(std::move(view)),
      check_(std::move(check)), bar_(new QProgressBar(this)), percent_(new QLabel(this)),
      status_(new QLabel(this)), failure_(new QLabel(this)), component_(new QLabel(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)), versions_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("3463"));
    setWindowTitle(QStringLiteral("Upgrading Firmware..."));
    caption_ = windowTitle();
    bar_->setObjectName(QStringLiteral("1053"));
    bar_->setRange(0, 100);
    percent_->setObjectName(QStringLiteral("1056"));
    status_->setObjectName(QStringLiteral("1057"));
    failure_->setWordWrap(true);
    failure_->setVisible(false);
    component_->setVisible(false);
    versions_->setReadOnly(true);
    versions_->setVisible(false);
    // One component a line, never broken: a broken line reads as two components.
    versions_->setLineWrapMode(QPlainTextEdit::NoWrap);
    versions_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // The first display comes from the same structure as the later ones, so the labels and the OK
    // button agree before an event has arrived.
    const firmware::UpgradeProgressDisplay initial = firmware::InitialProgressDisplay();
    bar_->setValue(initial.progress);
    percent_->setText(initial.percentText);
    status_->setText(initial.statusText);
    ok_->setEnabled(initial.okEnabled);

    auto* row = new QHBoxLayout;
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(component_);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addWidget(failure_);
    layout->addWidget(versions_);
    layout->addWidget(ok_, 0, Qt::AlignRight);

    // Single shot: one start gives at most one timeout. The presenter still decides whether the
    // timeout matters, as OnRestartLimit may return no step.
    restartLimit_.setSingleShot(true);
    restartLimit_.setInterval(kRestartLimitMs);
    connect(&restartLimit_, &QTimer::timeout, this, [this] {
        if (const auto step =
                presenter_.OnRestartLimit(std::chrono::milliseconds(kRestartLimitMs))) {
            ShowStep(*step);
        }
    });
    // Measured last, because FitContents needs the title and the layout in place.
    FitContents();
    s_current = this;
}

CUpgradeProgressBar::~CUpgradeProgressBar() {
    // A dialog created later has taken s_current over; destroying the older one must not clear it.
    if (s_current == this) {
        s_current = nullptr;
    }
}

void CUpgradeProgressBar::ControllerReconnected() {
    if (s_current && s_current->presenter_.WaitsForRestart()) {
        // Posted, not handled here: the dialog processes it from the event loop, in order with
        // events already posted to it. Qt owns and deletes a posted event, hence the plain new.
        QCoreApplication::postEvent(s_current,
                                    new firmware::UpgradeProgressEvent(100, UpgradeState::Done));
    }
}

bool CUpgradeProgressBar::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
    case firmware::WM_UPGRADE_PROGRESS: {
        const auto* progress = static_cast<firmware::UpgradeProgressEvent*>(event);
        ShowProgress(progress->Percent(), static_cast<int>(progress->State()), progress->Failure());
        return true;
    }
    case firmware::WM_UPGRADE_COMPONENT: {
        const auto* component = static_cast<firmware::UpgradeComponentEvent*>(event);
        // Built from caption_, the title kept by the constructor, and not from windowTitle(), so
        // the text of one component does not pile up on that of the one before.
        setWindowTitle(firmware::ProgressCaption(caption_, component->Text()));
        component_->setText(presenter_.OnComponent(component->Text(), component->Name()));
        component_->setVisible(true);
        FitContents();
        return true;
    }
    case firmware::WM_UPGRADE_NOTIFY:
        NotifyView(static_cast<firmware::UpgradeNotice>(
            static_cast<firmware::UpgradeNotifyEvent*>(event)->Code()));
        return true;
    default:
        return QDialog::event(event);
    }
}

// QDialog sends both Escape and the close box here; doing nothing keeps the dialog open. OK goes
// to accept() instead and is held back by being disabled.
void CUpgradeProgressBar::reject() {
    if (presenter_.MayClose()) {
        QDialog::reject();
    }
}

void CUpgradeProgressBar::ShowProgress(int percent, int state,
                                       const std::optional<firmware::UpgradeFailure>& failure) {
    if (const auto step = presenter_.OnProgress(percent, state, failure)) {
        ShowStep(*step);
    }
}

void CUpgradeProgressBar::ShowStep(const machine::UpgradeProgressPresenter::Step& step) {
    bar_->setValue(step.display.progress);
    percent_->setText(step.display.percentText);
    status_->setText(step.display.statusText);
    // Compared first, so that the layout is redone only when the reason changes and not on each
    // percentage. An empty reason hides the label again.
    if (failure_->text() != step.display.failureText) {
        failure_->setText(step.display.failureText);
        failure_->setVisible(!step.display.failureText.isEmpty());
        // The reason wraps: the dialog grows to its new height.
        layout()->activate();
        FitContents();
    }
    ok_->setEnabled(step.display.okEnabled);
    // Starting a timer that already runs begins the full interval anew.
    if (step.startRestartLimit) {
        restartLimit_.start();
    }
    if (step.stopRestartLimit) {
        restartLimit_.stop();
    }
    // The view handles Resume before the versions are read, since NotifyView returns only after
    // the event was delivered.
    if (step.resumeView) {
        NotifyView(firmware::UpgradeNotice::Resume);
    }
    if (step.readVersionsBack) {
        ShowVersions();
    }
}

void CUpgradeProgressBar::ShowVersions() {
    // Without a check, or when it fails, the list stays hidden. The check gets components_ itself
    // and not a copy, so the lines below show what it wrote there.
    if (!check_ || !check_(components_)) {
        return;
    }
    const QStringList lines = firmware::VersionCheckLines(components_);
    versions_->setPlainText(QStringLiteral("Installed now:\n") + lines.join(u'\n'));
    const QFontMetrics metrics(versions_->font());
    const int margins =
        2 * (versions_->frameWidth() + static_cast<int>(versions_->document()->documentMargin()));
    // Room for each line plus the heading, the margins and a horizontal scroll bar, which
    // unwrapped lines may need. With 4 lines at a spacing of 16 pixels that is 5 * 16 = 80 plus
    // the extras; from 20 * 16 = 320 on, the list scrolls instead.
    versions_->setMinimumHeight(
        std::min(static_cast<int>(lines.size() + 1) * metrics.lineSpacing() + margins +
                     versions_->horizontalScrollBar()->sizeHint().height(),
                 20 * metrics.lineSpacing()));
    versions_->setVisible(true);
    FitContents();
}

void CUpgradeProgressBar::FitContents() {
    // A title 200 pixels wide asks for 200 + 140 = 340. The versions list can only raise this,
    // once it has text.
    int wanted = QFontMetrics(font()).horizontalAdvance(windowTitle()) + kTitleBarControls;
    if (!versions_->toPlainText().isEmpty()) {
        const QFontMetrics metrics(versions_->font());
        int widest = 0;
        for (const QString& line : versions_->toPlainText().split(u'\n')) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        const QMargins around = layout()->contentsMargins();
        wanted =
            std::max(wanted, widest + around.left() + around.right() +
                                 2 * (versions_->frameWidth() +
                                      static_cast<int>(versions_->document()->documentMargin())) +
                                 versions_->verticalScrollBar()->sizeHint().width());
    }
    if (const QScreen* shown = screen()) {
        wanted = std::min(wanted, shown->availableGeometry().width());
    }
    // The minimum never shrinks, so the dialog does not jump as titles change: with a minimum of
    // 500 and 420 wanted it stays at 500.
    setMinimumWidth(std::max(minimumWidth(), wanted));
    adjustSize();
}

void CUpgradeProgressBar::NotifyView(firmware::UpgradeNotice notice) {
    // Looked up for each notice, as the shown view may change during the upgrade. sendEvent does
    // not take ownership and returns after delivery, so the event can live on the stack.
    if (QObject* view = view_ ? view_() : nullptr) {
        firmware::UpgradeNotifyEvent event(notice);
        QCoreApplication::sendEvent(view, &event);
    }
}

} // namespace velmora::app
