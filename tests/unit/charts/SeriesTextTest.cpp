/*
 * Checks the tab-separated table made from several point rings, and the file written from it: a
 * header line, then one row per index with an x and a y field for each series. The columns point
 * at the rings, so a ring has to outlive its use there. The written bytes are compared with the
 * text built in memory.
 */
#include "app/charts/SeriesText.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using velmora::charts::PointRing;
using velmora::charts::SeriesColumn;

TEST(SeriesText, ListsEverySeriesSideBySideAndLeavesShortOnesEmpty) {
    PointRing position(10);
    position.Push({0.0, 1.5});
    position.Push({1.0, -2.25});
    PointRing current(10);
    current.Push({0.0, 0.1});
    const SeriesColumn columns[] = {{"Motor X", &position}, {"Current", &current}};
    // The second ring has no point 1, yet its two fields stay in that row as bare tabs, which
    // keeps the columns aligned.
    EXPECT_EQ(velmora::charts::SeriesText(columns), QByteArray("index\tMotor X x\tMotor X y\t"
                                                               "Current x\tCurrent y\n"
                                                               "0\t0\t1.5\t0\t0.1\n"
                                                               "1\t1\t-2.25\t\t\n"));
}

TEST(SeriesText, NumbersReadBackExactly) {
    PointRing ring(1);
    ring.Push({1.0 / 3.0, 23.938942});
    const SeriesColumn columns[] = {{"s", &ring}};
    // Part 0 is the header, so part 1 is the first data row; its field 0 is the index, with x and
    // y after it.
    const QList<QByteArray> fields =
        velmora::charts::SeriesText(columns).split('\n')[1].split('\t');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1].toDouble(), 1.0 / 3.0);
    EXPECT_EQ(fields[2].toDouble(), 23.938942);
}

TEST(SeriesText, WritesWholeFileOrReportsFailureWithoutOne) {
    velmora::test::TempDir dir;
    PointRing ring(4);
    ring.Push({0.0, 1.0});
    const SeriesColumn columns[] = {{"s", &ring}};

    const QString good = dir.File("chart.txt");
    QString error;
    ASSERT_TRUE(velmora::charts::WriteSeriesText(good, columns, &error)) << error.toStdString();
    QFile written(good);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), velmora::charts::SeriesText(columns));

    const QString missingFolder = dir.File("no-such-folder/chart.txt");
    EXPECT_FALSE(velmora::charts::WriteSeriesText(missingFolder, columns, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));
}

} // namespace
