/*
 * Runs ConfigureMachine against a recording port and a fresh parameter store, then compares the
 * commands sent, in order, with the expected list. A choice with a built-in configuration writes
 * whole blocks; any other choice reads the identity, changes it and stores it alone. After a
 * success the store must hold the identity that was written. Input that cannot be used must fail
 * before anything is written.
 */
#include "machine/configuration/MachineConfigurator.h"

#include "config/ParameterStore.h"
#include "machine/RecordingCommandPort.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

// The time is passed in rather than read from a clock, so the stamped setDate can be compared
// exactly.
constexpr std::uint32_t kNow = 1'700'000'000;

// The flag says that the model has a built-in configuration and the optional holds it. Flag set
// with an empty optional is the unreadable case tested further down.
ModelChoice WithBuiltIn() {
    config::ParameterSet set;
    config::SetNameText(set.snModel.machineName, QStringLiteral("Bench"));
    set.tuning[0].uiFollowingErrWindow = 1234;
    return {QStringLiteral("VM-250"), true, set};
}

TEST(MachineConfiguratorTest, WhatIsSentForEachChoiceAndMode) {
    struct Case {
        const char* name;
        ModelChoice choice;
        ConfigureMode mode;
        // Commands the port refuses. A refused command is still recorded, so it appears as the
        // last of that row's calls.
        std::vector<std::string> refused;
        bool ok;
        std::vector<std::string> calls;
    };
    // With a built-in configuration the mode decides whether "store blocks" follows the four
    // writes. Without one the identity is committed with "store sn" even in Temporarily mode. A
    // refusal ends the sequence at once: after "write tuning" fails, define and accessory are not
    // sent and nothing is stored.
    const Case cases[] = {
        {"built-in, permanently",
         WithBuiltIn(),
         ConfigureMode::Permanently,
         {},
         true,
         {"write sn", "write tuning", "write define", "write accessory", "store blocks"}},
        {"built-in, temporarily",
         WithBuiltIn(),
         ConfigureMode::Temporarily,
         {},
         true,
         {"write sn", "write tuning", "write define", "write accessory"}},
        {"built-in, refused tuning stops the writes",
         WithBuiltIn(),
         ConfigureMode::Permanently,
         {"write tuning"},
         false,
         {"write sn", "write tuning"}},
        {"None rewrites and commits only the identity",
         {},
         ConfigureMode::Temporarily,
         {},
         true,
         {"read sn", "write sn", "store sn"}},
        {"None with an unreadable identity",
         {},
         ConfigureMode::Temporarily,
         {"read sn"},
         false,
         {"read sn"}},
        {"model without built-in configuration",
         {QStringLiteral("Custom"), false, std::nullopt},
         ConfigureMode::Permanently,
         {},
         true,
         {"read sn", "write sn", "store sn"}},
    };
    for (const Case& c : cases) {
        // Port and store are new for each row, so calls or a written identity left by one row
        // cannot satisfy the next.
        test::RecordingCommandPort port;
        port.snModel = config::SnModelParams{};
        port.refused = c.refused;
        config::ParameterStore store;
        const MachineIdentityForm form{QStringLiteral("SN-9"), QStringLiteral("Line 3"),
                                       QStringLiteral("VM"), QStringLiteral("12")};
        const ConfigureResult result = ConfigureMachine(port, store, c.choice, form, c.mode, kNow);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // A refused command is reported by ok alone, with no message; the unreadable configuration
        // in the next test does give one.
        EXPECT_TRUE(result.message.isEmpty()) << c.name;
        EXPECT_EQ(port.calls, c.calls) << c.name;
        if (c.ok) {
            // ASSERT leaves the test here, because the lines below dereference the optional.
            ASSERT_TRUE(port.writtenSnModel) << c.name;
            EXPECT_EQ(config::NameText(port.writtenSnModel->serialNumber), QStringLiteral("SN-9"));
            EXPECT_EQ(port.writtenSnModel->modelType, 12U) << c.name;
            EXPECT_EQ(port.writtenSnModel->setDate, kNow) << c.name;
            // Both copies in the store, working and read, must match what was sent, or the store
            // would disagree with the controller after a success.
            EXPECT_EQ(store.working.snModel, *port.writtenSnModel) << c.name;
            EXPECT_EQ(store.read.snModel, *port.writtenSnModel) << c.name;
        }
    }
}

TEST(MachineConfiguratorTest, AnUnreadableBuiltInConfigurationFailsWithAMessageAndSendsNothing) {
    test::RecordingCommandPort port;
    port.snModel = config::SnModelParams{};
    config::ParameterStore store;
    const config::ParameterStore before = store;
    const ModelChoice unreadable{QStringLiteral("VM-250"), true, std::nullopt};
    const ConfigureResult result = ConfigureMachine(
        port, store, unreadable,
        {QStringLiteral("SN-1"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")},
        ConfigureMode::Permanently, kNow);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("VM-250")));
    // Not even a read is sent: the choice is rejected before the port is used.
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(store.working.snModel, before.working.snModel);
}

TEST(MachineConfiguratorTest, AModelTypeThatIsNotANumberWritesNothing) {
    // Covers both paths, with a built-in configuration and without, since each writes the identity
    // in its own sequence.
    for (const ModelChoice& choice : {WithBuiltIn(), ModelChoice{}}) {
        test::RecordingCommandPort port;
        port.snModel = config::SnModelParams{};
        config::ParameterStore store;
        const ConfigureResult result =
            ConfigureMachine(port, store, choice,
                             {QStringLiteral("SN-1"), QStringLiteral("A"), QStringLiteral("B"),
                              QStringLiteral("12a")},
                             ConfigureMode::Temporarily, kNow);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(port.writtenSnModel.has_value());
    }
}

} // namespace
} // namespace velmora::machine
