// Configuration files between the PC and the simulated controller: save, load with the change
// report, refusals, and deleting with and without a backup.

#include "GuiRig.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/dialogs/CConfirmConfigChangesDlg.h"
#include "app/dialogs/CDeleteConfigDlg.h"
#include "config/ConfigXml.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"
#include "config/settings/ToolSettings.h"
#include "sim/FaultInjector.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::test::GuiRig;

namespace {

// Loads path, answering the report dialog with accept (true) or cancel; returns the report.
QString LoadAnswering(GuiRig& rig, const QString& path, bool accept, bool* result) {
    // The chooser takes the place of the file dialog and gives the same path for whichever mode is
    // asked. It holds path by value because it stays installed in the transfer workflow after this
    // helper has returned.
    rig.frame->Transfer().SetFileChooser([path](velmora::machine::FileDialogMode) { return path; });
    QString shown;
    // The answer has to be armed before LoadFromPc, because the report dialog opens and is
    // answered inside that call. If no such dialog opens, the lambda does not run and the returned
    // text stays empty.
    auto watcher = velmora::test::AnswerNextDialog(
        "velmora::app::CConfirmConfigChangesDlg", [&shown, accept](QWidget* widget) {
            // The static_cast relies on the class name given above: the two must be changed
            // together.
            auto* dialog = static_cast<velmora::app::CConfirmConfigChangesDlg*>(widget);
            shown = dialog->ShownText();
            accept ? dialog->accept() : dialog->reject();
        });
    *result = rig.frame->Transfer().LoadFromPc();
    return shown;
}

// The controller's own configuration, as the store holds it after a read.
velmora::config::ParameterSet ControllerSet(GuiRig& rig) {
    // Reading refills rig.store.read, the same set a later save takes its values from. The result
    // is returned by value, so a test can alter its copy without touching the store.
    rig.store.ReadAllParameters(*rig.link);
    return rig.store.read;
}

} // namespace

// Each slot builds its own rig and temporary folder and waits for the idle state before it starts,
// so no slot depends on what another one wrote or on the order they run in.
class TransferTest : public QObject {
    Q_OBJECT

private slots:
    // One value in the tuning section and one in the define section are changed in the file; both
    // must be named in the report and both must be found in the live blocks after the dialog is
    // accepted.
    void LoadShowsTheReportAndWritesInOrder() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        auto changed = ControllerSet(rig);
        // Adding to the value just read makes the file differ from the controller whatever its
        // starting configuration is; a fixed number could happen to be equal and leave the report
        // without that line.
        changed.tuning[0].fVelKp += 7.0F;
        changed.define[1].fTrajSpeedLimit += 3.0F;
        const QString file = dir.filePath(QStringLiteral("changed.configxml"));
        QVERIFY(velmora::config::WriteConfiguration(file, velmora::config::kAllSections, changed,
                                                    QStringLiteral("test")));
        // The catcher is created before the load so that a message box raised during it is
        // recorded; the empty list at the end then means that no write was reported as failed.
        velmora::test::MessageBoxCatcher boxes;
        bool ok = false;
        const QString report = LoadAnswering(rig, file, true, &ok);
        QVERIFY(ok);
        QVERIFY(report.contains(QStringLiteral("fVelKp")));
        QVERIFY(report.contains(QStringLiteral("fTrajSpeedLimit")));
        QVERIFY(report.endsWith(QStringLiteral("Proceed?")));
        const auto live = rig.LiveBlocks();
        QCOMPARE(live.tuning[0].fVelKp, changed.tuning[0].fVelKp);
        QCOMPARE(live.define[1].fTrajSpeedLimit, changed.define[1].fTrajSpeedLimit);
        // The test never sets this flag itself; it is expected to read 1 once a file with all
        // sections has been loaded.
        QCOMPARE(live.snModel.isEngineeringModel, std::uint8_t{1});
        QVERIFY(boxes.Texts().isEmpty()); // everything took
    }

    // The same unchanged file is loaded twice, first cancelled and then accepted. The dialog opens
    // in both cases with "No changes", and the answer alone decides the result.
    void CancelWritesNothingAndAnEqualFileSaysNoChanges() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        const auto same = ControllerSet(rig);
        const QString file = dir.filePath(QStringLiteral("same.configxml"));
        QVERIFY(velmora::config::WriteConfiguration(file, velmora::config::kAllSections, same,
                                                    QStringLiteral("test")));
        // The snapshot is taken before both loads and compared once after them, so neither the
        // cancelled nor the accepted load may have changed a block.
        const auto before = rig.LiveBlocks();
        // ok starts with the opposite of the value expected from the first load, so the check
        // can't pass on its initial value.
        bool ok = true;
        QCOMPARE(LoadAnswering(rig, file, false, &ok), QStringLiteral("No changes"));
        QVERIFY(!ok);
        QCOMPARE(LoadAnswering(rig, file, true, &ok), QStringLiteral("No changes"));
        QVERIFY(ok);
        QCOMPARE(rig.LiveBlocks(), before);
    }

    void ARefusedWriteShowsItsMessageAndStops() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        auto changed = ControllerSet(rig);
        // The file must differ in its tuning: if it were equal to the controller's, unchanged live
        // tuning at the end would not show that the load had stopped.
        changed.tuning[2].fPosKp += 1.0F;
        const QString file = dir.filePath(QStringLiteral("refused.configxml"));
        QVERIFY(velmora::config::WriteConfiguration(file, velmora::config::kAllSections, changed,
                                                    QStringLiteral("test")));
        const auto before = rig.LiveBlocks();
        // The refusal is added after ControllerSet has done its read and after the snapshot, so it
        // meets the load and not the preparation. The tuning change must then stay unwritten,
        // which means the define parameters are sent before the tuning.
        rig.machine->WithFaults([](velmora::sim::FaultInjector& faults) {
            faults.Add(velmora::sim::InjectedFault::Refuse, velmora::sim::CommandId{11, 33}, 1);
        });
        velmora::test::MessageBoxCatcher boxes;
        bool ok = true;
        LoadAnswering(rig, file, true, &ok);
        QVERIFY(!ok);
        // Comparing the whole list also checks the count: one refusal gives one message, with no
        // second one from a later section.
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Failed to set define params")});
        QCOMPARE(rig.LiveBlocks().tuning, before.tuning); // after the refusal nothing is written
    }

    // An unreadable file ends the load with false and one message. The helper still arms an answer
    // for the report dialog, but the text it returns is of no interest here.
    void UnreadableFilesAreRefusedWithTheMessage() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.configxml"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text breaks off inside a tag, so it is not well-formed XML and can't be parsed to
        // its end.
        file.write("<re2-configuration><axis");
        // QFile buffers its writes; closing puts the bytes on disk before the load opens the same
        // path.
        file.close();
        velmora::test::MessageBoxCatcher boxes;
        bool ok = true;
        LoadAnswering(rig, broken, true, &ok);
        QVERIFY(!ok);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Failed to read the file")});
    }

    // One menu action writes both formats and the ending of the chosen name selects which. The
    // second name is in capitals, so the ending has to be recognised whatever its case.
    void SaveWritesBothForms() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        const auto expected = ControllerSet(rig);
        for (const QString& name :
             {QStringLiteral("saved.configxml"), QStringLiteral("SAVED.SPIHEADER")}) {
            const QString path = dir.filePath(name);
            // The chooser is replaced on each pass, since the previous one still holds the path of
            // the previous name.
            rig.frame->Transfer().SetFileChooser(
                [path](velmora::machine::FileDialogMode) { return path; });
            rig.frame->Action(cmd::kSaveConfigToPc)->trigger();
            QVERIFY2(QFile::exists(path), qPrintable(name));
        }
        velmora::config::ParameterSet fromXml;
        QVERIFY(
            velmora::config::ReadConfigurationFile(dir.filePath(QStringLiteral("saved.configxml")),
                                                   velmora::config::kAllSections, fromXml)
                .ok);
        QCOMPARE(fromXml.tuning, expected.tuning);
        velmora::config::SpiHeaderBlocks blocks;
        QVERIFY(velmora::config::ReadSpiHeaderFile(dir.filePath(QStringLiteral("SAVED.SPIHEADER")),
                                                   blocks));
        // The block is tested before it is dereferenced, so a file without a define block fails
        // the check instead of crashing the test.
        QVERIFY(blocks.define && *blocks.define == expected.define);
    }

    // After a disconnect the configuration read last is saved as it was.
    void SaveAfterADisconnectWritesTheLastReadConfiguration() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // This read has to come before the unplugging: it fills the set that the offline save
        // writes, and it gives the values to compare with.
        const auto expected = ControllerSet(rig);
        rig.machine->Unplug();
        // The frame learns of the lost link some time after Unplug, so the test waits for its
        // state to change instead of checking at once.
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        // Triggering a disabled QAction does nothing, so the enabled state is checked first;
        // otherwise a disabled action would show up only as a missing file.
        QVERIFY(rig.frame->Action(cmd::kSaveConfigToPc)->isEnabled());
        QTemporaryDir dir;
        // The binary form carries every field, the XML form's missing ones too.
        const QString path = dir.filePath(QStringLiteral("offline.spiheader"));
        rig.frame->Transfer().SetFileChooser(
            [path](velmora::machine::FileDialogMode) { return path; });
        rig.frame->Action(cmd::kSaveConfigToPc)->trigger();
        velmora::config::SpiHeaderBlocks blocks;
        QVERIFY(velmora::config::ReadSpiHeaderFile(path, blocks));
        QVERIFY(blocks.define && *blocks.define == expected.define);
        QVERIFY(blocks.tuning && *blocks.tuning == expected.tuning);
        QVERIFY(blocks.accessory && *blocks.accessory == expected.accessory);
    }

    // A name with neither configuration ending saves nothing; the user is told why with a
    // warning, and the next dialog still starts at the last good choice.
    void SaveToANameWithoutAConfigurationEndingWarnsAndIsNotRemembered() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("settings.cfg"));
        const QString earlier = dir.filePath(QStringLiteral("earlier.configxml"));
        // The earlier choice is stored before the workflow is given the settings file, so there is
        // a known value that a rejected name could overwrite.
        QVERIFY(velmora::config::RememberConfigurationPath(settings, earlier));
        rig.frame->Transfer().SetSettingsPath(settings);
        const auto saveTo = [&rig](const QString& path) {
            rig.frame->Transfer().SetFileChooser(
                [path](velmora::machine::FileDialogMode) { return path; });
            rig.frame->Action(cmd::kSaveConfigToPc)->trigger();
        };

        // One catcher spans both saves: the count is 1 after the rejected name and must still be 1
        // after the good one.
        velmora::test::MessageBoxCatcher boxes;
        const QString text = dir.filePath(QStringLiteral("sim-d.txt"));
        saveTo(text);
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts()[0].contains(QStringLiteral("sim-d.txt")));
        QVERIFY(boxes.Texts()[0].contains(QStringLiteral(".configxml")));
        QVERIFY(boxes.Texts()[0].contains(QStringLiteral(".spiheader")));
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Warning});
        QVERIFY(!QFile::exists(text));
        // A missing entry becomes an empty string, which differs from earlier, so losing the
        // remembered path fails here just as replacing it would.
        QCOMPARE(velmora::config::RememberedConfigurationPath(settings).value_or(QString()),
                 earlier);

        const QString good = dir.filePath(QStringLiteral("sim-d.spiheader"));
        saveTo(good);
        QVERIFY(QFile::exists(good));
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(velmora::config::RememberedConfigurationPath(settings).value_or(QString()), good);
    }

    void DeleteWithAndWithoutBackup() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("before-delete"));
        // The values are read before the delete, as the backup must hold the configuration from
        // before the erase.
        const auto before = ControllerSet(rig);
        {
            // The inner scope ends the first watcher before the second one is made, so each
            // deletion gets its own answer.
            auto watcher = velmora::test::AnswerNextDialog(
                "velmora::app::CDeleteConfigDlg", [backup](QWidget* widget) {
                    auto* dialog = static_cast<velmora::app::CDeleteConfigDlg*>(widget);
                    dialog->SetChecked(velmora::app::CDeleteConfigDlg::kAxisTuning, true);
                    // The path is entered without an ending; the backup is then looked for under
                    // the same name with ".spiheader" added.
                    dialog->PathField()->setText(backup);
                    dialog->accept();
                });
            QVERIFY(rig.frame->Transfer().DeleteConfigFiles());
        }
        velmora::config::SpiHeaderBlocks saved;
        QVERIFY(velmora::config::ReadSpiHeaderFile(backup + QStringLiteral(".spiheader"), saved));
        QVERIFY(saved.tuning && *saved.tuning == before.tuning);
        QCOMPARE(rig.store.working.tuning[0].uiLPFFreq, 1U); // the tuning erase baseline
        // Only the tuning box was checked, so the define block must be unchanged.
        QCOMPARE(rig.LiveBlocks().define, before.define);

        {
            // This time no backup path is entered. The folder must still hold just the one file
            // from the first deletion, which is what the count at the end checks.
            auto watcher = velmora::test::AnswerNextDialog(
                "velmora::app::CDeleteConfigDlg", [](QWidget* widget) {
                    auto* dialog = static_cast<velmora::app::CDeleteConfigDlg*>(widget);
                    dialog->SetChecked(velmora::app::CDeleteConfigDlg::kAccessory, true);
                    dialog->accept();
                });
            QVERIFY(rig.frame->Transfer().DeleteConfigFiles());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs the slots. The moc
// file is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TransferTest)
#include "TransferTest.moc"
