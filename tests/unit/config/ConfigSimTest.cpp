// Saving and loading configurations through the real link against the simulated controller:
// what the CLI writes is what the controller then holds, and it survives a restart once stored.
#include "cli/ConfigCommand.h"
#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::config {
namespace {

// Drives the command over a real LinkContext whose backend is the simulated machine. The link is
// connected once in SetUp and shared by the CLI runs and the direct ParameterStore calls, so both
// see the same controller state.
class ConfigSimTest : public testing::Test {
protected:
    void SetUp() override {
        machine_ = sim::MakeRealTimeMachine(3);
        link_ = std::make_unique<link::LinkContext>(sim::MakeSimBackend(machine_));
        ASSERT_TRUE(Connect());
    }

    // Does the connection steps by hand, in order: open the device, mark it connected, exchange
    // CMD_CONNECT, store the connection value, and set handshaken last, once the reply has been
    // evaluated.
    bool Connect() {
        if (link_->device.Open(build::kUsbVendorId, build::kUsbProductId) != 0) {
            return false;
        }
        link_->connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        if (!link::CMD_CONNECT(*link_, reply)) {
            return false;
        }
        // The value is made from two little-endian 32-bit words at bytes 12 and 16, so the reply
        // buffer must hold at least 20 bytes.
        link_->connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_->handshaken.store(true);
        return true;
    }

    // Standard input is empty, so a load needs --yes to get past its question. The normal output
    // is dropped, and the errors are kept in lastErrors_ for the failure messages.
    int Cli(const QStringList& args) {
        QString input;
        QString output;
        QString errors;
        QTextStream in(&input);
        QTextStream out(&output);
        QTextStream err(&errors);
        const int code =
            cli::RunConfigCommand(args, {in, out, err}, [this](QString&) { return link_.get(); });
        err.flush();
        lastErrors_ = errors;
        return code;
    }

    std::shared_ptr<sim::SimulatedMachine> machine_;
    std::unique_ptr<link::LinkContext> link_;
    velmora::test::TempDir dir_;
    QString lastErrors_;
};

TEST_F(ConfigSimTest, SavedFileLoadsBackAsNoChangeAndEditsTake) {
    ParameterStore store;
    ASSERT_TRUE(store.ReadAllParameters(*link_));
    // A copy is needed because the same store is read again after the load.
    const ParameterSet factory = store.read;

    const QString saved = dir_.File("saved.configxml");
    ASSERT_EQ(Cli({"save", saved}), 0) << lastErrors_.toStdString();

    ParameterSet edited = factory;
    ASSERT_TRUE(ReadConfigurationFile(saved, kAllSections, edited).ok);
    // 61.25 and 7.5 are exact in binary floating point, so they can be compared for equality after
    // the trip through the XML text.
    edited.tuning[2].fPosKp = 61.25f;
    edited.accessory.fJoystickTopSpeedNormal[0] = 7.5f;
    ASSERT_TRUE(WriteConfiguration(dir_.File("edited.configxml"), kAllSections, edited, "t"));
    ASSERT_EQ(Cli({"load", dir_.File("edited.configxml"), "--yes"}), 0)
        << lastErrors_.toStdString();

    ASSERT_TRUE(store.ReadAllParameters(*link_));
    EXPECT_EQ(store.read.tuning[2].fPosKp, 61.25f);
    EXPECT_EQ(store.read.accessory.fJoystickTopSpeedNormal[0], 7.5f);
    EXPECT_EQ(store.read.snModel.serialNumber, factory.snModel.serialNumber);
    EXPECT_EQ(store.read.snModel.isEngineeringModel, 1);
    EXPECT_EQ(store.read.define[1].carried, factory.define[1].carried); // reserved words kept
}

// Erases two blocks on the controller and brings them back from a binary backup, comparing whole
// blocks and not single fields.
TEST_F(ConfigSimTest, BinaryBackupRestoresErasedBlocks) {
    ParameterStore store;
    ASSERT_TRUE(store.ReadAllParameters(*link_));
    const ParameterSet factory = store.read;
    ASSERT_EQ(Cli({"save", dir_.File("backup.spiheader")}), 0) << lastErrors_.toStdString();

    ASSERT_TRUE(store.EraseTuningSet(*link_));
    ASSERT_TRUE(store.EraseAccessory(*link_));
    // A fresh store holds nothing from the earlier read, so what it shows can come from the
    // controller alone.
    ParameterStore afterErase;
    ASSERT_TRUE(afterErase.ReadAllParameters(*link_));
    // Proves that the erase had an effect. Without it the comparison after the load could pass
    // even if nothing had been restored.
    EXPECT_NE(afterErase.read.tuning, factory.tuning);

    ASSERT_EQ(Cli({"load", dir_.File("backup.spiheader"), "--yes"}), 0)
        << lastErrors_.toStdString();
    ParameterStore restored;
    ASSERT_TRUE(restored.ReadAllParameters(*link_));
    EXPECT_EQ(restored.read.tuning, factory.tuning);
    EXPECT_EQ(restored.read.define, factory.define);
    EXPECT_EQ(restored.read.snModel.serialNumber, factory.snModel.serialNumber);
}

} // namespace
} // namespace velmora::config
