// Loading a configuration file into the controller: the plan, its report, the writes in order
// with their refusals, and the read-back check, against the simulated controller.
#include "config/ConfigTransfer.h"

#include "ControllerRig.h"
#include "config/ParameterCommands.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using test::SampleSet;

// Checks how a configuration from an XML document or from binary blocks is planned against the
// store, written to the simulated controller and read back. SetUp fills the store from the
// controller, so a document built without an edit matches what the controller holds. A test then
// plans the load, runs WritePlan and compares the logged category and code pairs with the expected
// ones. Faults are added before WritePlan, so they strike the load and not the preparation.
class ConfigTransferTest : public ControllerRig {
protected:
    void SetUp() override {
        ControllerRig::SetUp();
        ASSERT_TRUE(store_.ReadAllParameters(*link_));
        // Reading the store has already sent requests, so the count is taken after it and Writes
        // can skip them.
        calls_ = requests_->Seen().size();
    }

    // A document of the controller's own configuration, changed by edit.
    xmlc::Document Document(const std::function<void(ParameterSet&)>& edit = {}) {
        // A copy, so an edit changes the document and leaves the store as it was read.
        ParameterSet set = store_.read;
        if (edit) {
            edit(set);
        }
        return BuildConfigurationDocument(set, kAllSections, "test");
    }

    // Returns what was logged after SetUp, reads included, so a test calls it before it reads
    // blocks back. The log must not be cleared in between, or the offset would point past its end.
    std::vector<std::pair<int, int>> Writes() const {
        // Held in one local, because begin and end taken from two Seen calls would belong to
        // different vectors.
        const auto seen = requests_->Seen();
        return {seen.begin() + static_cast<std::ptrdiff_t>(calls_), seen.end()};
    }

    std::size_t calls_ = 0;
};

TEST_F(ConfigTransferTest, SameConfigurationReportsNoChangesAndWritesNothing) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store_, Document(), plan).ok);
    EXPECT_TRUE(plan.report.isEmpty());
    EXPECT_TRUE(plan.unchanged);
}

TEST_F(ConfigTransferTest, OnlyMeLeadDiffersStillWritesAllFourInOrder) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store_,
                            Document([](ParameterSet& s) { s.define[1].fMechanicalLead += 1; }),
                            plan)
                    .ok);
    // The changed lead does not show in the report, so an empty report does not mean there is
    // nothing to write. The unchanged flag tells the two cases apart.
    EXPECT_TRUE(plan.report.isEmpty());
    ASSERT_FALSE(plan.unchanged);
    ASSERT_TRUE(WritePlan(*link_, store_, plan).ok);
    // One field of the define block differs, yet SN/model (10, 31), define (11, 33), tuning (11,
    // 31) and accessory (14, 31) are sent. Compared before ReadSnModel, whose own request would be
    // logged too.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{10, 31}, {11, 33}, {11, 31}, {14, 31}}));
    SnModelParams written;
    ASSERT_TRUE(ReadSnModel(*link_, written));
    EXPECT_EQ(written.isEngineeringModel, 1);
    EXPECT_EQ(written.serialNumber, SampleSet().snModel.serialNumber);
    // After the write the store's read copy has to agree with what the controller now holds.
    EXPECT_EQ(store_.read.snModel, written);
    EXPECT_TRUE(FieldsNotTaken(*link_, plan).isEmpty());
}

TEST_F(ConfigTransferTest, SerialNumberOfTheFileIsNeitherReportedNorWritten) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store_, Document([](ParameterSet& s) {
                                SetNameText(s.snModel.serialNumber, u"OTHER-SERIAL");
                                // A second, reportable change, so that the missing serial number
                                // below is not just the effect of an empty report.
                                s.tuning[0].fVelKp = 99;
                            }),
                            plan)
                    .ok);
    EXPECT_FALSE(plan.report.contains(QStringLiteral("serialNumber")));
    EXPECT_TRUE(plan.report.contains(QStringLiteral("fVelKp")));
    EXPECT_EQ(plan.after.snModel.serialNumber, SampleSet().snModel.serialNumber);
}

TEST_F(ConfigTransferTest, XmlLoadStopsAtTheFirstRefusalWithItsMessage) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store_, Document(), plan).ok);
    Refuse(11, 33);
    const TransferOutcome outcome = WritePlan(*link_, store_, plan);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("Failed to set define params"));
    // Tuning and accessory are not sent once define is refused, while SN/model has already gone
    // out and no request takes it back. The document equals the store here, so WritePlan sends
    // blocks whatever the unchanged flag says.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{10, 31}, {11, 33}}));
}

// A binary file's blocks are independent: one the controller refuses does not keep the others
// from being written, and each refusal is reported with what the controller answered.
TEST_F(ConfigTransferTest, BinaryLoadWritesEveryValidBlockAndReportsEachRefusal) {
    ParameterSet file = SampleSet();
    file.define[0].uiPWMDutyMax = 61;
    file.tuning[2].fVelKp = 12.5f;
    file.accessory.fSnapshotCaptureDelay = 0.25f;
    Refuse(11, 33);
    Refuse(14, 31);
    const LoadPlan plan =
        PlanSpiHeaderLoad(store_, {file.snModel, file.define, file.tuning, file.accessory});
    const TransferOutcome outcome = WritePlan(*link_, store_, plan);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{10, 31}, {11, 33}, {11, 31}, {14, 31}}));
    EXPECT_EQ(
        outcome.refusals,
        (QStringList{QStringLiteral("Failed to set define params (controller status 1)"),
                     QStringLiteral("Failed to set accessory params (controller status 1)")}));
    // The message is the refusals one per line, in the order the blocks were sent.
    EXPECT_EQ(outcome.message, outcome.refusals.join(QLatin1Char('\n')));
    AxisTuningSet tuning;
    ASSERT_TRUE(ReadTuningSet(*link_, tuning));
    EXPECT_EQ(tuning[2].fVelKp, 12.5f) << "the block after a refused one was written";
    // What the controller refused it did not take either.
    AxisDefineSet define;
    ASSERT_TRUE(ReadDefineSet(*link_, define));
    EXPECT_EQ(define[0].uiPWMDutyMax, plan.before.define[0].uiPWMDutyMax);
    EXPECT_NE(define[0].uiPWMDutyMax, 61U);
    AccessoryParams accessory;
    ASSERT_TRUE(ReadAccessory(*link_, accessory));
    EXPECT_EQ(accessory.fSnapshotCaptureDelay, plan.before.accessory.fSnapshotCaptureDelay);
}

TEST_F(ConfigTransferTest, ABlockWithoutAnswerIsReportedAsSuch) {
    machine_->WithFaults([](sim::FaultInjector& f) {
        f.Add(sim::InjectedFault::Stall, sim::CommandId{11, 31}, sim::FaultInjector::kAlways);
    });
    // The empty entries are blocks the file does not have, so tuning is the one block sent and its
    // missing answer is the whole message.
    const LoadPlan plan = PlanSpiHeaderLoad(store_, {{}, {}, SampleSet().tuning, {}});
    const TransferOutcome outcome = WritePlan(*link_, store_, plan);
    EXPECT_EQ(outcome.message,
              QStringLiteral("Failed to set tuning params (no answer from the controller)"));
}

TEST_F(ConfigTransferTest, BadNumberLeavesTheWorkingCopiesAlone) {
    xmlc::Document doc = Document();
    // The last section is touch-probe and its first element is type, so the load fails near the
    // end of the document.
    doc[0]->children.back()->children.front()->text = QStringLiteral("probe");
    const ParameterSet before = store_.working;
    LoadPlan plan;
    EXPECT_FALSE(PlanXmlLoad(store_, doc, plan).ok);
    EXPECT_EQ(store_.working, before);
}

TEST_F(ConfigTransferTest, BinaryFileWithOnlyAccessoryWritesOnlyIt) {
    SpiHeaderBlocks file;
    file.accessory = AccessoryParams{};
    file.accessory->fSnapshotCaptureDelay = 0.75f;
    const LoadPlan plan = PlanSpiHeaderLoad(store_, file);
    // Planning alone already puts the file's block into store_.read, before any request is sent.
    // Blocks the file does not have keep their values.
    EXPECT_EQ(store_.read.accessory.fSnapshotCaptureDelay, 0.75f);
    EXPECT_EQ(store_.read.define, SampleSet().define);
    ASSERT_TRUE(WritePlan(*link_, store_, plan).ok);
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{14, 31}}));
}

TEST_F(ConfigTransferTest, ValuesTheControllerDidNotTakeAreNamed) {
    LoadPlan plan;
    ASSERT_TRUE(
        PlanXmlLoad(store_, Document([](ParameterSet& s) { s.tuning[1].fVelKp = 40; }), plan).ok);
    // The controller accepts the tuning block without storing it, so WritePlan succeeds and the
    // loss shows up in the read-back.
    Ignore(11, 31);
    ASSERT_TRUE(WritePlan(*link_, store_, plan).ok);
    const QStringList notTaken = FieldsNotTaken(*link_, plan);
    EXPECT_TRUE(notTaken.contains(QStringLiteral("y-axis fVelKp")));
}

} // namespace
} // namespace velmora::config
