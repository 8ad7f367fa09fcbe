// The upgrade's dialogs on their own: the confirmation's boxes and what they write back, and the
// progress dialog's states, its closing rule, the notices it passes on and the completion by a
// reconnection, which only a dialog waiting for a restart accepts.

// moc cannot parse the C++20 standard headers the firmware module uses; it needs none of them.
#ifndef Q_MOC_RUN
#include "app/dialogs/CUpgradeConfirm.h"
#include "app/dialogs/CUpgradeProgressBar.h"
#endif

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace velmora;
using firmware::UpgradeState;

namespace {

// Stands in for the shown view: records the notices it is sent.
class NoticeRecorder : public QObject {
public:
    // Takes the upgrade notices before QObject sees them; true marks them as handled. The cast
    // relies on the type compared just above it, and other events go on to the base class.
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == firmware::WM_UPGRADE_NOTIFY) {
            notices.push_back(static_cast<firmware::UpgradeNotifyEvent*>(e)->Code());
            return true;
        }
        return QObject::event(e);
    }
    // The codes in order of arrival, repeats included, so a test can tell a notice passed on once
    // from one passed on twice.
    std::vector<int> notices;
};

// The comparison result is the same for each component; the tests vary the allow flag, which sets
// the box's first state, and the nested flag, which marks a part of a container.
firmware::PackageComponent Component(const char* name, bool allow, bool nested) {
    firmware::PackageComponent c;
    c.name = QString::fromLatin1(name);
    c.allow = allow;
    c.nested = nested;
    c.result = firmware::ComparisonResult::Upgrade;
    return c;
}

// A light and an LB package with two children.
std::vector<firmware::PackageComponent> Components() {
    // Shown as a list this makes four rows: 0 the light, 1 the package, 2 and 3 its children. The
    // box indices used below count that way.
    std::vector<firmware::PackageComponent> components{Component("Light (Coax)", true, false),
                                                       Component("P2LB Pkg", true, false)};
    components[1].children = {Component("--P2-Boot", true, true),
                              Component("--P2-LB-App", true, true)};
    return components;
}

// Qt takes over and deletes the posted event. Sending the posted events at once means the receiver
// has handled it when this returns, so the checks need no event loop.
void Post(QObject* to, int percent, UpgradeState state) {
    QCoreApplication::postEvent(to, new firmware::UpgradeProgressEvent(percent, state));
    QCoreApplication::sendPostedEvents(to);
}

} // namespace

// Drives the dialogs with hand-made events in place of a running upgrade, so each state can be
// reached directly and in an order of the test's choosing.
class UpgradeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void ConfirmBoxesFollowTheLockAndTheContainer() {
        auto components = Components();
        app::CUpgradeConfirm locked(components, false);
        QCOMPARE(locked.RowCount(), std::size_t{4});
        // Without access no box can be changed, neither a top-level one nor a nested one.
        for (std::size_t i = 0; i < locked.RowCount(); ++i) {
            QVERIFY(!locked.AllowBox(i)->isEnabled());
        }

        // With access the container's box is free and its children's stay locked. Clearing box 1
        // clears 2 and 3 with it, while box 0, which belongs to no container, keeps its tick.
        app::CUpgradeConfirm open(components, true);
        QVERIFY(open.AllowBox(1)->isEnabled());
        QVERIFY(!open.AllowBox(2)->isEnabled());
        open.AllowBox(1)->setChecked(false);
        QVERIFY(!open.AllowBox(2)->isChecked());
        QVERIFY(!open.AllowBox(3)->isChecked());
        QVERIFY(open.AllowBox(0)->isChecked());
        // Fires once Confirm() runs its event loop; queued beforehand because Confirm() does not
        // return until the dialog is closed.
        QTimer::singleShot(0, &open, &QDialog::accept);
        QVERIFY(open.Confirm());
        // The accepted boxes are written back into the caller's own vector, which therefore has to
        // outlive the dialog.
        QVERIFY(components[0].allow);
        QVERIFY(!components[1].allow);
    }

    // A rejected dialog answers false, and it is this result the caller has to act on before it
    // starts anything.
    void CancellingTheConfirmationAllowsNothingToStart() {
        auto components = Components();
        app::CUpgradeConfirm confirm(components, true);
        QTimer::singleShot(0, &confirm, &QDialog::reject);
        QVERIFY(!confirm.Confirm());
    }

    void ProgressShowsEachStateAndClosesOnlyAtTheEnd() {
        NoticeRecorder view;
        // The view is given as a function that names the receiver of the notices. The empty last
        // argument means that no versions are read back in this test.
        app::CUpgradeProgressBar dialog(Components(), [&view] { return &view; }, {});
        QCOMPARE(dialog.PercentLabel()->text(), QStringLiteral("0%"));
        QVERIFY(!dialog.OkButton()->isEnabled());

        Post(&dialog, 42, UpgradeState::Downloading);
        QCOMPARE(dialog.Bar()->value(), 42);
        QCOMPARE(dialog.PercentLabel()->text(), QStringLiteral("42%"));
        QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("Downloading..."));
        dialog.show();
        // The dialog was shown first, as a hidden one would fail the visibility check whatever
        // reject() did. While the state is Downloading the rejection must have no effect.
        dialog.reject(); // Escape while the download runs
        QVERIFY(dialog.isVisible());

        QCoreApplication::postEvent(
            &dialog, new firmware::UpgradeComponentEvent("P2-ZB: ", QStringLiteral("P2-ZB")));
        QCoreApplication::sendPostedEvents(&dialog);
        // The title puts the text between "[ " and " ]", so the trailing space of "P2-ZB: " makes
        // two spaces before the bracket.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Upgrading Firmware... [ P2-ZB:  ]"));
        QCOMPARE(dialog.ComponentLabel()->text(), QStringLiteral("Sending P2-ZB: "));
        // Asks whether the label would show together with its dialog. It stays hidden as long as
        // there is no failure to explain.
        QVERIFY(!dialog.FailureLabel()->isVisibleTo(&dialog));

        // Each field set here comes back in the sentence checked below: the component, chunk 5 of
        // 12 and status 7.
        firmware::UpgradeFailure refused(firmware::UpgradeFailureKind::ChunkRefused);
        refused.component = QStringLiteral("P2-ZB DSP application 0x00924301");
        refused.chunk = 5;
        refused.chunks = 12;
        refused.status = 7;
        // Posted by hand because Post() has no room for the failure. The percentage is repeated so
        // that the bar stays at 42.
        QCoreApplication::postEvent(
            &dialog, new firmware::UpgradeProgressEvent(42, UpgradeState::Failed, refused));
        QCoreApplication::sendPostedEvents(&dialog);
        QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("Upgrade Failed"));
        QCOMPARE(dialog.FailureLabel()->text(),
                 QStringLiteral(
                     "P2-ZB DSP application 0x00924301: chunk 5 of 12 was refused with status 7."));
        QVERIFY(dialog.FailureLabel()->isVisibleTo(&dialog));
        // The reason wraps in the narrow dialog: every line of it shows.
        QLabel* reason = dialog.FailureLabel();
        QVERIFY(reason->height() >= reason->heightForWidth(reason->width()));
        QVERIFY(dialog.rect().contains(reason->geometry()));
        QCOMPARE(dialog.Bar()->value(), 42); // where the download stopped
        QCOMPARE(dialog.PercentLabel()->text(), QStringLiteral("42%"));
        // A failure is an end state like "DONE!", so the dialog may now be closed.
        QVERIFY(dialog.OkButton()->isEnabled());
        QVERIFY(view.notices.empty()); // the worker's own notice resumes the view
    }

    // The title carries the component being sent and the list the versions read back: both
    // must be whole, however long the component's name.
    void TitleAndVersionListFitTheDialog() {
        auto components = Components();
        components[0].name = QStringLiteral("Light (Coax Ring Illuminator, second generation)");
        // There is no view to notify, so the function gives null, and the dialog must still reach
        // its end. The read-back fills in the two top-level components and leaves the children as
        // they are.
        app::CUpgradeProgressBar dialog(
            components, [] { return nullptr; },
            [](std::vector<firmware::PackageComponent>& after) {
                for (auto& c : after) {
                    c.installedVersion = QStringLiteral("10.12.40417");
                    c.packageVersion = QStringLiteral("10.12.40417");
                    c.comparisonText = QStringLiteral("Equal");
                }
                return true;
            });
        dialog.show();
        // Text widths are compared with widget widths below, which mean something once the window
        // has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::postEvent(
            &dialog, new firmware::UpgradeComponentEvent(components[0].name + ": 0x00924301",
                                                         components[0].name + " 0x00924301"));
        QCoreApplication::sendPostedEvents(&dialog);
        // The title bar needs room beside its text, so the dialog must be at least 100 px wider
        // than the title measured in its own font.
        QVERIFY(dialog.width() >=
                dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
        QVERIFY(dialog.ComponentLabel()->width() >=
                dialog.ComponentLabel()->fontMetrics().horizontalAdvance(
                    dialog.ComponentLabel()->text()));

        Post(&dialog, 100, UpgradeState::Installing);
        Post(&dialog, 100, UpgradeState::Done);
        // Retries while events run, so the list may appear some time after the Done event was
        // handled.
        QTRY_VERIFY(dialog.VersionList()->isVisible());
        QPlainTextEdit* list = dialog.VersionList();
        QCOMPARE(list->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Nothing wraps, so the longest line decides the width needed. It is held against the
        // viewport, since the list's own width includes its frame.
        int widest = 0;
        for (const QString& line : list->toPlainText().split(u'\n')) {
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(line));
        }
        // An empty list would give a width of 0 and pass the next check without proving anything.
        QVERIFY(widest > 0);
        QVERIFY2(list->viewport()->width() >= widest,
                 qPrintable(QStringLiteral("list %1 px for lines of %2 px")
                                .arg(list->viewport()->width())
                                .arg(widest)));
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->document()->blockCount(), 5); // heading and four components, unbroken
    }

    void ReconnectionCompletesOnlyAnUpgradeWaitingForTheRestart() {
        NoticeRecorder view;
        app::CUpgradeProgressBar dialog(Components(), [&view] { return &view; }, {});
        Post(&dialog, 100, UpgradeState::Installing);
        // A static call that needs no pointer to the dialog. During Installing it must change
        // nothing: a link that returns then does not mean the upgrade is complete.
        app::CUpgradeProgressBar::ControllerReconnected(); // after an unplug, say
        QCoreApplication::sendPostedEvents(&dialog);
        QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("Waiting for upgrade..."));

        Post(&dialog, 100, UpgradeState::Restarting);
        // The view is told to resume during the restart. The dialog has to remember that, or
        // reaching "DONE!" would send the same notice a second time.
        QCoreApplication::postEvent(
            &dialog, new firmware::UpgradeNotifyEvent(firmware::UpgradeNotice::Resume));
        app::CUpgradeProgressBar::ControllerReconnected();
        QCoreApplication::sendPostedEvents(&dialog);
        QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("DONE!"));
        QVERIFY(dialog.OkButton()->isEnabled());
        QCOMPARE(view.notices, std::vector<int>{2}); // passed on once, not repeated at "DONE!"
    }

    // Here no notice comes before Done, so the dialog itself must send the one that resumes the
    // view, code 2, and read the versions back exactly once.
    void DoneWithoutRestartResumesTheViewAndShowsTheVersionsReadBack() {
        NoticeRecorder view;
        int checks = 0;
        app::CUpgradeProgressBar dialog(
            Components(), [&view] { return &view; },
            [&checks](std::vector<firmware::PackageComponent>& after) {
                ++checks;
                after[0].installedVersion = QStringLiteral("1.9.4");
                after[0].packageVersion = QStringLiteral("1.9.4");
                after[0].comparisonText = QStringLiteral("Equal");
                return true;
            });
        Post(&dialog, 100, UpgradeState::Installing);
        Post(&dialog, 100, UpgradeState::Done);

        // No wait comes before these checks, so the notice and the read-back have to happen while
        // the Done event is handled.
        QCOMPARE(view.notices, std::vector<int>{2});
        QCOMPARE(checks, 1);
        QVERIFY(dialog.VersionList()->toPlainText().contains(
            QStringLiteral("Light (Coax)  1.9.4  >>>  1.9.4  Equal")));
        Post(&dialog, 100, static_cast<UpgradeState>(5));
        QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("DONE!")); // unknown state ignored
    }
};

QTEST_MAIN(UpgradeDialogsTest)
#include "UpgradeDialogsTest.moc"
