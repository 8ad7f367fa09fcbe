// The --device values: what each names, the one text for a bad one, and the value of a choice.
#include "link/DeviceChoice.h"

#include "support/DeviceChoiceCases.h"

#include <gtest/gtest.h>

namespace velmora::link {
namespace {

using test::DeviceChoiceCase;

// Each case pairs a text with the choice it stands for; an empty expected choice marks a text that
// must be refused.
class DeviceChoices : public testing::TestWithParam<DeviceChoiceCase> {};

TEST_P(DeviceChoices, ParseToTheirChoiceOrTheBadDeviceText) {
    const DeviceChoiceCase& c = GetParam();
    const QString value = QString::fromLatin1(c.value);
    QString error;
    const std::optional<DeviceChoice> parsed = ParseDeviceChoice(value, &error);
    EXPECT_EQ(parsed, c.expected);
    // A good value must leave the error text empty and survive being turned back into text and
    // parsed again. That second parse passes a null error pointer, which callers may do when they
    // don't need the message.
    if (c.expected) {
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(ParseDeviceChoice(DeviceText(*parsed), nullptr), parsed) << "round trip";
    } else {
        EXPECT_EQ(error, BadDeviceText(value));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DeviceChoices, testing::ValuesIn(test::DeviceChoiceCases()),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(DeviceChoiceText, NamesTheValueAndTheAcceptedForms) {
    // Spells the message out in full, because the cases above compare it only with BadDeviceText
    // itself.
    EXPECT_EQ(BadDeviceText(QStringLiteral("serial")),
              QStringLiteral("unknown device \"serial\": use usb, sim, tcp://127.0.0.1:PORT, "
                             "unix:NAME or replay:FILE[?speed=N|max]"));
}

} // namespace
} // namespace velmora::link
