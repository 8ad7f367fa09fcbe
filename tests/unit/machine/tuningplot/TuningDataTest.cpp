/*
 * Checks how captured tuning points become a tab-separated text file or a CSV file, and how they
 * are saved. kInfo and TwoRows() feed both the format tests and the save test, and the text output
 * must equal the fixture two-rows.txt byte for byte. Changing either input therefore means
 * changing the fixture and the expected CSV lines with it. The other tests take the pieces one by
 * one: time text, file names, the choice of format and the order of the values in a row.
 */
#include "machine/tuningplot/TuningData.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

// A missing fixture is reported by name with EXPECT, since ASSERT cannot be used in a function
// that returns a value. The result is then empty, so the comparison in the caller fails as well.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(TUNINGPLOT_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Integers rounded half away from zero on both sides of 0, floats to three decimals.
std::vector<TuningRow> TwoRows() {
    // Each row is a time in nanoseconds and 20 values in series order, the last five being flags.
    // In the integer columns 2.5 becomes 3, -2.5 becomes -3 and -0.4 becomes 0 without a minus
    // sign, while 12.3456 in a float column becomes 12.346.
    return {
        {0, {2.5,   1.25,    -0.125, -2.5,  -0.4, 0.0, 100, 3.0, -1.5, 0.5,
             0.001, 12.3456, 50,     -0.75, -1,   1,   0,   0,   1,    0}},
        {60'000'000, {1.49, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3.5, 0, 1, 1, 0, 1}},
    };
}

// The lone 1 is the axis index, written as Y. The six floats after it are written as Kvp, Kvi,
// Kpp, Kpi, Kvff and Kaff, and the final 60 is the period in milliseconds.
const TuningFileInfo kInfo{{1000, 4000, 2.5F}, 1, {160.0F, 0.5F, 40.0F, 0.0F, 1e-05F, 0.25F}, 60};

TEST(TuningData, TextFileMatchesTheFixtureByteForByte) {
    EXPECT_EQ(TuningDataBytes(TuningDataFormat::Text, kInfo, TwoRows()), Fixture("two-rows.txt"));
}

TEST(TuningData, TextFileWithoutRowsEndsAfterTheNamesLine) {
    const QByteArray full = Fixture("two-rows.txt");
    const QByteArray namesEnd = QStringLiteral("TpTripped\r\n").toUtf8();
    QByteArray namesEndUtf16;
    // The file holds two bytes per character, low byte first, so the search pattern gets a zero
    // byte after each ASCII character.
    for (const char c : namesEnd) {
        namesEndUtf16.append(c).append('\0');
    }
    const qsizetype headerEnd = full.indexOf(namesEndUtf16) + namesEndUtf16.size();
    EXPECT_EQ(TuningDataBytes(TuningDataFormat::Text, kInfo, {}), full.left(headerEnd));
}

TEST(TuningData, UnknownScalesWriteZeroRatherThanInfinity) {
    // A default TuningFileInfo has no scales. Both directions of a pair must then read 0, as the
    // reciprocal of a zero scale would be infinite.
    const QByteArray bytes = TuningDataBytes(TuningDataFormat::Text, TuningFileInfo{}, {});
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("usr2lin\t0.000000\t\tlin2usr\t0.000000\r\n"
                                               "usr2rot\t0.000000\t\trot2usr\t0.000000\r\n"
                                               "usr2rev\t0.000000\t\trev2usr\t0.000000\r\n")))
        << text.toStdString();
}

TEST(TuningData, CsvSaysWhatWasCapturedThenHasTheNamesThenOneCommaSeparatedRowPerPoint) {
    const QString text =
        QString::fromUtf8(TuningDataBytes(TuningDataFormat::Csv, kInfo, TwoRows()));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7); // 3 capture lines, names, two rows, the rest after the last CR LF
    EXPECT_EQ(
        lines.mid(0, 3),
        (QStringList{QStringLiteral("# axis: Y"),
                     QStringLiteral("# gains: Kvp 160 Kvi 0.5 Kpp 40 Kpi 0 Kvff 1e-05 Kaff 0.25"),
                     QStringLiteral("# period: 60 ms")}));
    // From here index 0 is the names line, 1 and 2 are the rows and 3 is the empty rest.
    lines = lines.mid(3);
    EXPECT_EQ(lines[0], QStringLiteral("time,LinPosCmd,CmdVel,CmdAcc,LinPosSrc,LinPosErr,PosInteg,"
                                       "VelPosSrc,VelRef,VelLimited,VelLpf,VelErr,VelInteg,"
                                       "PwmDutyCmd,Current,SyncErr,Stopped,Settled,TpSync,TpHalt,"
                                       "TpTripped"));
    EXPECT_EQ(lines[1], QStringLiteral("0.000000,3,1.250,-0.125,-3,0,0.000,100,3.000,-1.500,0.500,"
                                       "0.001,12.346,50.000,-0.750,-1,1,0,0,1,0"));
    // The time and the 20 values make 21 columns.
    EXPECT_EQ(lines[2].split(QLatin1Char(',')).size(), 21);
    EXPECT_TRUE(lines[3].isEmpty());
}

// The times are the whole nanoseconds since the first point, rounded to the microsecond.
TEST(TuningData, TimesAreWrittenFromWholeNanoseconds) {
    // Rounding works on whole microseconds: -1'500 ns is -1.5 and becomes -2, while -499 ns
    // becomes 0 and must not show as -0.000000. INT64_MIN has no positive counterpart in 64 bits,
    // so the sign cannot be split off by simply negating the value.
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "0.000000"},
        {57'100'000'000, "57.100000"},
        {999'999'499, "0.999999"},
        {999'999'500, "1.000000"}, // half a microsecond rounds away from zero
        {-1'500, "-0.000002"},
        {-499, "0.000000"},
        {INT64_MIN, "-9223372036.854776"},
    };
    for (const auto& [ns, text] : cases) {
        EXPECT_EQ(SecondsText(ns), QLatin1String(text)) << ns;
    }
}

TEST(TuningData, SuggestedNamesCarryTheAxisAndTheTime) {
    const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 15));
    EXPECT_EQ(TuningFileName(0, at, u"txt"), QStringLiteral("tuning-X-20261218-093015.txt"));
    EXPECT_EQ(TuningFileName(2, at, u"bmp"), QStringLiteral("tuning-Z-20261218-093015.bmp"));
}

TEST(TuningData, CsvIsChosenByTheCsvSuffixAlone) {
    // Case is ignored and just the last suffix counts: neither a folder named csv nor
    // tuning.csv.txt selects CSV. Text is the result for the other names.
    const std::vector<std::pair<const char*, TuningDataFormat>> cases = {
        {"/tmp/tuning.txt", TuningDataFormat::Text},
        {"/tmp/tuning.csv", TuningDataFormat::Csv},
        {"/tmp/TUNING.CSV", TuningDataFormat::Csv},
        {"/tmp/csv/tuning", TuningDataFormat::Text},
        {"/tmp/tuning.csv.txt", TuningDataFormat::Text},
    };
    for (const auto& [path, format] : cases) {
        EXPECT_EQ(TuningDataFormatOf(QLatin1String(path)), format) << path;
    }
}

TEST(TuningData, ValuesFollowTheSeriesOrderAndTheFlagBits) {
    // Each field gets a different number, so two swapped series cannot go unnoticed.
    records::AxisTuningSample s;
    s.linPosCmd = -1;
    s.cmdVel = 2.5F;
    s.cmdAcc = 3.0F;
    s.linPosSrc = 4;
    s.linPosErr = 5;
    s.posInteg = 6.5F;
    s.velPosSrc = 7;
    s.velRef = 8.0F;
    s.velLimited = 9.0F;
    s.velLpf = 10.0F;
    s.velErr = 11.0F;
    s.velInteg = 12.0F;
    s.pwmDutyCmd = 13.0F;
    s.current = 14.0F;
    s.syncErr = -15;
    using S = records::AxisTuningSample;
    struct Case {
        std::uint16_t loop;
        std::uint8_t trigger;
        std::array<double, 5> flags; // Stopped, Settled, TpSync, TpHalt, TpTripped
    };
    // Stopped is the inverse of kLoopMoving, so loop flags of 0 give 1. The extra bits 0x1 and
    // 0x81 belong to none of the five flags and must not change them.
    const std::array<Case, 4> cases{{
        {0, 0, {1, 0, 0, 0, 0}},
        {S::kLoopMoving, 0, {0, 0, 0, 0, 0}},
        {S::kLoopSettled | 0x1U, S::kTriggerSync, {1, 1, 1, 0, 0}},
        {0, S::kTriggerHalt | S::kTriggerTripped | 0x81U, {1, 0, 0, 1, 1}},
    }};
    for (const Case& c : cases) {
        s.loopFlags = c.loop;
        s.triggerFlags = c.trigger;
        const auto values = TuningValues(s);
        EXPECT_EQ((std::vector<double>(values.begin(), values.begin() + 15)),
                  (std::vector<double>{-1, 2.5, 3, 4, 5, 6.5, 7, 8, 9, 10, 11, 12, 13, 14, -15}));
        EXPECT_EQ((std::vector<double>(values.begin() + 15, values.end())),
                  (std::vector<double>(c.flags.begin(), c.flags.end())))
            << "loop " << c.loop << " trigger " << int{c.trigger};
    }
}

TEST(TuningData, SaveWritesTheFileAndAFailedSaveSaysWhyAndWritesNothing) {
    const test::TempDir dir;
    const QString path = dir.File(QStringLiteral("tuning.txt"));
    QString error;
    ASSERT_TRUE(SaveTuningData(path, TuningDataFormat::Text, kInfo, TwoRows(), &error))
        << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), Fixture("two-rows.txt"));

    // The folder "gone" was never created, so the file cannot be opened. The error has to name the
    // full path before the reason.
    const QString missingFolder = dir.File(QStringLiteral("gone/tuning.txt"));
    EXPECT_FALSE(SaveTuningData(missingFolder, TuningDataFormat::Csv, kInfo, TwoRows(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + missingFolder + ": "))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(missingFolder));
}

} // namespace
} // namespace velmora::machine
