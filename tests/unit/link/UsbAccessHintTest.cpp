// The hint for a controller this user may not open: it names the rule file the package really
// installs and the commands that check it.
#include "link/UsbAccessHint.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velmora::link {
namespace {

TEST(UsbAccessHint, NamesTheInstalledRuleAndHowToCheckIt) {
    const QString hint = UsbAccessRefusedHint(0x1d50, 0x61a0);
    for (const char* part : {"/usr/lib/udev/rules.d/70-velmora-re2.rules", "lsusb -d 1d50:61a0",
                             "udevadm info --query=property --name=/dev/bus/usb/BBB/DDD", "plugdev",
                             "id -nG", "udevadm control --reload-rules", "unplug and replug"}) {
        EXPECT_TRUE(hint.contains(QLatin1String(part))) << part << "\n" << hint.toStdString();
    }
    EXPECT_TRUE(hint.endsWith(u'\n'));
}

// The path in the hint is where packaging/ puts the rule under the package's /usr prefix.
TEST(UsbAccessHint, TheRulePathIsThePackagedOne) {
    const QFileInfo rule(QString::fromLatin1(kUdevRulePath));
    EXPECT_TRUE(QFile::exists(QStringLiteral(VELMORA_SOURCE_DIR "/packaging/") + rule.fileName()));
    QFile packaging(QStringLiteral(VELMORA_SOURCE_DIR "/packaging/CMakeLists.txt"));
    ASSERT_TRUE(packaging.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(packaging.readAll());
    EXPECT_TRUE(text.contains(rule.fileName() + QStringLiteral(" DESTINATION lib/udev/rules.d")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("set(CPACK_PACKAGING_INSTALL_PREFIX /usr)")));
    EXPECT_EQ(rule.path(), QStringLiteral("/usr/lib/udev/rules.d"));
}

} // namespace
} // namespace velmora::link
