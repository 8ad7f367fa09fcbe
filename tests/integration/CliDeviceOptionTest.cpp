// velmora-cli's --device option: every value the desktop program accepts is accepted, and every
// bad one ends with the one bad-device text and the usage exit code before anything connects.
#include "cli/CliMain.h"
#include "cli/ExitCodes.h"
#include "support/DeviceChoiceCases.h"

#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using test::DeviceChoiceCase;

class CliDeviceOption : public testing::TestWithParam<DeviceChoiceCase> {};

TEST_P(CliDeviceOption, AcceptsTheSameValuesAsTheDesktopProgram) {
    const DeviceChoiceCase& c = GetParam();
    QString input;
    QString output;
    QString errors;
    QTextStream in(&input);
    QTextStream out(&output);
    QTextStream err(&errors);
    // models needs no controller: an accepted device gets as far as the command.
    const int code = RunCli({QStringLiteral("--device"), QString::fromLatin1(c.value),
                             QStringLiteral("models"), QStringLiteral("list")},
                            in, out, err);
    err.flush();
    if (c.expected) {
        EXPECT_EQ(code, kExitOk) << errors.toStdString();
    } else {
        EXPECT_EQ(code, kExitUsage);
        EXPECT_EQ(errors, QStringLiteral("velmora-cli: %1\n")
                              .arg(link::BadDeviceText(QString::fromLatin1(c.value))));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, CliDeviceOption, testing::ValuesIn(test::DeviceChoiceCases()),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace velmora::cli
