/*
 * Hands UpgradeStartNoticeFor one hand-built preparation result per table row and compares the
 * optional notice that comes back. A missing notice means no message box; otherwise its text,
 * detail and title are checked. The detail takes two routes: for an unreadable package it stands
 * beneath a fixed text, while for a missing controller answer it is worked into the text itself
 * and nothing stands beneath.
 */
#include "machine/upgrade/UpgradeStart.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(UpgradeStartTest, AnUpgradeThatCannotStartSaysWhy) {
    struct Case {
        const char* name;
        firmware::PreparationStatus status;
        QString detail;
        std::optional<QString> text; // nothing: no message box
        QString beneath;             // the detail under the text
    };
    // The refused row has a detail and still expects no notice, so a filled detail alone does not
    // bring up a message box.
    const Case cases[] = {
        {"ready", firmware::PreparationStatus::Ready, {}, std::nullopt, {}},
        {"component order refused",
         firmware::PreparationStatus::Refused,
         QStringLiteral("the package holds a component that may not stand at its top level"),
         std::nullopt,
         {}},
        {"package unreadable", firmware::PreparationStatus::Unreadable,
         QStringLiteral("Package digest does not match its contents"),
         firmware::kPackageOpenFailedMessage,
         QStringLiteral("Package digest does not match its contents")},
        {"SN/model block unreadable",
         firmware::PreparationStatus::NoController,
         QStringLiteral("the controller did not send its SN/model block"),
         QStringLiteral("The upgrade was not started: the controller did not send its SN/model "
                        "block."),
         {}},
        {"versions unreadable",
         firmware::PreparationStatus::NoController,
         QStringLiteral("the controller did not report its versions"),
         QStringLiteral("The upgrade was not started: the controller did not report its "
                        "versions."),
         {}},
    };
    for (const Case& c : cases) {
        firmware::PreparedUpgrade prepared;
        prepared.status = c.status;
        prepared.detail = c.detail;
        const auto notice = UpgradeStartNoticeFor(prepared);
        // Ends the test on a mismatch, because the checks below dereference c.text, which must
        // hold a value whenever notice does.
        ASSERT_EQ(notice.has_value(), c.text.has_value()) << c.name;
        if (notice) {
            EXPECT_EQ(notice->text, *c.text) << c.name;
            EXPECT_EQ(notice->detail, c.beneath) << c.name;
            EXPECT_FALSE(notice->title.isEmpty()) << c.name;
        }
    }
}

} // namespace
} // namespace velmora::machine
