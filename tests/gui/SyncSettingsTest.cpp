// The synchronization settings in the desktop tool: the dialog shows the form's rules as the user
// clicks (None, the laser group, channel routing, trigger modes, a refused number), and the
// Sensors buttons of the Testing view on the simulated controller: "Sync Settings..." opens the
// dialog with the controller's settings, "Apply Sync Settings" with "Save Trigger Data to File"
// records whole trigger records into the log folder, "Disable Sync" ends the recording, and a
// confirmed double-click on the count clears it.

#include "GuiRig.h"
#include "app/dialogs/CTriggerSourceSelectDlg.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "link/records/TriggerRecord.h"
#include "machine/LogFolder.h"
#include "machine/triggers/SyncSettingsControl.h"
#include "machine/triggers/TriggerRecorder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::app::CTriggerSourceSelectDlg;
using velmora::test::GuiRig;

namespace {

template <typename W> W* Child(QWidget* parent, const char* kind, int id) {
    return parent->findChild<W*>(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id));
}

QCheckBox* Box(QWidget* parent, int id) {
    return Child<QCheckBox>(parent, "check", id);
}
QRadioButton* Radio(QWidget* parent, int id) {
    return Child<QRadioButton>(parent, "radio", id);
}
QLineEdit* Edit(QWidget* parent, int id) {
    return Child<QLineEdit>(parent, "edit", id);
}

constexpr int kNone = 1246;
constexpr int kSyncInWl = 1254;
constexpr int kSyncInLaser = 1255;
constexpr int kExpSyncIn = 1259;
constexpr int kCam1Out1 = 1269;
constexpr int kSyncOutLaser = 1276;
constexpr int kChannel1Cam1Out1 = 1348;
constexpr int kChannel2Cam1Out1 = 1356;
constexpr int kCam1In1 = 1247;
constexpr int kChannel1Cam1In1 = 1365; // the radio button of the first input on channel 1
constexpr int kPeriodic = 1229;
constexpr int kCounted = 1230;
constexpr int kHz = 1072;
constexpr int kCount = 1073;
constexpr int kSaveToFile = 1397;

QStringList Recordings(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList({QStringLiteral("TimeStamp_*.dat")}, QDir::Files);
}

QString Count(GuiRig& rig) {
    return rig.frame->findChild<QLabel*>(QStringLiteral("label1211"))->text();
}

// Opens "Sync Settings..." of the shown Testing view and picks the external sync input at
// 1000 Hz, saved to a file, then clicks the buttons named in extra.
bool ChooseExternalSyncAt1kHz(GuiRig& rig, const QStringList& extra = {}) {
    bool answered = false;
    auto dialog = velmora::test::AnswerNextDialog(
        "velmora::app::CTriggerSourceSelectDlg", [&answered, &extra](QWidget* widget) {
            Box(widget, kNone)->click();
            Box(widget, kExpSyncIn)->click();
            for (const QString& name : extra) {
                widget->findChild<QAbstractButton*>(name)->click();
            }
            Edit(widget, kHz)->setText(QStringLiteral("1000"));
            emit Edit(widget, kHz)->textEdited(QStringLiteral("1000"));
            Box(widget, kSaveToFile)->click();
            static_cast<QDialog*>(widget)->accept();
            answered = true;
        });
    rig.frame->findChild<QPushButton*>(QStringLiteral("button1062"))->click();
    return rig.WaitFor([&answered] { return answered; });
}

QString LastSource(GuiRig& rig) {
    return rig.frame->findChild<QLabel*>(QStringLiteral("label1238"))->text();
}

} // namespace

class SyncSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Every click goes through the form and the dialog shows what the form then says.
    void DialogShowsTheFormRules() {
        CTriggerSourceSelectDlg dialog(velmora::machine::SyncSettingsForm{}, {0, 0}, QString());
        QVERIFY(Box(&dialog, kNone)->isChecked());
        QVERIFY(!Box(&dialog, kExpSyncIn)->isEnabled());
        QVERIFY(!Radio(&dialog, kPeriodic)->isEnabled());

        Box(&dialog, kNone)->click();
        QVERIFY(Radio(&dialog, kPeriodic)->isChecked());
        QVERIFY(Edit(&dialog, kHz)->isEnabled());
        QVERIFY(!Edit(&dialog, kCount)->isEnabled());
        Radio(&dialog, kCounted)->click();
        QVERIFY(Edit(&dialog, kCount)->isEnabled());

        // The laser group: one checked disables the other two until it is cleared.
        Box(&dialog, kSyncOutLaser)->click();
        QVERIFY(!Box(&dialog, kSyncInWl)->isEnabled());
        QVERIFY(!Box(&dialog, kSyncInLaser)->isEnabled());
        Box(&dialog, kSyncOutLaser)->click();
        QVERIFY(Box(&dialog, kSyncInWl)->isEnabled());

        // An output is routed on one channel at a time.
        QVERIFY(!Box(&dialog, kChannel1Cam1Out1)->isEnabled());
        Box(&dialog, kCam1Out1)->click();
        QVERIFY(Box(&dialog, kChannel1Cam1Out1)->isEnabled());
        Box(&dialog, kChannel1Cam1Out1)->click();
        QVERIFY(!Box(&dialog, kChannel2Cam1Out1)->isEnabled());

        // A frequency that is not a number keeps the dialog open and says why.
        {
            velmora::test::MessageBoxCatcher boxes;
            Edit(&dialog, kHz)->setText(QStringLiteral("fast"));
            emit Edit(&dialog, kHz)->textEdited(QStringLiteral("fast"));
            dialog.open();
            dialog.accept();
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes.Texts().size(), 1);
        }
        Edit(&dialog, kHz)->setText(QStringLiteral("2000"));
        emit Edit(&dialog, kHz)->textEdited(QStringLiteral("2000"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const velmora::records::SyncSettings& kept = dialog.Settings();
        QCOMPARE(kept.triggerPeriod, 50'000U);
        QCOMPARE(kept.triggerMode, std::uint16_t(velmora::records::TriggerMode::PeriodicCounted));
        QCOMPARE(kept.channel1Outputs, std::uint16_t(1));
        QVERIFY(kept.enableMask & (1U << 15)); // CAM1_OUT1, routed
    }

    // The three Sensors buttons and the count on the simulated controller, with the recording
    // they start and end in the log folder.
    void SensorsButtonsRecordAndClear() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(rig.WaitIdle());
        QVERIFY(rig.frame->Logs().SetPath(logs.path()));
        rig.frame->Action(cmd::kViewTesting)->trigger();
        QVERIFY(rig.WaitFor([&rig] {
            return rig.frame->findChild<QPushButton*>(QStringLiteral("button1062"))->isEnabled();
        }));

        QVERIFY(ChooseExternalSyncAt1kHz(rig));
        QCOMPARE(rig.frame->Sync().Settings().triggerPeriod, 100'000U);

        rig.frame->findChild<QPushButton*>(QStringLiteral("button1069"))->click();
        QVERIFY(rig.frame->Triggers().Recording());
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->Triggers().RecordsWritten() > 50; }));
        QVERIFY(rig.WaitFor([&rig] { return Count(rig).toUInt() > 50; }));

        rig.frame->findChild<QPushButton*>(QStringLiteral("button1070"))->click();
        QVERIFY(!rig.frame->Triggers().Recording());
        const QStringList files = Recordings(logs);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(logs.path()).filePath(files.front()));
        QCOMPARE(quint64(file.size()),
                 rig.frame->Triggers().RecordsWritten() * velmora::records::TriggerRecord::kSize);

        bool asked = false;
        auto question = velmora::test::AnswerNextDialog("QMessageBox", [&asked](QWidget* widget) {
            auto* box = static_cast<QMessageBox*>(widget);
            asked = box->text() == QLatin1String("Clear Trigger Count?");
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseDClick(rig.frame->findChild<QLabel*>(QStringLiteral("label1211")),
                           Qt::LeftButton);
        QVERIFY(asked);
        QVERIFY(rig.WaitFor([&rig] { return Count(rig) == QLatin1String("0"); }));
        rig.Run(200);
        QCOMPARE(Count(rig), QStringLiteral("0"));
    }

    // A Testing view made after the settings were read names the routed inputs as the first
    // one did.
    void LastSourceKeepsItsNamesAfterAViewSwitch() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(rig.WaitIdle());
        QVERIFY(rig.frame->Logs().SetPath(logs.path()));
        rig.frame->Action(cmd::kViewTesting)->trigger();
        QVERIFY(rig.WaitFor([&rig] {
            return rig.frame->findChild<QPushButton*>(QStringLiteral("button1062"))->isEnabled();
        }));
        // CAM1_IN1 routed on LB <-- ZB channel 1: the pulses name it.
        QVERIFY(ChooseExternalSyncAt1kHz(rig, {QStringLiteral("check%1").arg(kCam1In1),
                                               QStringLiteral("radio%1").arg(kChannel1Cam1In1)}));
        rig.frame->findChild<QPushButton*>(QStringLiteral("button1069"))->click();
        QVERIFY(rig.WaitFor([&rig] { return Count(rig).toUInt() > 5; }));
        const QString named = LastSource(rig);
        QVERIFY2(named != QLatin1String("None"), qPrintable(named));

        rig.frame->Action(cmd::kViewTuning)->trigger();
        rig.frame->Action(cmd::kViewTesting)->trigger();
        QVERIFY(rig.WaitFor([&rig] { return Count(rig).toUInt() > 5; }));
        QCOMPARE(LastSource(rig), named);
        rig.frame->findChild<QPushButton*>(QStringLiteral("button1070"))->click();
    }
};

QTEST_MAIN(SyncSettingsTest)
#include "SyncSettingsTest.moc"
