// The change report: which fields are compared, the exact text, and the column alignment.
#include "config/ChangeReport.h"

#include "SampleSet.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using test::SampleSet;

// An empty report is the signal for no difference. The display step turns it into the exact text
// "No changes", with no "Proceed?" after it, since there is nothing to confirm.
TEST(ChangeReport, EqualSetsGiveNoChanges) {
    const ParameterSet set = SampleSet();
    const QString report = BuildChangeReport(set, set);
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(PrepareReportForDisplay(report, TerminalWidth), QStringLiteral("No changes"));
}

// One row of the exact text test: change edits a copy of the starting set, and report is the whole
// text expected from comparing the two. An empty report means the edit must not count as a change.
struct ReportCase {
    const char* label;
    std::function<void(ParameterSet&)> change;
    const char* report;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is printed by its
// label instead of as the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.label;
}

class Reports : public testing::TestWithParam<ReportCase> {};

TEST_P(Reports, ExactText) {
    ParameterSet before;
    // These three fields start away from zero so that the old value column has something to show.
    // The cases that touch other fields rely on the defaults, which print as 0 or as an empty
    // text.
    before.define[0].uiPWMDutyMax = 50;
    before.snModel.modelType = 1;
    before.tuning[0].fVelKp = 25;
    ParameterSet after = before;
    GetParam().change(after);
    EXPECT_EQ(BuildChangeReport(before, after), QString::fromLatin1(GetParam().report));
}

// A changed field is written as name, tab, old value, tab, "-> " and new value. A section header
// ends in a tab, a line holding just a tab parts two sections, and CRLF stands between lines but
// not after the last one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reports,
    testing::Values(
        ReportCase{"SameInSixDigits", [](ParameterSet& s) { s.tuning[0].fVelKp = 25.00001f; }, ""},
        ReportCase{"OnlyMechanicalLead", [](ParameterSet& s) { s.define[1].fMechanicalLead = 5; },
                   ""},
        ReportCase{"NeverListedFields",
                   [](ParameterSet& s) {
                       // These edits must leave the report empty, although the same structs also
                       // hold compared fields. The carried bytes are not compared either, so a
                       // difference there cannot be seen in the report.
                       s.tuning[2].fKdff = 1;
                       s.snModel.setDate = 1;
                       s.snModel.expireDate = 1;
                       s.snModel.isEngineeringModel = 1;
                       s.define[0].carried[0x50] = 9;
                       s.accessory.carried[0xF0] = 9;
                   },
                   ""},
        ReportCase{"JoystickRapidZ",
                   [](ParameterSet& s) { s.accessory.fJoystickTopSpeedRapid[2] = 12.5f; },
                   "general\t\r\nfJoystickTopSpeedRapid\t0\t-> 12.5"},
        ReportCase{"SnModelThenX",
                   [](ParameterSet& s) {
                       // Sections with no change get no header: sn-model is followed directly by
                       // x-axis, with one separator line between them.
                       s.snModel.modelType = 2;
                       s.define[0].uiPWMDutyMax = 60;
                   },
                   "sn-model\t\r\nmodelType\t1\t-> 2\r\n\t\r\nx-axis\t\r\nuiPWMDutyMax\t50\t-> 60"},
        ReportCase{"DefineBeforeTuningInAnAxis",
                   [](ParameterSet& s) {
                       // The tuning field is set first here but listed last, so the order comes
                       // from the report and not from the edits. 4294967295 is the largest 32-bit
                       // unsigned value and must print in full, neither as -1 nor rounded to six
                       // digits.
                       s.tuning[1].uiLPFFreq = 4294967295u;
                       s.define[1].bSwapMotorDirection = 1;
                   },
                   "y-axis\t\r\nbSwapMotorDirection\t0\t-> 1\r\nuiLPFFreq\t0\t-> 4294967295"},
        ReportCase{"StringsAndVersions",
                   [](ParameterSet& s) {
                       // The old serial number is empty, which leaves an empty cell between two
                       // tabs. The "%1" in the new one must come through unchanged, which would
                       // fail if the text were used as a pattern for a later QString::arg call.
                       SetNameText(s.snModel.serialNumber, u"A%1");
                       s.snModel.parameterSetVersion[1] = 3;
                   },
                   "sn-model\t\r\nserialNumber\t\t-> A%1\r\nparameterSetVersion[1]\t0\t-> 3"},
        ReportCase{"ProbeFields",
                   [](ParameterSet& s) {
                       // The names are not built alike: u32Type keeps its sTouchProbeParams
                       // prefix, while the probe fields start at sPrbTP20. The float nearest to
                       // 0.001 must print as 0.001.
                       s.accessory.sTouchProbeParams.u32Type = 2;
                       s.accessory.sTouchProbeParams.sPrbTP20.fDebounceTimeFast = 0.001f;
                   },
                   "general\t\r\nsTouchProbeParams.u32Type\t0\t-> 2"
                   "\r\nsPrbTP20.fDebounceTimeFast\t0\t-> 0.001"}),
    [](const auto& param) { return std::string(param.param.label); });

// Changing every field of the sample set lists exactly the compared fields, in order.
TEST(ChangeReport, ComparedFieldList) {
    // The check depends on SampleSet differing from a default set in each compared field. A new
    // compared field that has its default value in the sample would be absent from the report and
    // go unnoticed here.
    const ParameterSet before;
    const QString report = BuildChangeReport(before, SampleSet());
    QStringList names;
    // The first cell of each line is collected. Separator lines hold just a tab, so they give the
    // empty names that the expected list has between sections.
    for (const QString& line : report.split(QStringLiteral("\r\n"))) {
        names << line.section(QLatin1Char('\t'), 0, 0);
    }
    // Within an axis the define fields come first and the tuning fields follow, starting at
    // fVelKp. Entry 0 is a placeholder for the header and is replaced for each axis below.
    const QStringList axis = {"x-axis",
                              "uiPWMDutyMax",
                              "uiPWMDutyMin",
                              "fMotorMaxSpeed",
                              "fAmplifierCurrentLimit",
                              "fPhysAccLimitDeprecated",
                              "fTrajSpeedLimit",
                              "fTrajAccDecLimit",
                              "fTrajJerkLimit",
                              "fTrajJerkLimitFast",
                              "uiLinearResolution",
                              "uiRotaryResolution",
                              "bSwapLinearDirection",
                              "bSwapRotaryDirection",
                              "bSwapMotorDirection",
                              "fLinPosMargin",
                              "fLinNegMargin",
                              "uiOverCurrentTime",
                              "uiSyncErrWindow",
                              "fVolumeFindVelocity",
                              "fVelKp",
                              "fVelKi",
                              "fPosKp",
                              "fPosKi",
                              "fKvff",
                              "fKaff",
                              "fVelIntegSettleLimit",
                              "fVelIntegLimit",
                              "fPosIntegSettleLimit",
                              "fPosIntegLimit",
                              "uiFollowingErrWindow",
                              "uiLPFFreq",
                              "uiSettleCountWindow",
                              "uiSettleCycleWindow",
                              "fPWMDutyOffsetNominal"};
    QStringList expected = {"sn-model",
                            "serialNumber",
                            "machineName",
                            "modelName",
                            "modelType",
                            "parameterSetVersion[0]",
                            "parameterSetVersion[1]",
                            ""};
    for (const char* header : {"x-axis", "y-axis", "z-axis"}) {
        QStringList section = axis;
        section[0] = QString::fromLatin1(header);
        expected << section << "";
    }
    expected << "general";
    // The two speeds alternate for each of the three indexes, and the names carry no index, so the
    // same pair appears three times in a row.
    for (int i = 0; i < 3; ++i) {
        expected << "fJoystickTopSpeedNormal"
                 << "fJoystickTopSpeedRapid";
    }
    expected << "fSnapshotCaptureDelay"
             << "sTouchProbeParams.u32Type"
             << "sPrbTP20.fDebounceSpeedThresh"
             << "sPrbTP20.fDebounceTimeFast"
             << "sPrbTP20.fDebounceTimeSlow"
             << "sPrbTP200.fDebounceSpeedThresh"
             << "sPrbTP200.fDebounceTimeFast"
             << "sPrbTP200.fDebounceTimeSlow";
    EXPECT_EQ(names, expected);
}

// A proportional measure like a message font's: wide capitals, narrow everything else.
int ProportionalWidth(QStringView text) {
    // With this measure "x-axis" and its tab take 6 * 6 + 20 = 56, and "uiPWMDutyMax" with its tab
    // takes 5 * 9 + 7 * 6 + 20 = 107.
    int width = 0;
    for (QChar c : text) {
        width += c == u'\t' ? 20 : (c.isUpper() ? 9 : 6);
    }
    return width;
}

// Padding is done in whole spaces of width 6, so cells cannot always meet exactly. The x-axis cell
// needs 51 more and gets 9 spaces, ending at 110, while fKvff goes from 53 to exactly 107.
TEST(ChangeReportAlignment, FirstCellsOfABlockReachTheWidest) {
    const QString report = QStringLiteral("x-axis\t\r\nuiPWMDutyMax\t50\t-> 60\r\nfKvff\t1\t-> 2");
    const QString aligned = AlignColumns(report, ProportionalWidth);
    const QStringList lines = aligned.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    const int widest = ProportionalWidth(u"uiPWMDutyMax\t");
    for (const QString& line : lines) {
        const QString first = line.left(line.indexOf(QLatin1Char('\t')) + 1);
        EXPECT_GE(ProportionalWidth(first), widest) << line.toStdString();
        // Less than one space beyond the widest cell is the tightest bound whole spaces allow, so
        // this fails if one space too many is added.
        EXPECT_LT(ProportionalWidth(first), widest + ProportionalWidth(u" ")) << line.toStdString();
    }
    // the second column is aligned among the lines that have a third cell
    EXPECT_EQ(ProportionalWidth(lines[1].section(QLatin1Char('\t'), 1, 1)),
              ProportionalWidth(lines[2].section(QLatin1Char('\t'), 1, 1)));
    // The padding goes between the text and its tab, not after the tab.
    EXPECT_TRUE(aligned.startsWith(QStringLiteral("x-axis ")));
    // Spaces are removed from both sides because the report has its own after "->". What remains
    // must be equal, so alignment may add spaces but must keep tabs and line ends.
    EXPECT_EQ(QString(aligned).remove(QLatin1Char(' ')), QString(report).remove(QLatin1Char(' ')));
}

// "parameterSetVersion[0]" has 22 characters and measures 24 with its tab. The two shorter first
// cells must be padded to the same 24.
TEST(ChangeReportAlignment, TerminalColumnsLineUp) {
    const QString aligned = AlignColumns(
        QStringLiteral("sn-model\t\r\nparameterSetVersion[0]\t1\t-> 2\r\nmodelType\t1\t-> 2"),
        TerminalWidth);
    for (const QString& line : aligned.split(QLatin1Char('\n'))) {
        EXPECT_EQ(TerminalWidth(line.left(line.indexOf(QLatin1Char('\t')) + 1)), 24)
            << line.toStdString();
    }
}

// If the line without a tab did not end the block, "c" would be padded to the 12 characters of the
// first cell.
TEST(ChangeReportAlignment, SingleCellLinesSplitBlocksAndStayAsTheyAre) {
    const QString text = QStringLiteral("aaaaaaaaaaaa\tb\nplain\nc\td");
    const QString aligned = AlignColumns(text, [](QStringView t) { return int(t.size()); });
    EXPECT_EQ(aligned, text); // each block has one line, so nothing to pad
}

// For the first line this measure returns 1 however many spaces are added, so the target of 10 is
// out of reach. A loop that pads until the width is met would run forever; the padding has to stop
// by itself.
TEST(ChangeReportAlignment, MeasureThatNeverGrowsStillEnds) {
    const QString aligned = AlignColumns(QStringLiteral("a\tb\nlonger\tc"), [](QStringView t) {
        return t.startsWith(u"longer") ? 10 : 1;
    });
    EXPECT_TRUE(aligned.endsWith(QStringLiteral("longer\tc")));
}

// A report that is not empty is followed by a blank line and the question, still with CRLF line
// ends.
TEST(ChangeReportDisplay, ProceedIsAppended) {
    const QString shown =
        PrepareReportForDisplay(QStringLiteral("general\t\r\nx\t1\t-> 2"), TerminalWidth);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-> 2\r\n\r\nProceed?")));
}

} // namespace
} // namespace velmora::config
