// The command line of the desktop program: which controller it talks to, the screenshot walk,
// help and version.
// The --device values are the table velmora-cli is tried with too.
#include "app/CVelmoraApp.h"
#include "support/DeviceChoiceCases.h"

#include <QTest>

using velmora::app::StartAction;
using velmora::link::DeviceChoice;

// QtTest calls each slot once for every row that the slot of the same name ending in _data has
// added. ParseStartOptions() gives an empty optional for a refused command line and puts the
// reason in the error string, so the tests check both.
class StartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // A row carries the text of the value and its position in the shared case table. The expected
    // choice is not a column, so its type need not be known to QVariant; Device() looks it up by
    // index. The index must therefore count every case in table order.
    void Device_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        int index = 0;
        for (const auto& c : velmora::test::DeviceChoiceCases()) {
            QTest::newRow(c.label) << QString::fromLatin1(c.value) << index++;
        }
    }
    void Device() {
        QFETCH(QString, value);
        QFETCH(int, index);
        const auto& c = velmora::test::DeviceChoiceCases().at(static_cast<std::size_t>(index));
        QString error;
        const auto options =
            velmora::app::ParseStartOptions({QStringLiteral("--device"), value}, &error);
        // This comparison has to come first: it leaves the test when the two disagree, so options
        // is known to hold a value where it is dereferenced below.
        QCOMPARE(options.has_value(), c.expected.has_value());
        if (c.expected) {
            QVERIFY(options->device == *c.expected);
        } else {
            // A refused value must give the same text as the link library's BadDeviceText(), word
            // for word.
            QCOMPARE(error, velmora::link::BadDeviceText(value));
        }
    }

    // The enum values are passed as int, a type QtTest can store and print without any
    // registration. Accepted() casts the parsed values the same way before it compares them.
    void Accepted_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("screenshots");
        QTest::addColumn<QString>("view");
        const auto run = static_cast<int>(StartAction::Run);
        const auto help = static_cast<int>(StartAction::ShowHelp);
        const auto version = static_cast<int>(StartAction::ShowVersion);
        const auto usb = static_cast<int>(DeviceChoice::Kind::Usb);
        const auto sim = static_cast<int>(DeviceChoice::Kind::Simulated);
        QTest::newRow("nothing means the real controller") << QStringList{} << run << usb << ""
                                                           << "";
        QTest::newRow("--simulate") << QStringList{"--simulate"} << run << sim << ""
                                    << "";
        QTest::newRow("screenshots")
            << QStringList{"--simulate", "--screenshots", "/tmp/s"} << run << sim << "/tmp/s"
            << "";
        // Help and version leave the device at its default, so these rows expect Usb although
        // nothing is going to be run.
        QTest::newRow("--help") << QStringList{"--help"} << help << usb << ""
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << version << usb << ""
                                   << "";
        QTest::newRow("--view testing")
            << QStringList{"--simulate", "--view", "testing"} << run << sim << ""
            << "testing";
        QTest::newRow("--view tuning")
            << QStringList{"--simulate", "--view", "tuning"} << run << sim << ""
            << "tuning";
        // "--fast" is refused on its own in Refused_data(), but here it stands after "--help" and
        // is not looked at. What came before still counts: "--simulate" has already set the device
        // kind to Simulated.
        QTest::newRow("--help ends the parse")
            << QStringList{"--simulate", "--help", "--fast"} << help << sim << ""
            << "";
    }
    void Accepted() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(int, kind);
        QFETCH(QString, screenshots);
        QFETCH(QString, view);
        QString error;
        const auto options = velmora::app::ParseStartOptions(arguments, &error);
        // The parser's own message is printed if a row is refused, which tells which argument it
        // did not like.
        QVERIFY2(options.has_value(), qPrintable(error));
        QCOMPARE(static_cast<int>(options->action), action);
        QCOMPARE(static_cast<int>(options->device.kind), kind);
        QCOMPARE(options->screenshotDir, screenshots);
        QCOMPARE(options->view, view);
    }

    // Every option the parser takes is in the help text.
    void HelpListsEveryOption() {
        const QString help = velmora::app::StartHelpText();
        // This list is kept by hand, so an option added to the parser has to be added here as
        // well. The option's name doubles as the failure message.
        for (const char* option : {"--device", "--simulate", "--view", "--screenshots", "--record",
                                   "--record-limit", "--help", "--version"}) {
            QVERIFY2(help.contains(QLatin1String(option)), option);
        }
    }

    void Refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing value") << QStringList{"--device"} << "--device needs a value";
        QTest::newRow("unknown argument") << QStringList{"--fast"} << "unknown argument \"--fast\"";
        QTest::newRow("unknown view")
            << QStringList{"--view", "zoom"}
            << "unknown view \"zoom\" (one of: configuration, testing, tuning)";
        QTest::newRow("view without a name") << QStringList{"--view"} << "--view needs a value";
        QTest::newRow("record without a file")
            << QStringList{"--record"} << "--record needs a value";
        // The values lie on or past the edges of the range: 0 is just below 1, and 1048577 is one
        // more than 1048576. "-5" must be taken as the value of the option, not as another option,
        // to get this message. Each value also serves as the row name.
        for (const char* limit : {"0", "ten", "1048577", "-5"}) {
            QTest::newRow(limit) << QStringList{"--record", "s.pcap", "--record-limit", limit}
                                 << "--record-limit takes a whole number of megabytes from 1 to "
                                    "1048576";
        }
    }

    void Recording() {
        QString error;
        // Without "--record" the path is empty, and the limit still has its default of 200.
        const auto plain = velmora::app::ParseStartOptions({"--simulate"}, &error);
        QVERIFY(plain.has_value());
        QVERIFY(plain->recordPath.isEmpty());
        QCOMPARE(plain->recordLimitMegabytes, std::int64_t{200});
        const auto recorded = velmora::app::ParseStartOptions(
            {"--simulate", "--record", "/tmp/s.pcap", "--record-limit", "5"}, &error);
        QVERIFY2(recorded.has_value(), qPrintable(error));
        QCOMPARE(recorded->recordPath, QStringLiteral("/tmp/s.pcap"));
        QCOMPARE(recorded->recordLimitMegabytes, std::int64_t{5});
    }
    void Refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!velmora::app::ParseStartOptions(arguments, &error).has_value());
        QCOMPARE(error, message);
    }
};

// The parser needs no widgets, so a plain QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(StartOptionsTest)
#include "StartOptionsTest.moc"
