// The controller's log in the desktop tool, on the simulated controller: Tools > Diagnostics
// Console (colours, the check mark, one log timer, closing, bounded scrollback, Save), the USB log
// switch of the Testing view (the question, a file per switching on, the view switch, the
// disconnection) and About from the Testing view.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/console/DiagnosticsConsole.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "machine/LogFolder.h"
#include "machine/console/ConsoleFeed.h"
#include "machine/console/ConsoleRules.h"
#include "machine/console/UsbLog.h"
#include "sim/ControlCommands.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace cmd = velmora::app::cmd;
using velmora::app::DiagnosticsConsole;
using velmora::test::GuiRig;

namespace {

DiagnosticsConsole* OpenConsole(GuiRig& rig) {
    if (!rig.WaitIdle()) {
        return nullptr;
    }
    rig.frame->Action(cmd::kDiagnosticsConsole)->trigger();
    return rig.frame->Console();
}

bool Shows(GuiRig& rig, DiagnosticsConsole* console, const QString& text) {
    return rig.WaitFor([&] { return console->TextView()->toPlainText().contains(text); });
}

// The format of the last character of text in the console.
QTextCharFormat FormatOf(DiagnosticsConsole* console, const QString& text) {
    const QTextCursor found = console->TextView()->document()->find(text);
    return found.isNull() ? QTextCharFormat() : found.charFormat();
}

QStringList UsbLogFiles(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList({QStringLiteral("USBLog_*.txt")}, QDir::Files, QDir::Name);
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

velmora::app::CVelmoraDlg* OpenTesting(GuiRig& rig, const QTemporaryDir& logs) {
    if (!rig.WaitIdle() || !rig.frame->Logs().SetPath(logs.path())) {
        return nullptr;
    }
    rig.frame->Action(cmd::kViewTesting)->trigger();
    auto* view = qobject_cast<velmora::app::CVelmoraDlg*>(rig.frame->ActiveView());
    if (view == nullptr || !rig.WaitFor([&rig] {
            return rig.frame->windowTitle() ==
                   QLatin1String("Testing (Machine Found!) : Machine Idle");
        })) {
        return nullptr;
    }
    return view;
}

// Double-clicks the USB log icon and answers the question with button.
void DoubleClickUsbLog(GuiRig& rig, QMessageBox::StandardButton button, QString* asked = nullptr) {
    auto answer = velmora::test::AnswerNextDialog("QMessageBox", [button, asked](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        if (asked != nullptr) {
            *asked = box->text();
        }
        box->button(button)->click();
    });
    QTest::mouseDClick(rig.frame->findChild<QWidget*>(QStringLiteral("icon3460")), Qt::LeftButton);
}

QString UsbLabel(GuiRig& rig) {
    return rig.frame->findChild<QLabel*>(QStringLiteral("label1420"))->text();
}

QString UsbImage(GuiRig& rig) {
    return rig.frame->findChild<velmora::app::IconLabel*>(QStringLiteral("icon3460"))->State();
}

} // namespace

class ControllerLogTest : public QObject {
    Q_OBJECT

private slots:
    // The controller's colours are drawn and its escape sequences never show.
    void ConsoleShowsTheLogInColour() {
        GuiRig rig;
        DiagnosticsConsole* console = OpenConsole(rig);
        QVERIFY(console != nullptr);
        QVERIFY(console->isVisible());
        QCOMPARE(console->windowTitle(), QStringLiteral("Diagnostics Console"));
        QVERIFY(rig.frame->Action(cmd::kDiagnosticsConsole)->isChecked());
        QVERIFY(console->TextView()->isReadOnly());
        QVERIFY(Shows(rig, console, QStringLiteral("ZB link up, DSP and FPGA ready")));
        QCOMPARE(FormatOf(console, QStringLiteral("ZB link up")).foreground().color(),
                 QColor(0x00, 0xCD, 0x00));

        velmora::sim::RunControlCommand(*rig.machine, "estop press chassis");
        QVERIFY(Shows(rig, console, QStringLiteral("E-stop activated")));
        const QTextCharFormat error = FormatOf(console, QStringLiteral("E-stop activated"));
        QCOMPARE(error.foreground().color(), QColor(0xCD, 0x00, 0x00));
        QCOMPARE(error.fontWeight(), int(QFont::Bold));
        const QString text = console->TextView()->toPlainText();
        QVERIFY(!text.contains(QChar(0x1B)));
        QVERIFY(!text.contains(QLatin1Char('\r')));
    }

    // A carriage return rewrites the line as a terminal does, also when the pieces cut it; a
    // sequence the console does not draw is skipped and the text around it kept.
    void ACarriageReturnRewritesTheLine() {
        GuiRig rig;
        DiagnosticsConsole* console = OpenConsole(rig);
        QVERIFY(console != nullptr);
        console->Show("\r\nload 10% of 200\r");
        console->Show("load 55%\r\n");
        console->Show("pr\x1b[5ie\x1b[?1049hss\rP\r\n");
        const QString text = console->TextView()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("\nload 55% of 200\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nPress\n")), qPrintable(text));
    }

    // The menu item closes and opens the console again; the one log timer keeps running.
    void TheMenuTogglesTheConsoleOverOneTimer() {
        GuiRig rig;
        QVERIFY(OpenConsole(rig) != nullptr);
        QAction* item = rig.frame->Action(cmd::kDiagnosticsConsole);
        item->trigger();
        QVERIFY(rig.frame->Console() == nullptr);
        QVERIFY(!item->isChecked());
        QVERIFY(!rig.frame->ConsoleLog().Wanted());
        QVERIFY(rig.frame->ConsoleLog().TimerRunning());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.frame->findChildren<DiagnosticsConsole*>().isEmpty());

        item->trigger();
        QVERIFY(rig.frame->Console() != nullptr);
        QVERIFY(item->isChecked());
        QCOMPARE(rig.frame->ConsoleLog().TimerStarts(), 1);
    }

    // Its own close button closes the console as the menu does; the tool goes on.
    void ClosingTheWindowIsTheMenuCommand() {
        GuiRig rig;
        DiagnosticsConsole* console = OpenConsole(rig);
        QVERIFY(console != nullptr);
        console->close();
        QVERIFY(rig.frame->Console() == nullptr);
        QVERIFY(!rig.frame->Action(cmd::kDiagnosticsConsole)->isChecked());
        QVERIFY(!rig.frame->ConsoleLog().Wanted());
        QVERIFY(rig.frame->isVisible());
        rig.frame->Action(cmd::kDiagnosticsConsole)->trigger();
        QVERIFY(rig.frame->Console() != nullptr);
    }

    // A day of text keeps the console at its number of lines, and a line that never ends at its
    // length: the memory stays flat.
    void ScrollbackIsBounded() {
        GuiRig rig;
        DiagnosticsConsole* console = OpenConsole(rig);
        QVERIFY(console != nullptr);
        using velmora::machine::kConsoleMaxLineLength;
        using velmora::machine::kConsoleScrollbackLines;
        std::string lines;
        for (int i = 0; i < 3 * kConsoleScrollbackLines; ++i) {
            lines += "\x1b[33mline " + std::to_string(i) + "\x1b[0m\r\n";
        }
        console->Show(lines);
        QPlainTextEdit* view = console->TextView();
        QCOMPARE(view->document()->blockCount(), kConsoleScrollbackLines);
        QVERIFY(view->toPlainText().contains(
            QStringLiteral("line %1\n").arg(3 * kConsoleScrollbackLines - 1)));
        QVERIFY(!view->toPlainText().contains(QStringLiteral("line 0\n")));

        console->Show(std::string(5 * kConsoleMaxLineLength + 7, 'x'));
        QCOMPARE(view->document()->blockCount(), kConsoleScrollbackLines);
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            QVERIFY(block.length() - 1 <= kConsoleMaxLineLength);
        }
        QCOMPARE(view->document()->lastBlock().text().size(), 7);
    }

    // Save writes the text shown, without escapes, through the file dialog; a file that cannot
    // be written is told and nothing is left behind.
    void SaveWritesTheShownTextOrSaysWhy() {
        GuiRig rig;
        DiagnosticsConsole* console = OpenConsole(rig);
        QVERIFY(console != nullptr);
        QVERIFY(Shows(rig, console, QStringLiteral("USB host connected")));
        console->Show("\x1b[31mlast words\x1b[0m\r\n");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console.txt"));
        auto choose = [](const QString& file) {
            return velmora::test::AnswerNextDialog("QFileDialog", [file](QWidget* widget) {
                auto* dialog = static_cast<QFileDialog*>(widget);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Console Text"));
                QVERIFY(dialog->selectedFiles().value(0).contains(QStringLiteral("console_")));
                velmora::test::AcceptFile(dialog, file);
            });
        };
        auto* save = console->findChild<QPushButton*>(QStringLiteral("consoleSave"));
        {
            auto answer = choose(path);
            QTest::mouseClick(save, Qt::LeftButton);
        }
        const QByteArray saved = Content(path);
        QVERIFY(saved.contains("USB host connected"));
        QVERIFY(!saved.contains('\r'));
        QVERIFY(saved.endsWith("last words\n"));
        QVERIFY(!saved.contains('\x1b'));
        QCOMPARE(rig.frame->StatusBar().Fields().lastAction,
                 QStringLiteral("Console text saved to %1").arg(QDir::toNativeSeparators(path)));

        QFile blocker(dir.filePath(QStringLiteral("a file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString refused = dir.filePath(QStringLiteral("a file/console.txt"));
        velmora::test::MessageBoxCatcher boxes;
        {
            auto answer = choose(refused);
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts().value(0).startsWith(
            QStringLiteral("The console text could not be saved to")));
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("a file"), QStringLiteral("console.txt")}));
    }

    // Double-click, "Yes": a file of the log folder fills with the controller's log; "No" changes
    // nothing. The log outlives the view, and a new view shows it as it is.
    void UsbLogSwitchWritesAFileAndOutlivesTheView() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Disabled"));
        QCOMPARE(UsbImage(rig), QStringLiteral("neutral"));
        QVERIFY(rig.frame->findChild<QWidget*>(QStringLiteral("icon3460"))->isEnabled());

        QString asked;
        DoubleClickUsbLog(rig, QMessageBox::No, &asked);
        QCOMPARE(asked, velmora::machine::kUsbLogQuestion);
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Disabled"));
        QVERIFY(UsbLogFiles(logs).isEmpty());

        DoubleClickUsbLog(rig, QMessageBox::Yes);
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Enabled"));
        QCOMPARE(UsbImage(rig), QStringLiteral("green"));
        QCOMPARE(UsbLogFiles(logs).size(), 1);
        const QString file = logs.filePath(UsbLogFiles(logs).front());
        QCOMPARE(rig.frame->StatusBar().Fields().lastAction,
                 QStringLiteral("USB log enabled: %1").arg(QDir::toNativeSeparators(file)));
        QVERIFY(rig.WaitFor([&] { return Content(file).contains("USB host connected"); }));
        QVERIFY(Content(file).contains("\x1b[32mZB link up"));

        rig.frame->Action(cmd::kViewConfiguration)->trigger();
        QVERIFY(rig.frame->UsbLogFile().Writing());
        velmora::sim::RunControlCommand(*rig.machine, "estop press chassis");
        QVERIFY(rig.WaitFor([&] { return Content(file).contains("E-stop activated"); }));
        rig.frame->Action(cmd::kViewTesting)->trigger();
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Enabled"));
        QCOMPARE(UsbImage(rig), QStringLiteral("green"));
        QVERIFY(rig.WaitFor([&] {
            return rig.frame->findChild<QWidget*>(QStringLiteral("icon3460"))->isEnabled();
        }));

        DoubleClickUsbLog(rig, QMessageBox::Yes);
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Disabled"));
        QVERIFY(!rig.frame->UsbLogFile().TimerRunning());
        QCOMPARE(UsbLogFiles(logs).size(), 1);
    }

    // The link goes: the file is closed, the switch says that nothing is written and is
    // greyed. Back again, the same file goes on growing.
    void DisconnectionPausesTheUsbLogUntilTheControllerIsBack() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        DoubleClickUsbLog(rig, QMessageBox::Yes);
        QVERIFY(rig.frame->UsbLogFile().Writing());

        rig.machine->Unplug();
        QVERIFY(rig.WaitFor([&] { return !rig.frame->State().LinkUp(); }));
        QVERIFY(!rig.frame->UsbLogFile().Writing());
        QVERIFY(!rig.frame->UsbLogFile().TimerRunning());
        QCOMPARE(UsbLabel(rig), QStringLiteral("USB Log Enabled, not writing"));
        QVERIFY(!rig.frame->findChild<QWidget*>(QStringLiteral("icon3460"))->isEnabled());

        rig.machine->Replug();
        QVERIFY(rig.WaitFor([&] {
            return rig.frame->findChild<QWidget*>(QStringLiteral("icon3460"))->isEnabled() &&
                   UsbLabel(rig) == QStringLiteral("USB Log Enabled");
        }));
        QVERIFY(rig.frame->UsbLogFile().Writing());
        QCOMPARE(UsbLogFiles(logs).size(), 1);
    }

    // The Testing view's window menu: its About entry opens the About box.
    void AboutFromTheTestingView() {
        GuiRig rig;
        QTemporaryDir logs;
        auto* view = OpenTesting(rig, logs);
        QVERIFY(view != nullptr);
        auto* about = view->findChild<QAction*>(QStringLiteral("cmd16"));
        QVERIFY(about != nullptr);
        QCOMPARE(about->text(), QStringLiteral("&About Velmora..."));
        QVERIFY(view->actions().contains(about));
        QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        bool opened = false;
        auto answer = velmora::test::AnswerNextDialog("velmora::app::CAboutDlg", [&](QWidget* w) {
            opened = true;
            static_cast<QDialog*>(w)->accept();
        });
        about->trigger();
        QVERIFY(opened);
    }
};

QTEST_MAIN(ControllerLogTest)
#include "ControllerLogTest.moc"
