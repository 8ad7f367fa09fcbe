// Loading a configuration file into the controller: the plan, its report, the writes in order
// and the read-back check.
#include "config/ConfigTransfer.h"

#include "ControllerRig.h"
#include "config/ParameterCommands.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using test::SampleSet;

class ConfigTransferTest : public ControllerRig {
protected:
    void SetUp() override {
        ControllerRig::SetUp();
        ASSERT_TRUE(store.readAllParameters(*link));
        calls = controller->Seen().size();
    }

    // A document of the controller's own configuration, changed by edit.
    xmlc::Document Document(const std::function<void(ParameterSet&)>& edit = {}) {
        ParameterSet set = store.read;
        if (edit) {
            edit(set);
        }
        return BuildConfigurationDocument(set, kAllSections, "test");
    }

    std::vector<std::pair<int, int>> Writes() const {
        const auto seen = controller->Seen();
        return {seen.begin() + static_cast<std::ptrdiff_t>(calls), seen.end()};
    }

    std::size_t calls = 0;
};

TEST_F(ConfigTransferTest, SameConfigurationReportsNoChangesAndWritesNothing) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store, Document(), plan).ok);
    EXPECT_TRUE(plan.report.isEmpty());
    EXPECT_TRUE(plan.unchanged);
}

TEST_F(ConfigTransferTest, OnlyMeLeadDiffersStillWritesAllFourInOrder) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store,
                            Document([](ParameterSet& s) { s.define[1].fMechanicalLead += 1; }),
                            plan)
                    .ok);
    EXPECT_TRUE(plan.report.isEmpty());
    ASSERT_FALSE(plan.unchanged);
    ASSERT_TRUE(WritePlan(*link, store, plan).ok);
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{10, 31}, {11, 33}, {11, 31}, {14, 31}}));
    SnModelParams written;
    ASSERT_TRUE(ReadSnModel(*link, written));
    EXPECT_EQ(written.isEngineeringModel, 1);
    EXPECT_EQ(written.serialNumber, SampleSet().snModel.serialNumber);
    EXPECT_EQ(store.read.snModel, written);
    EXPECT_TRUE(FieldsNotTaken(*link, plan).isEmpty());
}

TEST_F(ConfigTransferTest, SerialNumberOfTheFileIsNeitherReportedNorWritten) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store, Document([](ParameterSet& s) {
                                SetNameText(s.snModel.serialNumber, u"OTHER-SERIAL");
                                s.tuning[0].fVelKp = 99;
                            }),
                            plan)
                    .ok);
    EXPECT_FALSE(plan.report.contains(QStringLiteral("serialNumber")));
    EXPECT_TRUE(plan.report.contains(QStringLiteral("fVelKp")));
    EXPECT_EQ(plan.after.snModel.serialNumber, SampleSet().snModel.serialNumber);
}

TEST_F(ConfigTransferTest, FirstRefusalStopsWithItsMessage) {
    LoadPlan plan;
    ASSERT_TRUE(PlanXmlLoad(store, Document(), plan).ok);
    controller->Refuse(11, 33);
    const TransferOutcome outcome = WritePlan(*link, store, plan);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("Failed to set define params"));
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{10, 31}, {11, 33}}));
}

TEST_F(ConfigTransferTest, BadNumberLeavesTheWorkingCopiesAlone) {
    xmlc::Document doc = Document();
    doc[0]->children.back()->children.front()->text = QStringLiteral("probe");
    const ParameterSet before = store.working;
    LoadPlan plan;
    EXPECT_FALSE(PlanXmlLoad(store, doc, plan).ok);
    EXPECT_EQ(store.working, before);
}

TEST_F(ConfigTransferTest, BinaryFileWithOnlyAccessoryWritesOnlyIt) {
    SpiHeaderBlocks file;
    file.accessory = AccessoryParams{};
    file.accessory->fSnapshotCaptureDelay = 0.75f;
    const LoadPlan plan = PlanSpiHeaderLoad(store, file);
    EXPECT_EQ(store.read.accessory.fSnapshotCaptureDelay, 0.75f);
    EXPECT_EQ(store.read.define, SampleSet().define);
    ASSERT_TRUE(WritePlan(*link, store, plan).ok);
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{14, 31}}));
}

TEST_F(ConfigTransferTest, ValuesTheControllerDidNotTakeAreNamed) {
    LoadPlan plan;
    ASSERT_TRUE(
        PlanXmlLoad(store, Document([](ParameterSet& s) { s.tuning[1].fVelKp = 40; }), plan).ok);
    controller->DistortWritesAt(8 + 128); // first byte of the Y tuning record's fVelKp
    ASSERT_TRUE(WritePlan(*link, store, plan).ok);
    const QStringList notTaken = FieldsNotTaken(*link, plan);
    EXPECT_TRUE(notTaken.contains(QStringLiteral("y-axis fVelKp")));
}

} // namespace
} // namespace velmora::config
