// velmora-cli param against the simulated controller: values refused before anything is sent,
// sets that change only the named fields of the named axis and read them back, the lines get
// prints, list, and a write the controller refuses.

#include "cli/ParamCommand.h"

#include "cli/ExitCodes.h"
#include "config/ParameterCommands.h"
#include "sim/ControlCommands.h"
#include "unit/machine/triggers/SimController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::SimController;

// Exit code and text of one run. The values read back go to out and remarks to err, and the tests
// below compare each on its own.
struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

// Each test starts from a newly built machine with its starting parameters, so the fixed values
// expected below, such as 8 for fPosKp, hold only until the test itself sets something.
class CliParam : public ::testing::Test {
protected:
    // Without a connection the test body does not run. The clock then passes the initialization
    // time by 10 ms before the first read or write.
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // Runs the command on the given arguments as a user would type them after param. The connected
    // flag affects only the provider given to the command, so Held() keeps working after a run
    // without a controller.
    Outcome Param(const QStringList& args, bool connected = true) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        const LinkProvider connect = [this, connected](QString& error) -> link::LinkContext* {
            if (!connected) {
                error = QStringLiteral("no controller answered on usb");
                return nullptr;
            }
            return &controller_.Link();
        };
        run.code = RunParamCommand(args, out, err, connect);
        // The streams refer to the strings inside run and outlive the return statement, so both
        // are flushed before run is handed back.
        out.flush();
        err.flush();
        return run;
    }

    // Reads the three groups of parameters over the link, past the command under test. A read that
    // fails marks the test as failed but still returns the set, so a comparison after it may fail
    // as well.
    config::ParameterSet Held() {
        config::ParameterSet set;
        EXPECT_TRUE(config::ReadDefineSet(controller_.Link(), set.define));
        EXPECT_TRUE(config::ReadTuningSet(controller_.Link(), set.tuning));
        EXPECT_TRUE(config::ReadAccessory(controller_.Link(), set.accessory));
        return set;
    }

    // Declaration order is construction order: the clock must exist before the machine, and the
    // machine before the controller connected to it.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    SimController controller_{machine_};
};

TEST_F(CliParam, RefusedArgumentsSendNothing) {
    // Taken before the first row and compared once after the last, so a write let through by any
    // row shows at the end.
    const config::ParameterSet before = Held();
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    // The limits are tried just outside: 4294967296 is one more than 32 bits hold, 1e39 is above
    // the largest float of about 3.4e38, and a flag takes only 0 or 1. A plus sign or a leading
    // space is refused too, although common number parsers accept both. The last three rows are
    // valid and fail only for want of a controller.
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"show"}, true, kExitUsage},
        {{"get"}, true, kExitUsage},
        {{"list", "fVelKp"}, true, kExitUsage},
        {{"list", "--axis", "X"}, true, kExitUsage},
        {{"get", "fNoSuchField"}, true, kExitUsage},
        {{"get", "--axis", "W", "fVelKp"}, true, kExitUsage},
        {{"get", "--axis"}, true, kExitUsage},
        {{"get", "--json"}, true, kExitUsage},
        {{"get", "--json", "fVelKp", "--json"}, true, kExitUsage},
        {{"set", "--axis", "X", "--json", "fVelKp=30"}, true, kExitUsage},
        {{"set", "fVelKp=30"}, true, kExitUsage}, // a field of each axis needs --axis
        {{"set", "--axis", "X", "fVelKp"}, true, kExitUsage},
        {{"set", "--axis", "X", "=3"}, true, kExitUsage},
        {{"set", "--axis", "X", "--axis", "Y", "fVelKp=30"}, true, kExitUsage},
        {{"set", "--axis", "X", "fVelKp=30", "fVelKp=31"}, true, kExitUsage},
        // Outside the field type's range, or not a number of its type.
        {{"set", "--axis", "X", "uiOverCurrentTime=4294967296"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiOverCurrentTime=-1"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiOverCurrentTime=+5"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiOverCurrentTime= 5"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiOverCurrentTime=2.5"}, true, kExitUsage},
        {{"set", "--axis", "X", "bSwapMotorDirection=2"}, true, kExitUsage},
        {{"set", "--axis", "X", "fMotorMaxSpeed=1e39"}, true, kExitUsage},
        {{"set", "--axis", "X", "fMotorMaxSpeed=nan"}, true, kExitUsage},
        {{"set", "--axis", "X", "fMotorMaxSpeed=inf"}, true, kExitUsage},
        {{"set", "--axis", "X", "fMotorMaxSpeed=3000rpm"}, true, kExitUsage},
        {{"set", "fSnapshotCaptureDelay="}, true, kExitUsage},
        // A gain no loop runs with, as the Tuning view refuses it.
        {{"set", "--axis", "X", "fVelKp=-40"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiFollowingErrWindow=0"}, true, kExitUsage},
        // A refused value refuses the whole command, also the valid values before it.
        {{"set", "--axis", "X", "fVelKi=10", "uiLPFFreq=x"}, true, kExitUsage},
        {{"get", "fVelKp"}, false, kExitNoController},
        {{"list"}, false, kExitNoController},
        {{"set", "--axis", "X", "fVelKp=30"}, false, kExitNoController},
    };
    // The rows run against one machine without a reset, which works because none of them may
    // change it.
    for (const Case& c : cases) {
        const Outcome run = Param(c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
    EXPECT_TRUE(Held() == before) << "nothing is sent for a refused command";
}

TEST_F(CliParam, SetChangesOnlyTheNamedFieldsAndReadsThemBack) {
    const config::ParameterSet before = Held();
    // One command mixes fields of the define, tuning and accessory groups, so it has to write to
    // all three. fSnapshotCaptureDelay belongs to the whole machine and is accepted next to
    // --axis. 4294967295 is the largest value the type holds and must pass.
    Outcome run = Param({"set", "--axis", "y", "fVelKp=31.5", "uiSyncErrWindow=500",
                         "fJoystickTopSpeedRapid=40", "fSnapshotCaptureDelay=0.125",
                         "bSwapMotorDirection=1", "uiOverCurrentTime=4294967295"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // The lines come in the order of the arguments, not in the order of the groups.
    EXPECT_EQ(run.out, "fVelKp=31.5\nuiSyncErrWindow=500\nfJoystickTopSpeedRapid=40\n"
                       "fSnapshotCaptureDelay=0.125\nbSwapMotorDirection=1\n"
                       "uiOverCurrentTime=4294967295\n");
    // The remark goes to err so that out holds nothing but name=value lines.
    EXPECT_TRUE(run.err.startsWith("Not stored in the controller")) << run.err.toStdString();

    // The expected state is the old one with just the named fields changed. Comparing whole groups
    // also catches a change to another axis or to a field that was not named.
    config::ParameterSet expected = before;
    // Index 1 is the Y axis, given as a lower-case y. Like 40 and 0.125, 31.5 has an exact binary
    // form, so these floats can be compared for equality.
    expected.tuning[1].fVelKp = 31.5F;
    expected.define[1].uiSyncErrWindow = 500;
    expected.define[1].bSwapMotorDirection = 1;
    expected.define[1].uiOverCurrentTime = 4294967295U;
    expected.accessory.fJoystickTopSpeedRapid[1] = 40.0F;
    expected.accessory.fSnapshotCaptureDelay = 0.125F;
    const config::ParameterSet held = Held();
    EXPECT_TRUE(held.define == expected.define);
    EXPECT_TRUE(held.tuning == expected.tuning);
    EXPECT_TRUE(held.accessory == expected.accessory);

    // A field of the whole machine needs no axis.
    run = Param({"set", "sPrbTP20.fDebounceTimeFast=0.004"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // 0.004 has no exact binary form, but the text and the literal round to the same float, so
    // equality still holds.
    EXPECT_EQ(Held().accessory.sTouchProbeParams.sPrbTP20.fDebounceTimeFast, 0.004F);
}

TEST_F(CliParam, GetPrintsLinesSetTakes) {
    // Gives Z a value unlike the 8 of X and Y, so output with the axes mixed up cannot pass.
    ASSERT_EQ(Param({"set", "--axis", "Z", "fPosKp=9"}).code, kExitOk);
    struct Case {
        QStringList args;
        QString out;
    };
    // With --axis the names stand alone. Without it a field of each axis becomes three lines with
    // an axis prefix, while a field of the machine stays one line without. The delay prints as
    // 0.05 and not with the further digits of the stored float, which is nearer 0.0500000007.
    const Case cases[] = {
        {{"get", "--axis", "z", "fPosKp", "fSnapshotCaptureDelay"},
         "fPosKp=9\nfSnapshotCaptureDelay=0.05\n"},
        {{"get", "fPosKp"}, "X.fPosKp=8\nY.fPosKp=8\nZ.fPosKp=9\n"},
        {{"get", "uiLinearResolution", "sTouchProbeParams.u32Type"},
         "X.uiLinearResolution=2000\nY.uiLinearResolution=2000\nZ.uiLinearResolution=2000\n"
         "sTouchProbeParams.u32Type=1\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Param(c.args);
        EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
    // What get prints with --axis is what set takes.
    const Outcome got = Param({"get", "--axis", "X", "fTrajSpeedLimit", "uiLPFFreq"});
    // Each printed line becomes one argument of set. Skipping empty parts drops the piece after
    // the last newline, which would otherwise be passed on as an empty argument.
    const Outcome again =
        Param(QStringList{"set", "--axis", "X"} + got.out.split('\n', Qt::SkipEmptyParts));
    EXPECT_EQ(again.code, kExitOk) << again.err.toStdString();
    // The same text after a write and a read back shows that printing and parsing a value loses
    // nothing.
    EXPECT_EQ(again.out, got.out);
}

// --json holds one object per line of the text: the name, its axis (null for a field of the
// machine) and the value the controller holds.
TEST_F(CliParam, GetAsJsonHoldsWhatTheLinesShow) {
    ASSERT_EQ(Param({"set", "--axis", "Z", "fPosKp=9"}).code, kExitOk);
    struct Case {
        QStringList names;
        QStringList axis;  // --axis and its value, or nothing
        QString firstAxis; // the first object's axis; empty for null
    };
    // The rows cover an axis that was asked for, an axis filled in because none was asked for, and
    // a machine field in first place, whose axis is null.
    const Case cases[] = {
        {{"fPosKp", "fSnapshotCaptureDelay"}, {"--axis", "z"}, "Z"},
        {{"fPosKp"}, {}, "X"},
        {{"sTouchProbeParams.u32Type", "uiLinearResolution"}, {}, ""},
    };
    for (const Case& c : cases) {
        // The text run is the reference, made with the same options and names, so the two forms
        // are compared with each other and not with fixed values.
        const Outcome text = Param(QStringList{"get"} + c.axis + c.names);
        const Outcome run = Param(QStringList{"get", "--json"} + c.axis + c.names);
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QJsonArray values =
            QJsonDocument::fromJson(run.out.toUtf8()).object().value("parameters").toArray();
        ASSERT_FALSE(values.isEmpty()) << run.out.toStdString();
        const QJsonValue first = values.first().toObject().value("axis");
        EXPECT_EQ(first.isNull() ? QString() : first.toString(), c.firstAxis);
        QString lines;
        for (const QJsonValue& value : values) {
            const QJsonObject v = value.toObject();
            // The text names the axis only when the field has one and the user did not choose it.
            // An object with axis Z, name fPosKp and value 9 becomes "Z.fPosKp=9" without --axis
            // and "fPosKp=9" with it.
            const bool prefixed = !v.value("axis").isNull() && c.axis.isEmpty();
            lines += (prefixed ? v.value("axis").toString() + "." : QString()) +
                     v.value("name").toString() + "=" + v.value("value").toString() + "\n";
        }
        EXPECT_EQ(lines, text.out) << c.names.join(' ').toStdString();
    }
    // Here --json comes after the name, unlike above, so its place among the arguments must not
    // matter.
    const QJsonArray z = QJsonDocument::fromJson(Param({"get", "fPosKp", "--json"}).out.toUtf8())
                             .object()
                             .value("parameters")
                             .toArray();
    ASSERT_EQ(z.size(), 3);
    EXPECT_EQ(z[2].toObject().value("axis").toString(), "Z");
    // Values are JSON strings, so this one is parsed before it is compared with the float the
    // controller holds.
    EXPECT_EQ(z[2].toObject().value("value").toString().toFloat(), Held().tuning[2].fPosKp);
}

TEST_F(CliParam, ListNamesEveryFieldWithItsUnitTypeAndValues) {
    const Outcome run = Param({"list"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Finds a line by its whole first word, so a name that merely begins another does not match.
    // simplified() closes up the column padding. An unknown name gives an empty string, which then
    // fails against the expected line.
    const auto line = [&lines](const QString& name) {
        for (const QString& l : lines) {
            if (l.section(' ', 0, 0) == name) {
                return l.simplified();
            }
        }
        return QString();
    };
    EXPECT_EQ(line("fTrajSpeedLimit"), "fTrajSpeedLimit mm/s f32 200 / 200 / 100");
    EXPECT_EQ(line("uiLPFFreq"), "uiLPFFreq Hz u32 400 / 400 / 400");
    // Only one word stands between the name and the values because simplified() also removes the
    // gap an empty column leaves.
    EXPECT_EQ(line("bSwapMotorDirection"), "bSwapMotorDirection flag 0 / 0 / 0");
    EXPECT_EQ(line("fJoystickTopSpeedNormal"), "fJoystickTopSpeedNormal mm/s f32 10 / 10 / 5");
    // A field of the machine has one value where a field of each axis has three, for X, Y and Z.
    EXPECT_EQ(line("fSnapshotCaptureDelay"), "fSnapshotCaptureDelay s f32 0.05");
    // Every name once: get and set find each by it.
    QStringList names;
    // The first line is the header and names no field.
    for (const QString& l : lines.mid(1)) {
        names << l.section(' ', 0, 0);
    }
    // removeDuplicates returns how many entries it took out, so 0 means that each name occurs
    // once.
    EXPECT_EQ(names.removeDuplicates(), 0);
}

// --json holds each field of the list with the same unit, type and values.
TEST_F(CliParam, ListAsJsonHoldsWhatTheTextShows) {
    const Outcome text = Param({"list"});
    const Outcome run = Param({"list", "--json"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonArray params =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value("parameters").toArray();
    // The text has one newline per field and one for the header, so the header is taken off before
    // comparing.
    ASSERT_EQ(params.size(), text.out.count('\n') - 1) << "one per line after the header";
    for (const QJsonValue& value : params) {
        const QJsonObject p = value.toObject();
        QStringList values;
        for (const QJsonValue& v : p.value("values").toArray()) {
            values << v.toString();
        }
        // The number of values must agree with the perAxis flag: three for a field of each axis,
        // one for a field of the machine.
        EXPECT_EQ(values.size(), p.value("perAxis").toBool() ? 3 : 1);
        // Rebuilds the line in column order. An empty unit leaves two spaces in a row, which
        // simplified() closes, as it does for the text below.
        const QString line = QStringList{p.value("name").toString(), p.value("unit").toString(),
                                         p.value("type").toString(), values.join(" / ")}
                                 .join(' ')
                                 .simplified();
        // simplified() turns the newlines into spaces too, so the whole list is searched as one
        // long line and the column widths do not matter.
        EXPECT_TRUE(text.out.simplified().contains(line)) << line.toStdString();
    }
    EXPECT_EQ(Param({"list", "--json", "--json"}).code, kExitUsage);
}

TEST_F(CliParam, ARefusedWriteFailsAndShowsWhatTheControllerHolds) {
    // The refusal has to be in place before the set runs. The value itself is valid, so the
    // command gets past its own checks and it is the controller that turns the write down.
    ASSERT_TRUE(sim::RunControlCommand(*machine_, "refuse 14/31 1").ok);
    const Outcome run = Param({"set", "fSnapshotCaptureDelay=0.5"});
    EXPECT_EQ(run.code, kExitFailed);
    // The line shows the 0.05 still held and not the 0.5 asked for, so out can be taken as the
    // controller's state even after a failure.
    EXPECT_EQ(run.out, "fSnapshotCaptureDelay=0.05\n");
    EXPECT_EQ(run.err, "the controller did not take the parameters\n");
}

} // namespace
} // namespace velmora::cli
