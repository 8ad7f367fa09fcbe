/*
 * Checks how DeleteRequestFrom turns the ticked boxes and the typed backup path into a delete
 * request.
 */
#include "machine/configuration/DeleteConfigForm.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(DeleteConfigFormTest, BackupPathGainsTheBinaryExtensionUnlessItHasIt) {
    // An empty path stays empty and does not become a bare extension. A different extension is
    // kept and the binary one added after it, so before.configxml becomes
    // before.configxml.spiheader.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("/tmp/before"), QStringLiteral("/tmp/before.spiheader")},
        {QStringLiteral("/tmp/before.SPIHEADER"), QStringLiteral("/tmp/before.SPIHEADER")},
        {QStringLiteral("/tmp/before.configxml"),
         QStringLiteral("/tmp/before.configxml.spiheader")},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(DeleteRequestFrom({}, typed).backupPath, expected) << typed.toStdString();
    }
}

TEST(DeleteConfigFormTest, EachBoxAsksForItsOwnArea) {
    for (std::size_t box = 0; box < kDeleteAreaCount; ++box) {
        std::array<bool, kDeleteAreaCount> checked{};
        checked[box] = true;
        const DeleteRequest request = DeleteRequestFrom(checked, QString());
        // The fields are listed in box order. Comparing whole arrays also proves that a single
        // tick asks for no other area.
        const std::array<bool, kDeleteAreaCount> asked = {request.snModel, request.define,
                                                          request.tuning,  request.accessory,
                                                          request.volume,  request.user};
        EXPECT_EQ(asked, checked) << box;
    }
}

} // namespace
} // namespace velmora::machine
