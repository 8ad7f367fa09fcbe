// The Configuration view's machine configurator against the simulated controller.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "config/SnModelParams.h"
#include "machine/catalogue/MachineModels.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::test::GuiRig;

namespace {

// The controls belong to the view, so these pointers hold only while the rig's frame keeps it. A
// name that is not found leaves a null.
struct Configurator {
    QComboBox* list;
    QLineEdit* serial;
    QLineEdit* machineName;
    QLineEdit* modelName;
    QLineEdit* modelType;
    QPushButton* permanently;
    QPushButton* temporarily;
    velmora::app::IconLabel* permanentIcon;
    velmora::app::IconLabel* temporaryIcon;
};

// Unlocks first, then looks the controls up. The password answer is set up before the action is
// triggered and stays in a local until the return, so it is in place while the trigger runs.
Configurator UnlockedConfigurator(GuiRig& rig) {
    auto password = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
    rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
    QWidget* view = rig.frame->ActiveView();
    // Filled by position, so this order must match the struct's. Two line edits swapped here would
    // still compile and quietly test the wrong field.
    return {view->findChild<QComboBox*>(QStringLiteral("combo3400")),
            view->findChild<QLineEdit*>(QStringLiteral("edit3402")),
            view->findChild<QLineEdit*>(QStringLiteral("edit3417")),
            view->findChild<QLineEdit*>(QStringLiteral("edit3418")),
            view->findChild<QLineEdit*>(QStringLiteral("edit3464")),
            view->findChild<QPushButton*>(QStringLiteral("button3403")),
            view->findChild<QPushButton*>(QStringLiteral("button3406")),
            view->findChild<velmora::app::IconLabel*>(QStringLiteral("icon3401")),
            view->findChild<velmora::app::IconLabel*>(QStringLiteral("icon3407"))};
}

void ChooseModel(QComboBox* list, const QString& name) {
    const int index = list->findText(name);
    // findText gives -1 for an unknown name, and entry 0 is the choice without a model, so both
    // are refused. A failed check leaves only this helper: the failure is recorded, but the
    // calling test runs on.
    QVERIFY(index > 0);
    list->setCurrentIndex(index);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit list->activated(index);
}

QString Text(const velmora::config::Utf16Name& name) {
    return velmora::config::NameText(name);
}

} // namespace

class ConfigurationViewTest : public QObject {
    Q_OBJECT

private slots:
    void ConfiguratorsAreGreyedUntilTheUnlock() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QWidget* view = rig.frame->ActiveView();
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3402"))->isEnabled());
        // Same view before and after: the field found disabled above must now be enabled, so the
        // unlock made the difference.
        const Configurator c = UnlockedConfigurator(rig);
        QVERIFY(c.serial->isEnabled());
        QVERIFY(c.permanently->isEnabled());
        // The dates and the engineering flag are shown, never typed.
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3465"))->isEnabled());
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3467"))->isEnabled());
    }

    void PermanentModelConfigurationReachesFlash() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        const Configurator c = UnlockedConfigurator(rig);
        const QString model = QString::fromUtf8(velmora::machine::MachineModels()[1].displayName);
        ChooseModel(c.list, model);
        // Choosing the model must have filled in the name; without this check, an empty name could
        // match an empty one in flash below.
        QVERIFY(!c.modelName->text().isEmpty());
        const QString modelName = c.modelName->text();
        c.serial->setText(QStringLiteral("SN-PERM-7"));
        QTest::mouseClick(c.permanently, Qt::LeftButton);
        // Read without waiting, so the outcome must be shown by the time the click returns.
        QCOMPARE(c.permanentIcon->State(), QStringLiteral("success"));
        const auto flash = rig.FlashBlocks();
        QCOMPARE(Text(flash.snModel.serialNumber), QStringLiteral("SN-PERM-7"));
        QCOMPARE(Text(flash.snModel.modelName), modelName);
        // The store's copy of the identity must agree with the flash after the write.
        QCOMPARE(rig.store.read.snModel.serialNumber, flash.snModel.serialNumber);
    }

    void TemporaryModelConfigurationStaysOutOfFlash() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Taken before the unlock and the click, as the reference for both tuning comparisons
        // below.
        const auto flashBefore = rig.FlashBlocks();
        const Configurator c = UnlockedConfigurator(rig);
        ChooseModel(c.list, QString::fromUtf8(velmora::machine::MachineModels()[2].displayName));
        c.serial->setText(QStringLiteral("SN-TEMP-1"));
        QTest::mouseClick(c.temporarily, Qt::LeftButton);
        QCOMPARE(c.temporaryIcon->State(), QStringLiteral("success"));
        QCOMPARE(Text(rig.LiveBlocks().snModel.serialNumber), QStringLiteral("SN-TEMP-1"));
        // Shows that the new tuning did reach the controller; otherwise the next check would also
        // pass if nothing had been sent.
        QVERIFY(rig.LiveBlocks().tuning != flashBefore.tuning);
        // Only the tuning is compared. The identity is another matter: the last test finds the
        // serial number in flash after a click on this same button.
        QCOMPARE(rig.FlashBlocks().tuning, flashBefore.tuning);
    }

    void FieldRulesDecideBeforeAnythingIsSent() {
        struct Case {
            const char* name;
            QString serial;
            QString modelType;
            const char* icon;
        };
        // The two cases expect different icons, so the second cannot pass on the state the first
        // one left.
        const Case cases[] = {
            {"serial of 16 characters", QString(16, QLatin1Char('S')), QStringLiteral("3"),
             "neutral"},
            {"model type 12a", QStringLiteral("SN-1"), QStringLiteral("12a"), "failure"},
        };
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        const Configurator c = UnlockedConfigurator(rig);
        for (const Case& test : cases) {
            // Taken anew in each pass, because both cases share one rig. An unchanged identity
            // afterwards shows that the refused fields were not written.
            const auto before = rig.LiveBlocks();
            c.serial->setText(test.serial);
            c.modelType->setText(test.modelType);
            QTest::mouseClick(c.temporarily, Qt::LeftButton);
            QVERIFY2(c.temporaryIcon->State() == QLatin1String(test.icon), test.name);
            QVERIFY2(rig.LiveBlocks().snModel == before.snModel, test.name);
        }
    }

    // However small the window is made (a 640x480 screen), the view keeps the size at which
    // every field shows whole and none lies over another.
    void AtTheSmallestWindowNoFieldOverlaps() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        rig.frame->resize(640, 480);
        // Lets the resize and the layout it causes take effect before any geometry is read.
        QApplication::processEvents();
        QWidget* view = rig.frame->ActiveView();
        QVERIFY(rig.frame->height() <= 480); // the window may be smaller than the view ...
        QVERIFY(view->width() >= view->minimumSizeHint().width()); // ... which then scrolls
        QVERIFY(view->height() >= view->minimumSizeHint().height());
        const QList<QWidget*> fields = view->findChildren<QWidget*>();
        for (QWidget* field : fields) {
            // indexOf is negative for a widget its parent's layout does not hold, such as the
            // inner parts of a compound control, and those are skipped.
            if (!field->isVisible() || qobject_cast<QGroupBox*>(field) != nullptr ||
                field->parentWidget() == nullptr || field->parentWidget()->layout() == nullptr ||
                field->parentWidget()->layout()->indexOf(field) < 0) {
                continue; // only the laid-out controls; the groups hold them
            }
            const QSize least = field->minimumSizeHint();
            QVERIFY2(field->width() >= least.width() && field->height() >= least.height(),
                     qPrintable(field->objectName()));
            // Only siblings are compared, since geometry() is relative to the parent. Edges that
            // touch do not intersect: a field covering x 0 to 9 and one starting at x 10 pass.
            for (QWidget* other : fields) {
                if (other != field && other->isVisible() &&
                    other->parentWidget() == field->parentWidget() &&
                    field->parentWidget()->layout()->indexOf(other) >= 0) {
                    QVERIFY2(
                        !field->geometry().intersects(other->geometry()),
                        qPrintable(field->objectName() + QLatin1Char('/') + other->objectName()));
                }
            }
        }
    }

    void VersionTextFollowsTheLightModules() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->ActiveView());
        // The line must be there at first, or its absence later would prove nothing. The tab and
        // newline make the match cover the whole line.
        QVERIFY(view->VersionText().contains(QStringLiteral("\tSpi Chan 0\n")));
        rig.machine->WithController(
            [](velmora::sim::Controller& c) { c.SetLight(0, std::nullopt); });
        // The text follows the controller only after a while, so the test waits for it. Channel 1
        // must then still be listed: one module went, not the list.
        QVERIFY(rig.WaitFor(
            [view] { return !view->VersionText().contains(QStringLiteral("\tSpi Chan 0\n")); }));
        QVERIFY(view->VersionText().contains(QStringLiteral("\tSpi Chan 1\n")));
    }

    void EmptyModelTypeWithNoneConfiguresTypeZeroAndCommitsTheIdentity() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        const auto before = rig.FlashBlocks();
        const Configurator c = UnlockedConfigurator(rig);
        // Entry 0 is set without the activated signal that ChooseModel sends.
        c.list->setCurrentIndex(0);
        c.serial->setText(QStringLiteral("SN-NONE"));
        c.modelType->clear();
        QTest::mouseClick(c.temporarily, Qt::LeftButton);
        QCOMPARE(c.temporaryIcon->State(), QStringLiteral("success"));
        const auto flash = rig.FlashBlocks();
        // An empty type is taken as 0, whereas 12a is refused in the field rules test.
        QCOMPARE(flash.snModel.modelType, 0U);
        QCOMPARE(Text(flash.snModel.serialNumber), QStringLiteral("SN-NONE"));
        // The identity was committed alone: the define block in flash is as it was before the
        // click.
        QCOMPARE(flash.define, before.define);
    }
};

QTEST_MAIN(ConfigurationViewTest)
#include "ConfigurationViewTest.moc"
