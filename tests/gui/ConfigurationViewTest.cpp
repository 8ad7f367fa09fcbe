// The Configuration view's machine configurator against the simulated controller.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "config/SnModelParams.h"
#include "machine/catalogue/MachineModels.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::test::GuiRig;

namespace {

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

Configurator unlockedConfigurator(GuiRig& rig) {
    auto password = velmora::test::answerPassword(velmora::test::kEngineeringPassword);
    rig.frame->action(cmd::EngineeringUnlock)->trigger();
    QWidget* view = rig.frame->activeView();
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

void chooseModel(QComboBox* list, const QString& name) {
    const int index = list->findText(name);
    QVERIFY(index > 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QString text(const velmora::config::Utf16Name& name) {
    return velmora::config::NameText(name);
}

} // namespace

class ConfigurationViewTest : public QObject {
    Q_OBJECT

private slots:
    void configuratorsAreGreyedUntilTheUnlock() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        QWidget* view = rig.frame->activeView();
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3402"))->isEnabled());
        const Configurator c = unlockedConfigurator(rig);
        QVERIFY(c.serial->isEnabled());
        QVERIFY(c.permanently->isEnabled());
        // The dates and the engineering flag are shown, never typed.
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3465"))->isEnabled());
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("edit3467"))->isEnabled());
    }

    void permanentModelConfigurationReachesFlash() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        const Configurator c = unlockedConfigurator(rig);
        const QString model = QString::fromUtf8(velmora::machine::MachineModels()[1].displayName);
        chooseModel(c.list, model);
        QVERIFY(!c.modelName->text().isEmpty());
        const QString modelName = c.modelName->text();
        c.serial->setText(QStringLiteral("SN-PERM-7"));
        QTest::mouseClick(c.permanently, Qt::LeftButton);
        QCOMPARE(c.permanentIcon->state(), QStringLiteral("success"));
        const auto flash = rig.flashBlocks();
        QCOMPARE(text(flash.snModel.serialNumber), QStringLiteral("SN-PERM-7"));
        QCOMPARE(text(flash.snModel.modelName), modelName);
        QCOMPARE(rig.store.read.snModel.serialNumber, flash.snModel.serialNumber);
    }

    void temporaryModelConfigurationStaysOutOfFlash() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        const auto flashBefore = rig.flashBlocks();
        const Configurator c = unlockedConfigurator(rig);
        chooseModel(c.list, QString::fromUtf8(velmora::machine::MachineModels()[2].displayName));
        c.serial->setText(QStringLiteral("SN-TEMP-1"));
        QTest::mouseClick(c.temporarily, Qt::LeftButton);
        QCOMPARE(c.temporaryIcon->state(), QStringLiteral("success"));
        QCOMPARE(text(rig.liveBlocks().snModel.serialNumber), QStringLiteral("SN-TEMP-1"));
        QVERIFY(rig.liveBlocks().tuning != flashBefore.tuning);
        QCOMPARE(rig.flashBlocks().tuning, flashBefore.tuning);
    }

    void fieldRulesDecideBeforeAnythingIsSent() {
        struct Case {
            const char* name;
            QString serial;
            QString modelType;
            const char* icon;
        };
        const Case cases[] = {
            {"serial of 16 characters", QString(16, QLatin1Char('S')), QStringLiteral("3"),
             "neutral"},
            {"model type 12a", QStringLiteral("SN-1"), QStringLiteral("12a"), "failure"},
        };
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        const Configurator c = unlockedConfigurator(rig);
        for (const Case& test : cases) {
            const auto before = rig.liveBlocks();
            c.serial->setText(test.serial);
            c.modelType->setText(test.modelType);
            QTest::mouseClick(c.temporarily, Qt::LeftButton);
            QVERIFY2(c.temporaryIcon->state() == QLatin1String(test.icon), test.name);
            QVERIFY2(rig.liveBlocks().snModel == before.snModel, test.name);
        }
    }

    void versionTextFollowsTheLightModules() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->activeView());
        QVERIFY(view->versionText().contains(QStringLiteral("\tSpi Chan 0\n")));
        rig.machine->WithController(
            [](velmora::sim::Controller& c) { c.SetLight(0, std::nullopt); });
        QVERIFY(rig.waitFor(
            [view] { return !view->versionText().contains(QStringLiteral("\tSpi Chan 0\n")); }));
        QVERIFY(view->versionText().contains(QStringLiteral("\tSpi Chan 1\n")));
    }

    void emptyModelTypeWithNoneConfiguresTypeZeroAndCommitsTheIdentity() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        const auto before = rig.flashBlocks();
        const Configurator c = unlockedConfigurator(rig);
        c.list->setCurrentIndex(0);
        c.serial->setText(QStringLiteral("SN-NONE"));
        c.modelType->clear();
        QTest::mouseClick(c.temporarily, Qt::LeftButton);
        QCOMPARE(c.temporaryIcon->state(), QStringLiteral("success"));
        const auto flash = rig.flashBlocks();
        QCOMPARE(flash.snModel.modelType, 0U);
        QCOMPARE(text(flash.snModel.serialNumber), QStringLiteral("SN-NONE"));
        QCOMPARE(flash.define, before.define);
    }
};

QTEST_MAIN(ConfigurationViewTest)
#include "ConfigurationViewTest.moc"
