// velmora-cli config: files of both forms, and save/load against the simulated controller.
#include "cli/ConfigCommand.h"

#include "ControllerRig.h"
#include "cli/ExitCodes.h"
#include "config/ConfigXml.h"
#include "config/SpiHeader.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using config::ParameterSet;
using config::test::SampleSet;

// Runs the command in process against the rig's controller, with strings in place of the standard
// streams. output_ and errors_ hold the text of the latest run, so a test must check or copy them
// before it runs the next command.
class ConfigCommandTest : public config::ControllerRig {
protected:
    // Runs "config args..." with answer on standard input.
    int Run(const QStringList& args, const QString& answer = {}) {
        // The command gets a raw pointer from the provider, so link_ must stay alive for the whole
        // run.
        return RunWith(
            args, [this](QString&) { return link_.get(); }, answer);
    }

    // Runs "config args..." where connecting fails with connectError.
    int RunUnconnected(const QStringList& args, const QString& connectError) {
        // A null link stands for a failed connection, and the reason travels back through the
        // error parameter.
        return RunWith(args, [connectError](QString& error) -> link::LinkContext* {
            error = connectError;
            return nullptr;
        });
    }

    int RunWith(const QStringList& args, const LinkProvider& connect, const QString& answer = {}) {
        output_.clear();
        errors_.clear();
        // QTextStream needs a string it may modify and keeps a pointer to it, so the constant
        // answer is copied into a local that outlives the stream.
        QString input = answer;
        QTextStream in(&input);
        QTextStream out(&output_);
        QTextStream err(&errors_);
        const int code = RunConfigCommand(args, {in, out, err}, connect);
        out.flush();
        err.flush();
        return code;
    }

    // ASSERT_TRUE in a helper returns from the helper alone, so the calling test goes on after a
    // failed open. The file is closed, and its bytes written out, when the local goes out of
    // scope.
    void WriteRaw(const char* name, const QByteArray& bytes) const {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Counts the requests with code 31 or 33 in any category, which lets a test tell a load that
    // merely read from one that wrote.
    std::size_t WritesSeen() const {
        std::size_t writes = 0;
        for (const auto& [category, code] : requests_->Seen()) {
            writes += (code == 31 || code == 33) ? 1 : 0;
        }
        return writes;
    }

    QString File(const char* name) const { return dir_.File(QString::fromLatin1(name)); }

    velmora::test::TempDir dir_;
    QString output_;
    QString errors_;
};

TEST_F(ConfigCommandTest, SaveWritesTheControllersBlocksInBothForms) {
    ASSERT_EQ(Run({"save", File("c.spiheader")}), 0) << errors_.toStdString();
    config::SpiHeaderBlocks blocks;
    // The binary file is read back and whole blocks are compared, so this also covers fields the
    // change report does not list.
    ASSERT_TRUE(config::ReadSpiHeaderFile(File("c.spiheader"), blocks));
    EXPECT_EQ(blocks.define, SampleSet().define);
    EXPECT_EQ(blocks.tuning, SampleSet().tuning);

    // The upper case extension shows that the form is chosen without regard to case.
    ASSERT_EQ(Run({"save", File("c.CONFIGXML")}), 0);
    ParameterSet read;
    ASSERT_TRUE(config::ReadConfigurationFile(File("c.CONFIGXML"), config::kAllSections, read).ok);
    EXPECT_EQ(read.tuning[2].fVelKp, SampleSet().tuning[2].fVelKp);
}

// The extension is checked before the controller is used: the exit code is 2, no file appears and
// no request has been seen.
TEST_F(ConfigCommandTest, SaveToAnotherExtensionWritesNothing) {
    EXPECT_EQ(Run({"save", File("c.txt")}), 2);
    EXPECT_FALSE(QFile::exists(File("c.txt")));
    EXPECT_TRUE(requests_->Seen().empty());
}

// The report and the question must both be printed before the answer counts. Declining gives its
// own exit code and sends no write.
TEST_F(ConfigCommandTest, LoadAsksAndWritesOnlyOnYes) {
    ParameterSet changed = SampleSet();
    changed.tuning[0].fVelKp = 31.5f;
    ASSERT_TRUE(
        config::WriteConfiguration(File("new.configxml"), config::kAllSections, changed, "t"));
    EXPECT_EQ(Run({"load", File("new.configxml")}, "n\n"), cli::kExitRefused) << "declined";
    EXPECT_TRUE(output_.contains(QStringLiteral("x-axis")));
    EXPECT_TRUE(output_.contains(QStringLiteral("-> 31.5")));
    EXPECT_TRUE(output_.contains(QStringLiteral("Proceed? [y/N]")));
    EXPECT_EQ(WritesSeen(), 0u);

    EXPECT_EQ(Run({"load", File("new.configxml")}, "y\n"), 0) << errors_.toStdString();
    // One changed float still leads to four writes, so a load does not limit itself to the block
    // that differs. The declined run above added none, so these four belong to this run.
    EXPECT_EQ(WritesSeen(), 4u);
    EXPECT_TRUE(output_.contains(QStringLiteral("Configuration written.")));
}

// The write to the tuning block has no effect here, yet the error must name the axis and the
// field. That takes a comparison of the controller's values with the wanted ones after writing; a
// completed request is not enough.
TEST_F(ConfigCommandTest, LoadWithYesAndAValueThatDoesNotTake) {
    ParameterSet changed = SampleSet();
    changed.tuning[1].fVelKp = 40;
    ASSERT_TRUE(
        config::WriteConfiguration(File("new.configxml"), config::kAllSections, changed, "t"));
    // The rule has to be in place before the run, since the load both writes and checks within one
    // call.
    Ignore(11, 31);
    EXPECT_EQ(Run({"load", File("new.configxml"), "--yes"}), 1);
    EXPECT_TRUE(errors_.contains(QStringLiteral("y-axis fVelKp"))) << errors_.toStdString();
}

// "fast" is not a number, so reading the file fails. With --yes there is no question left to stop
// a load, so the empty request list shows that the file is parsed before the controller is
// contacted.
TEST_F(ConfigCommandTest, LoadOfABadFileTouchesNothing) {
    QFile file(File("bad.configxml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<re2-configuration><x-axis><vel-kp>fast</vel-kp></x-axis></re2-configuration>");
    // Closing flushes the buffered bytes; otherwise the command could open the path while the
    // content is still in memory.
    file.close();
    EXPECT_EQ(Run({"load", File("bad.configxml"), "--yes"}), 2);
    EXPECT_TRUE(errors_.startsWith(QStringLiteral("Failed to read the file")));
    EXPECT_TRUE(requests_->Seen().empty());
}

TEST_F(ConfigCommandTest, LoadRefusedWriteReportsItsMessage) {
    ParameterSet changed = SampleSet();
    changed.accessory.fSnapshotCaptureDelay = 2;
    // The blocks are given in the order SN/model, define set, tuning set, accessory. An empty
    // entry leaves that block out, so this file holds the accessory alone.
    ASSERT_TRUE(config::WriteSpiHeader(File("n.spiheader"), {{}, {}, {}, changed.accessory}));
    Refuse(14, 31);
    // A refused write ends with 1, as does a value that does not take, while an unreadable file
    // ends with 2.
    EXPECT_EQ(Run({"load", File("n.spiheader"), "--yes"}), 1);
    EXPECT_TRUE(errors_.contains(QStringLiteral("Failed to set accessory params")));
}

// Converts binary to XML and back, then compares with the starting set. setDate,
// isEngineeringModel and fKdff are checked directly because the change report does not list them,
// so the diff at the end would not show their loss.
TEST_F(ConfigCommandTest, ConvertKeepsTheMachineIdentityBothWays) {
    const ParameterSet set = SampleSet();
    ASSERT_TRUE(config::WriteSpiHeader(File("a.spiheader"),
                                       {set.snModel, set.define, set.tuning, set.accessory}));
    ASSERT_EQ(Run({"convert", File("a.spiheader"), File("b.configxml")}), 0)
        << errors_.toStdString();
    ASSERT_EQ(Run({"convert", File("b.configxml"), File("c.spiheader")}), 0)
        << errors_.toStdString();
    config::SpiHeaderBlocks back;
    ASSERT_TRUE(config::ReadSpiHeaderFile(File("c.spiheader"), back));
    // This must stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(back.snModel.has_value());
    EXPECT_EQ(config::NameText(back.snModel->serialNumber),
              config::NameText(set.snModel.serialNumber));
    EXPECT_EQ(back.snModel->setDate, set.snModel.setDate);
    EXPECT_EQ(back.snModel->isEngineeringModel, set.snModel.isEngineeringModel);
    EXPECT_EQ(back.tuning->at(2).fKdff, set.tuning[2].fKdff);
    EXPECT_EQ(Run({"diff", File("b.configxml"), File("c.spiheader")}), 0);
    EXPECT_TRUE(output_.contains(QStringLiteral("No changes")));
}

// A tuning set alone is enough for a binary file but not for a conversion to XML. The error names
// a block that is absent, and no partial output file is left behind.
TEST_F(ConfigCommandTest, ConvertOfAnIncompleteFileWritesNothing) {
    ASSERT_TRUE(config::WriteSpiHeader(File("t.spiheader"), {{}, {}, SampleSet().tuning, {}}));
    EXPECT_EQ(Run({"convert", File("t.spiheader"), File("t.configxml")}), 2);
    EXPECT_TRUE(errors_.contains(QStringLiteral("SN/model")));
    EXPECT_FALSE(QFile::exists(File("t.configxml")));
}

// Like the usual diff tool, the verb returns 1 for a difference and 0 for none.
TEST_F(ConfigCommandTest, DiffPrintsTheReport) {
    ParameterSet a = SampleSet();
    ParameterSet b = a;
    b.define[2].uiPWMDutyMax = 77;
    ASSERT_TRUE(config::WriteConfiguration(File("a.configxml"), config::kAllSections, a, "t"));
    ASSERT_TRUE(config::WriteConfiguration(File("b.configxml"), config::kAllSections, b, "t"));
    EXPECT_EQ(Run({"diff", File("a.configxml"), File("b.configxml")}), 1);
    EXPECT_TRUE(output_.startsWith(QStringLiteral("z-axis")));
    EXPECT_TRUE(output_.contains(QStringLiteral("-> 77")));
    // The report is built with CRLF line ends, so they have to be converted before printing.
    EXPECT_FALSE(output_.contains(QLatin1Char('\r')));
}

// The two forms do not carry the same fields: a diff compares what both carry and names the
// rest, instead of reporting a field the other file lacks as changed to zero.
TEST_F(ConfigCommandTest, DiffComparesOnlyWhatBothFilesCarry) {
    // Both sets start from the same values, so the one difference the cases can report is the 77
    // put into changed. Differences in what the files carry must show up in the note instead.
    ParameterSet set = SampleSet();
    for (auto& axis : set.define) {
        axis.fPhysAccLimitDeprecated = 2000; // as a controller reports it; no element in XML
    }
    ParameterSet changed = set;
    changed.define[2].uiPWMDutyMax = 77;
    ASSERT_TRUE(config::WriteSpiHeader(File("c.spiheader"),
                                       {set.snModel, set.define, set.tuning, set.accessory}));
    ASSERT_TRUE(config::WriteSpiHeader(File("tuning.spiheader"), {{}, {}, set.tuning, {}}));
    ASSERT_TRUE(config::WriteConfiguration(File("same.configxml"), config::kAllSections, set, "t"));
    ASSERT_TRUE(
        config::WriteConfiguration(File("changed.configxml"), config::kAllSections, changed, "t"));
    {
        // An older file without the x-axis speed limit.
        QFile full(File("same.configxml"));
        ASSERT_TRUE(full.open(QIODevice::ReadOnly));
        QByteArray text = full.readAll();
        // Cuts the first traj-vel element out of the text. If it were not found, indexOf would
        // return -1 and the removal below would be wrong, hence the assertion in between.
        const qsizetype at = text.indexOf("<traj-vel>");
        ASSERT_GE(at, 0);
        // The closing tag is 11 characters long. Its position plus 11 is the end of the element,
        // and subtracting at turns that end into a length.
        text.remove(at, text.indexOf("</traj-vel>", at) + 11 - at);
        WriteRaw("older.configxml", text);
    }
    const QString deprecated = QStringLiteral("x-axis fPhysAccLimitDeprecated, y-axis "
                                              "fPhysAccLimitDeprecated, z-axis "
                                              "fPhysAccLimitDeprecated");
    // The note names the file that lacks the fields, whichever position it has on the command
    // line. Where a binary file lacks a whole block, the block is named once instead of field by
    // field. An empty notCompared means that no note is expected.
    const struct {
        const char* name;
        const char* first;
        const char* second;
        int code;
        QString reportHas; // empty: "No changes"
        QString notCompared;
    } cases[] = {
        {"binary against XML",
         "c.spiheader",
         "same.configxml",
         0,
         {},
         "Not compared (not in " + File("same.configxml") + "): " + deprecated},
        {"XML against binary",
         "same.configxml",
         "c.spiheader",
         0,
         {},
         "Not compared (not in " + File("same.configxml") + "): " + deprecated},
        {"a carried field still differs", "c.spiheader", "changed.configxml", 1,
         QStringLiteral("-> 77"),
         "Not compared (not in " + File("changed.configxml") + "): " + deprecated},
        {"an element the file lacks",
         "older.configxml",
         "c.spiheader",
         0,
         {},
         "Not compared (not in " + File("older.configxml") +
             "): x-axis fPhysAccLimitDeprecated, x-axis fTrajSpeedLimit, y-axis "
             "fPhysAccLimitDeprecated, z-axis fPhysAccLimitDeprecated"},
        {"blocks a binary file lacks",
         "c.spiheader",
         "tuning.spiheader",
         0,
         {},
         "Not compared (not in " + File("tuning.spiheader") + "): SN/model, define set, accessory"},
        // A field neither file carries is not named.
        {"XML against XML", "same.configxml", "changed.configxml", 1, QStringLiteral("-> 77"), {}},
        {"XML against an older XML",
         "same.configxml",
         "older.configxml",
         0,
         {},
         "Not compared (not in " + File("older.configxml") + "): x-axis fTrajSpeedLimit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({"diff", File(c.first), File(c.second)}), c.code) << errors_.toStdString();
        if (c.reportHas.isEmpty()) {
            EXPECT_TRUE(output_.startsWith(QStringLiteral("No changes\n")))
                << output_.toStdString();
        } else {
            EXPECT_TRUE(output_.contains(c.reportHas)) << output_.toStdString();
        }
        // With a tab after it the name would be a row of the report. In the note a comma or a line
        // end follows, so the note does not trip this check.
        EXPECT_FALSE(output_.contains(QStringLiteral("fPhysAccLimitDeprecated\t")))
            << output_.toStdString();
        // For an empty notCompared this merely asks for a final line end. The count below is what
        // proves that the note is absent in that case and printed once in the others.
        EXPECT_TRUE(output_.endsWith(c.notCompared + '\n')) << output_.toStdString();
        EXPECT_EQ(output_.count(QStringLiteral("Not compared")), c.notCompared.isEmpty() ? 0 : 1)
            << output_.toStdString();
    }
    // A binary file compared with itself carries fPhysAccLimitDeprecated on both sides, so it is
    // compared and no note follows.
    EXPECT_EQ(Run({"diff", File("c.spiheader"), File("c.spiheader")}), 0);
    EXPECT_EQ(output_, QStringLiteral("No changes\n"));
}

// A file with one block still gives exit code 0. The axes are listed with their tuning fields,
// sn-model gets no heading, and the absent blocks are named in the output.
TEST_F(ConfigCommandTest, ShowListsEveryBlockTheFileHolds) {
    ASSERT_TRUE(config::WriteSpiHeader(File("t.spiheader"), {{}, {}, SampleSet().tuning, {}}));
    ASSERT_EQ(Run({"show", File("t.spiheader")}), 0);
    EXPECT_TRUE(output_.contains(QStringLiteral("y-axis")));
    EXPECT_TRUE(output_.contains(QStringLiteral("  fKdff")));
    EXPECT_FALSE(output_.contains(QStringLiteral("sn-model")));
    EXPECT_TRUE(output_.contains(QStringLiteral("no valid SN/model, define set, accessory")));
}

// --json: each section the text shows, with the same fields and values, the blocks the file
// lacks and whether every field had its element.
TEST_F(ConfigCommandTest, ShowAsJsonHoldsWhatTheTextShows) {
    const ParameterSet set = SampleSet();
    ASSERT_TRUE(config::WriteConfiguration(File("full.configxml"), config::kAllSections, set, "t"));
    ASSERT_TRUE(config::WriteSpiHeader(File("t.spiheader"), {{}, {}, set.tuning, {}}));
    const struct {
        const char* name;
        QStringList sections;
        QStringList missing;
    } cases[] = {
        {"full.configxml", {"general", "snModel", "xAxis", "yAxis", "zAxis"}, {}},
        {"t.spiheader", {"xAxis", "yAxis", "zAxis"}, {"SN/model", "define set", "accessory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run({"show", File(c.name)}), 0) << errors_.toStdString();
        // simplified() turns each run of spaces and line ends into one space, so an aligned row
        // reads "name value" and can be searched for below. It is copied now because the next run
        // clears output_.
        const QString text = output_.simplified();
        ASSERT_EQ(Run({"show", File(c.name), "--json"}), 0) << errors_.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(output_.toUtf8()).object();
        // allFound is true for the tuning-only file as well: it speaks of the fields in the blocks
        // that are there, while absent blocks are listed in missingBlocks.
        EXPECT_TRUE(o.value("allFound").toBool());
        QStringList missing;
        for (const QJsonValue& block : o.value("missingBlocks").toArray()) {
            missing << block.toString();
        }
        EXPECT_EQ(missing, c.missing);
        // QJsonObject returns its keys sorted, so the expected sections are in alphabetical order
        // and not in the order of the text.
        QStringList sections = o.keys();
        sections.removeAll("allFound");
        sections.removeAll("missingBlocks");
        EXPECT_EQ(sections, c.sections);
        for (const QString& section : sections) {
            const QJsonObject fields = o.value(section).toObject();
            EXPECT_FALSE(fields.isEmpty()) << section.toStdString();
            // The comparison goes one way: each JSON field must appear in the text. A field that
            // the text shows and the JSON lacks would not be found by this loop.
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const QString line = it.key() + ' ' + it.value().toString();
                EXPECT_TRUE(text.contains(line)) << line.toStdString();
            }
        }
        // The value is held as a JSON string, and it must have enough digits to give back exactly
        // the same float.
        EXPECT_EQ(o.value("yAxis").toObject().value("fKdff").toString().toFloat(),
                  set.tuning[1].fKdff);
    }
    // --json is accepted once and after the file name. Repeating it or putting it first is a usage
    // error, and an unreadable file prints nothing on standard output, not even an empty object.
    EXPECT_EQ(Run({"show", File("t.spiheader"), "--json", "--json"}), 2);
    EXPECT_EQ(Run({"show", "--json", File("t.spiheader")}), 2);
    EXPECT_EQ(Run({"show", File("none.configxml"), "--json"}), 2);
    EXPECT_TRUE(output_.isEmpty());
}

// Binary files in which no block is valid are unreadable for every verb, and nothing reaches
// the controller.
TEST_F(ConfigCommandTest, SpiHeaderWithoutAValidBlockIsUnreadable) {
    const ParameterSet set = SampleSet();
    // The offsets used below hold for a file with all four blocks. Their versions start at bytes
    // 8, 140, 540 and 940, and each checksum lies four bytes further on.
    QByteArray good = config::BuildSpiHeader({set.snModel, set.define, set.tuning, set.accessory});
    QByteArray everyChecksumBad = good;
    for (const qsizetype at : {8 + 4, 140 + 4, 540 + 4, 940 + 4}) { // each chunk's checksum
        // XOR with a value other than zero always alters the byte, so the stored checksum is
        // certain to differ while the payload stays intact.
        everyChecksumBad[at] = static_cast<char>(everyChecksumBad[at] ^ 0x5A);
    }
    QByteArray wrongVersions = good;
    // The payload and the checksum keep their values, so these blocks can be turned down by their
    // version alone.
    for (const qsizetype at : {8, 140, 540, 940}) {
        wrongVersions[at] = 9;
    }
    // The last three cases test the walk through the file: an end marker hides the valid blocks
    // behind it, and the two cut files end before the first block is complete.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is not a configuration file at all\n").repeated(20)},
        {"every checksum bad", everyChecksumBad},
        {"every version wrong", wrongVersions},
        {"end marker first", "CONF" + QByteArray(4, '\0') + good},
        {"cut inside the first chunk", good.left(100)},
        {"a chunk header alone", good.left(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw("bad.spiheader", c.bytes);
        ASSERT_TRUE(config::WriteSpiHeader(File("good.spiheader"), {{}, {}, set.tuning, {}}));
        const QString expected = "no valid configuration block in " + File("bad.spiheader");
        EXPECT_EQ(Run({"show", File("bad.spiheader")}), 2);
        EXPECT_TRUE(errors_.contains(expected)) << errors_.toStdString();
        // The unreadable file is tried on either side of the diff. The result must be 2 and not 0
        // or 1, since a file without a valid block must not pass for one that is equal or
        // different.
        EXPECT_EQ(Run({"diff", File("bad.spiheader"), File("good.spiheader")}), 2);
        EXPECT_EQ(Run({"diff", File("good.spiheader"), File("bad.spiheader")}), 2);
        EXPECT_FALSE(output_.contains(QStringLiteral("No changes")));
        EXPECT_EQ(Run({"load", File("bad.spiheader"), "--yes"}), 2);
        EXPECT_TRUE(errors_.contains(expected));
        EXPECT_EQ(Run({"convert", File("bad.spiheader"), File("out.configxml")}), 2);
        EXPECT_FALSE(QFile::exists(File("out.configxml")));
        EXPECT_TRUE(requests_->Seen().empty());
    }
}

// Two of the four blocks are damaged in different ways, and the rest must still be used. A load
// prints the note on standard output, while a diff puts it on the error stream, apart from the
// report.
TEST_F(ConfigCommandTest, PartlyValidSpiHeaderSaysWhichBlocksWereTaken) {
    const ParameterSet set = SampleSet();
    QByteArray file = config::BuildSpiHeader({set.snModel, set.define, set.tuning, set.accessory});
    file[8 + 4] = static_cast<char>(file[8 + 4] ^ 1);       // SN/model checksum
    // The checksum covers the payload, so changing one byte at offset 960 is enough to make the
    // whole accessory block invalid.
    file[940 + 20] = static_cast<char>(file[940 + 20] ^ 1); // an accessory payload byte
    WriteRaw("part.spiheader", file);
    const QString note =
        File("part.spiheader") + ": took define set, tuning set; no valid SN/model, accessory";
    EXPECT_EQ(Run({"load", File("part.spiheader"), "--yes"}), 0) << errors_.toStdString();
    EXPECT_TRUE(output_.contains(note)) << output_.toStdString();
    ASSERT_TRUE(config::WriteSpiHeader(File("full.spiheader"),
                                       {set.snModel, set.define, set.tuning, set.accessory}));
    // The exit code is left unchecked here, as this run is about the note alone.
    Run({"diff", File("full.spiheader"), File("part.spiheader")});
    EXPECT_TRUE(errors_.contains(note)) << errors_.toStdString();
}

// One table of exit codes for every verb: no controller is 3, a bad device or name is 2.
TEST_F(ConfigCommandTest, ExitCodesWithoutAController) {
    ASSERT_TRUE(config::WriteSpiHeader(File("a.spiheader"), {{}, {}, SampleSet().tuning, {}}));
    const struct {
        QStringList args;
        QString connectError;
        int code;
    } cases[] = {
        {{"save", File("s.configxml")}, "no controller answered within 3 s", 3},
        {{"save", File("s.spiheader")}, "no controller answered within 3 s", 3},
        {{"load", File("a.spiheader"), "--yes"}, "no controller answered within 3 s", 3},
        {{"save", File("s.configxml")}, "unknown device \"usbx\"", 2},
        {{"convert", File("a.spiheader"), File("a.txt")}, {}, 2},
        {{"convert", File("a.spiheader"), File("a")}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(RunUnconnected(c.args, c.connectError), c.code) << errors_.toStdString();
        EXPECT_FALSE(errors_.isEmpty());
        // Looks for both possible output files after each case, as a failed command must not leave
        // one behind.
        EXPECT_FALSE(QFile::exists(File("s.configxml")) || QFile::exists(File("a.txt")));
    }
}

// Covers no verb, a missing file name, an unknown option, an unknown verb and an unsupported
// extension. Each must return 2 with a message and not fail silently.
TEST_F(ConfigCommandTest, UsageErrors) {
    for (const QStringList& args :
         {QStringList{}, QStringList{"save"}, QStringList{"load", "a.configxml", "--no"},
          QStringList{"frobnicate", "x"}, QStringList{"show", "a.txt"}}) {
        EXPECT_EQ(Run(args), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(errors_.isEmpty());
    }
}

} // namespace
} // namespace velmora::cli
