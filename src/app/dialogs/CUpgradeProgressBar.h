#pragma once

#include "firmware/PackageComponent.h"
#include "firmware/UpgradeMessages.h"
#include "machine/upgrade/UpgradeProgressPresenter.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora::app {

// "Upgrading Firmware...": the bar, the percentage, the state and the component being sent.
// It receives the worker's events; the notices it passes to the shown view. OK closes it only
// once the upgrade is done or has failed. Afterwards it lists the versions read back from the
// controller beside the packaged ones, so an upgrade that did not take is seen.
class CUpgradeProgressBar : public QDialog {
public:
    // The shown view, for the notices; null while none.
    using ViewLookup = std::function<QObject*()>;
    // Reads the installed versions again and compares components with them; false when the
    // controller did not answer.
    using VersionCheck = std::function<bool(std::vector<firmware::PackageComponent>&)>;

    // How long the controller may stay away after an LB package before the upgrade counts as
    // failed: the dialog must never wait for ever.
    static constexpr int kRestartLimitMs = 60000;

    CUpgradeProgressBar(std::vector<firmware::PackageComponent> components, ViewLookup view,
                        VersionCheck check, QWidget* parent = nullptr);
    ~CUpgradeProgressBar() override;

    // The controller connected again: completes an upgrade that waited for its restart.
    // Does nothing when no progress dialog exists or it does not wait for a restart.
    static void ControllerReconnected();

    QProgressBar* Bar() const { return bar_; }
    QLabel* PercentLabel() const { return percent_; }
    QLabel* StatusLabel() const { return status_; }
    // Under the status: why the upgrade failed; hidden until then.
    QLabel* FailureLabel() const { return failure_; }
    // Above the bar: the component being sent, which the title bar may cut.
    QLabel* ComponentLabel() const { return component_; }
    QPushButton* OkButton() const { return ok_; }
    QPlainTextEdit* VersionList() const { return versions_; }

    // Escape and the close box: only once OK is enabled.
    void reject() override;

protected:
    bool event(QEvent* event) override;

private:
    void ShowProgress(int percent, int state,
                      const std::optional<firmware::UpgradeFailure>& failure = std::nullopt);
    void ShowStep(const machine::UpgradeProgressPresenter::Step& step);
    void ShowVersions();
    // Widens the dialog so that its title and every line of the versions list fit unbroken,
    // as far as the screen allows.
    void FitContents();
    void NotifyView(firmware::UpgradeNotice notice);

    static QPointer<CUpgradeProgressBar> s_current;

    std::vector<firmware::PackageComponent> components_;
    ViewLookup view_;
    VersionCheck check_;
    QString caption_;
    machine::UpgradeProgressPresenter presenter_;
    QTimer restartLimit_;
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* status_;
    QLabel* failure_;
    QLabel* component_;
    QPushButton* ok_;
    QPlainTextEdit* versions_;
};

} // namespace velmora::app
