// The desktop program answers --help and --version on a machine without a display: exit 0, the
// text on standard output, no window. A bad argument still exits 2 with the usage.
#include "velmora/BuildSettings.h"

#include <QProcess>
#include <QTest>

class ProgramInfoTest : public QObject {
    Q_OBJECT

private:
    struct Outcome {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs the program with no display and no platform plugin chosen.
    static Outcome Run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMORA_PROGRAM), arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void Help() {
        const Outcome outcome = Run({QStringLiteral("--help")});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.startsWith(QLatin1String("Usage: velmora ")));
        for (const char* option :
             {"--device", "--simulate", "--screenshots", "--help", "--version"}) {
            QVERIFY2(outcome.out.contains(QLatin1String(option)), option);
        }
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    }

    void Version() {
        const Outcome outcome = Run({QStringLiteral("--version")});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringLiteral("velmora %1\n").arg(velmora::build::kVersion));
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    }

    // Qt's own options are taken before the program's: -platform picks a display of its own.
    void QtOptionBeforeHelp() {
        const Outcome outcome = Run({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                     QStringLiteral("--version")});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringLiteral("velmora %1\n").arg(velmora::build::kVersion));
    }

    void BadArgumentWithoutDisplay() {
        const Outcome outcome = Run({QStringLiteral("--fast")});
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.out.isEmpty());
        QVERIFY(
            outcome.err.startsWith(QLatin1String("unknown argument \"--fast\"\nUsage: velmora")));
    }
};

QTEST_GUILESS_MAIN(ProgramInfoTest)
#include "ProgramInfoTest.moc"
