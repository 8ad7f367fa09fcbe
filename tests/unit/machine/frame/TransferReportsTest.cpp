/*
 * Checks the sentence a configuration transfer leaves in the status bar and whether it counts as
 * failed. The report functions take the outcome and, where a file is involved, its path, and write
 * to the bar's last action. Details carried in the outcome, such as an error or a checksum
 * warning, do not appear in the sentence, and a declined or called-off transfer leaves the bar
 * alone.
 */
#include "machine/frame/TransferReports.h"

#include "machine/frame/StatusBarPresenter.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

const QString kPath = QStringLiteral("/home/eng/TR-22.configxml");

TEST(TransferReportsTest, EachTransferLeavesItsResultWithThePath) {
    struct Case {
        const char* name;
        std::function<void(StatusBarPresenter&)> report;
        const char* shown; // empty: the bar keeps what it had
        bool failed;
    };
    const Case cases[] = {
        {"saved",
         [](auto& b) {
             ReportSaveToPc(b, {true, {}}, kPath);
         },
         "Saved the controller's configuration to /home/eng/TR-22.configxml", false},
        {"saved with a checksum warning",
         [](auto& b) {
             // The save still counts as done: the text in the second field does not reach the bar,
             // which says the same as for a plain save.
             ReportSaveToPc(b, {true, QStringLiteral("The file was saved, but")}, kPath);
         },
         "Saved the controller's configuration to /home/eng/TR-22.configxml", false},
        {"save failed",
         [](auto& b) {
             ReportSaveToPc(b, {false, QStringLiteral("full")}, kPath);
         },
         "Save Configuration to PC failed", true},
        {"loaded",
         [](auto& b) {
             // Across the load rows the first two fields are success and whether there was
             // something to load: {true, true} is loaded, {true, false} already held, {false,
             // true} failed and {false, false} called off.
             ReportLoadFromPc(b, {true, true, {}, {}}, kPath);
         },
         "Loaded the configuration from /home/eng/TR-22.configxml", false},
        {"nothing to load",
         [](auto& b) {
             ReportLoadFromPc(b, {true, false, {}, {}}, kPath);
         },
         "The controller already holds /home/eng/TR-22.configxml", false},
        {"values not kept",
         [](auto& b) {
             // Differences in the last field turn a successful load into a failed action, so the
             // operator sees that the controller holds other values than the file.
             ReportLoadFromPc(b, {true, true, {}, QStringLiteral("x: 1 -> 2")}, kPath);
         },
         "Loaded /home/eng/TR-22.configxml; the controller did not keep some values", true},
        {"load refused",
         [](auto& b) {
             ReportLoadFromPc(b, {false, true, QStringLiteral("Failed to set define params"), {}},
                              kPath);
         },
         "Loading /home/eng/TR-22.configxml failed", true},
        {"load called off",
         [](auto& b) {
             ReportLoadFromPc(b, {false, false, {}, {}}, kPath);
         },
         "", false},
        {"engineering save", [](auto& b) { ReportEngineeringSave(b, StoreOutcome::Stored); },
         "Configuration saved on the controller as an engineering model", false},
        {"engineering save refused",
         [](auto& b) { ReportEngineeringSave(b, StoreOutcome::Refused); },
         "Save Configuration failed: the controller did not take the command", true},
        {"engineering save without a read",
         [](auto& b) { ReportEngineeringSave(b, StoreOutcome::NotRead); },
         "Save Configuration failed: the configuration could not be read from the controller",
         true},
        {"engineering save declined",
         [](auto& b) { ReportEngineeringSave(b, StoreOutcome::Declined); }, "", false},
        {"deleted",
         [](auto& b) {
             // An empty path stands for no backup, and the sentence then leaves that part out.
             ReportDelete(b, {true, {}}, {});
         },
         "Configuration areas deleted", false},
        {"deleted after a backup",
         [](auto& b) {
             ReportDelete(b, {true, {}}, kPath);
         },
         "Configuration areas deleted; backup saved to /home/eng/TR-22.configxml", false},
        {"delete refused",
         [](auto& b) {
             ReportDelete(b, {false, QStringLiteral("no")}, kPath);
         },
         "Delete Config Files failed", true},
    };
    for (const Case& c : cases) {
        // A new bar for each row, so an expected empty text proves that the report wrote nothing.
        StatusBarPresenter bar;
        c.report(bar);
        EXPECT_EQ(bar.Fields().lastAction, QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(bar.Fields().lastActionFailed, c.failed) << c.name;
    }
}

} // namespace
} // namespace velmora::machine
