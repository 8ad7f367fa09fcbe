/*
 * Checks that a readout is broken at its four-space gaps only where the measured line would exceed
 * the width, using a measure that counts characters so each break can be worked out by hand.
 */
#include "app/charts/AnnotationWrap.h"

#include <gtest/gtest.h>

namespace {

using velmora::charts::WrapAtGaps;

// One unit per character, so widths read as lengths.
int Length(const QString& line) {
    return static_cast<int>(line.size());
}

TEST(AnnotationWrap, BreaksAtTheWideGapsOnlyWhereTheLineWouldNotFit) {
    const QString readout = QStringLiteral("A: 1    Bb: 22    C: 333    ");
    struct Case {
        const char* name;
        int width;
        const char* shown;
    };
    // The entries are 4, 6 and 6 characters long. The first two with their gap make 4 + 4 + 6 =
    // 14, which just fits 14; a wrapped line loses its trailing gap.
    const Case cases[] = {
        {"fits as it is", 28, "A: 1    Bb: 22    C: 333    "},
        {"two entries fit on the first line", 14, "A: 1    Bb: 22\nC: 333"},
        {"exactly one entry a line", 6, "A: 1\nBb: 22\nC: 333"},
        {"an entry wider than the plot keeps a line of its own", 3, "A: 1\nBb: 22\nC: 333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapAtGaps(readout, c.width, Length), QLatin1String(c.shown));
    }
}

TEST(AnnotationWrap, KeepsSingleSpacesInsideAnEntry) {
    EXPECT_EQ(WrapAtGaps(QStringLiteral("Pos Fdbk: 1.000    Vel Fdbk: 2.000"), 20, Length),
              QStringLiteral("Pos Fdbk: 1.000\nVel Fdbk: 2.000"));
    EXPECT_EQ(WrapAtGaps(QString(), 0, Length), QString());
}

} // namespace
