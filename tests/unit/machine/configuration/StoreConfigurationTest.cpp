// Save Configuration as the File menu, the Tuning view's Store in Controller... and
// velmora-cli tuning set --store run it: the recorded commands for each answer and refusal.
#include "config/ParameterStore.h"
#include "machine/RecordingCommandPort.h"
#include "machine/configuration/ConfigWorkflow.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

constexpr std::uint32_t kNow = 1'700'000'000;

// The blocks are read before the question is put, so a failed read ends the run without asking,
// and a declined one has sent nothing but "params". The identity is written before the store
// command, and a refusal there leaves nothing stored.
TEST(StoreConfigurationTest, AsksUnlessAnEngineeringModelThenMarksAndStores) {
    struct Case {
        const char* name;
        bool engineeringModel;
        // What the question callback returns. The engineering model row sets it to false and still
        // expects Stored, which shows that the answer plays no part there.
        bool answer;
        std::vector<std::string> refused;
        StoreOutcome outcome;
        bool asked;
        Calls calls;
    };
    const Case cases[] = {
        {"asked and stored",
         false,
         true,
         {},
         StoreOutcome::Stored,
         true,
         {"params", "write sn", "store blocks"}},
        {"an engineering model is not asked",
         true,
         false,
         {},
         StoreOutcome::Stored,
         false,
         {"params", "write sn", "store blocks"}},
        {"declined", false, false, {}, StoreOutcome::Declined, true, {"params"}},
        {"blocks not read", false, true, {"params"}, StoreOutcome::NotRead, false, {"params"}},
        {"identity refused",
         false,
         true,
         {"write sn"},
         StoreOutcome::Refused,
         true,
         {"params", "write sn"}},
        {"store refused",
         false,
         true,
         {"store blocks"},
         StoreOutcome::Refused,
         true,
         {"params", "write sn", "store blocks"}},
    };
    for (const Case& c : cases) {
        test::RecordingCommandPort port;
        port.refused = c.refused;
        config::ParameterStore store;
        store.working.snModel.isEngineeringModel = c.engineeringModel ? 1 : 0;
        // Starts at a nonzero value so that the check for 0 below proves the expiry date was
        // cleared.
        store.working.snModel.expireDate = 12345;
        std::vector<QString> questions;
        // The callback stands in for the user: it records the question, which shows whether and
        // how often it was asked, and returns the row's answer.
        const StoreOutcome outcome =
            StoreConfiguration(port, store, kNow, [&questions, &c](const QString& question) {
                questions.push_back(question);
                return c.answer;
            });
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(port.calls, c.calls) << c.name;
        EXPECT_EQ(questions, c.asked ? std::vector<QString>{kEngineeringModelQuestion}
                                     : std::vector<QString>{})
            << c.name;
        // Rows that end before the identity write have nothing to check here. In the others the
        // flag must be 1 even where it started at 0.
        if (port.writtenSnModel) {
            EXPECT_EQ(port.writtenSnModel->isEngineeringModel, 1) << c.name;
            EXPECT_EQ(port.writtenSnModel->setDate, kNow) << c.name;
            EXPECT_EQ(port.writtenSnModel->expireDate, 0U) << c.name;
        }
        // Declining is the user's choice and not a failure, so it gives no text, just like Stored;
        // NotRead and Refused must each explain themselves.
        EXPECT_EQ(StoreFailureText(outcome).isEmpty(),
                  outcome == StoreOutcome::Stored || outcome == StoreOutcome::Declined)
            << c.name;
    }
}

} // namespace
} // namespace velmora::machine
