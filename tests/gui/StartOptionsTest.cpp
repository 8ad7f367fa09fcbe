// The command line of the desktop program: which controller it talks to and the screenshot walk.
#include "app/CVelmoraApp.h"

#include <QTest>

using velmora::app::StartOptions;

class StartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("socketAddress");
        QTest::addColumn<QString>("screenshots");
        const auto usb = static_cast<int>(StartOptions::Device::Usb);
        const auto sim = static_cast<int>(StartOptions::Device::Simulated);
        const auto socket = static_cast<int>(StartOptions::Device::Socket);
        QTest::newRow("nothing means the real controller") << QStringList{} << usb << ""
                                                           << "";
        QTest::newRow("--simulate") << QStringList{"--simulate"} << sim << ""
                                    << "";
        QTest::newRow("--device sim") << QStringList{"--device", "sim"} << sim << ""
                                      << "";
        QTest::newRow("--device usb") << QStringList{"--device", "usb"} << usb << ""
                                      << "";
        QTest::newRow("tcp") << QStringList{"--device", "tcp://127.0.0.1:5555"} << socket
                             << "tcp://127.0.0.1:5555"
                             << "";
        QTest::newRow("unix") << QStringList{"--device", "unix:velmora-sim"} << socket
                              << "unix:velmora-sim"
                              << "";
        QTest::newRow("screenshots")
            << QStringList{"--simulate", "--screenshots", "/tmp/s"} << sim << ""
            << "/tmp/s";
    }
    void accepted() {
        QFETCH(QStringList, arguments);
        QFETCH(int, device);
        QFETCH(QString, socketAddress);
        QFETCH(QString, screenshots);
        QString error;
        const auto options = velmora::app::parseStartOptions(arguments, &error);
        QVERIFY2(options.has_value(), qPrintable(error));
        QCOMPARE(static_cast<int>(options->device), device);
        QCOMPARE(options->socketAddress, socketAddress);
        QCOMPARE(options->screenshotDir, screenshots);
    }

    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown device")
            << QStringList{"--device", "serial"} << "unknown device \"serial\"";
        QTest::newRow("missing value") << QStringList{"--device"} << "--device needs a value";
        QTest::newRow("unknown argument") << QStringList{"--fast"} << "unknown argument \"--fast\"";
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!velmora::app::parseStartOptions(arguments, &error).has_value());
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(StartOptionsTest)
#include "StartOptionsTest.moc"
