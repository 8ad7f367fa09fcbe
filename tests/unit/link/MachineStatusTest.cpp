// The status record's layout, the axis indicators a view shows, and millimetre conversion.
#include "link/MachineStatus.h"

#include "link/AxisStatus.h"

#include <QtEndian>
#include <array>
#include <bit>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::link {
namespace {

using Record = std::array<std::uint8_t, kMachineStatusSize>;

// One field: where the record carries it and how the decoded value reads.
struct FieldCase {
    // Also becomes the suffix of the test's name through the lambda at the end of the suite, so
    // each must be unique and hold letters, digits and underscores only.
    const char* name;
    // Runs on a record that is zero apart from its first two bytes, so a case sets just the bytes
    // it checks.
    std::function<void(Record&)> write;
    std::function<bool(const MachineStatus&)> decoded;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. It makes a failing case show its name instead of a dump of the struct's bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes the value little-endian whatever the host's byte order. Floats go through their bit
// pattern, so the stored bytes are exact. T sets how many bytes are written: a plain integer
// literal would deduce int and write four, so integer callers name the type. The offset is not
// checked against the record's size.
template <typename T> void Put(Record& r, std::size_t offset, T value) {
    if constexpr (std::is_same_v<T, float>) {
        qToLittleEndian<std::uint32_t>(std::bit_cast<std::uint32_t>(value), r.data() + offset);
    } else {
        qToLittleEndian<T>(value, r.data() + offset);
    }
}

class StatusFields : public ::testing::TestWithParam<FieldCase> {};

// A round trip, because decoding alone would miss a field that is read correctly but written back
// to another place or not at all. The final comparison covers the whole record, not just the bytes
// of the case.
TEST_P(StatusFields, DecodeFromItsOffsetAndEncodeBackToTheSameBytes) {
    const auto& c = GetParam();
    Record record{};
    // The encoder below starts from zeros, so it has to produce this 10 and 3 itself for the two
    // records to match.
    record[0] = 10;
    record[1] = 3;
    c.write(record);
    const MachineStatus status = DecodeMachineStatus(record);
    EXPECT_TRUE(c.decoded(status));
    // Starts at zero so that a byte the encoder skips stays 0 and differs from the one the case
    // wrote.
    Record encoded{};
    EncodeMachineStatus(status, encoded);
    EXPECT_EQ(encoded, record);
}

using S = MachineStatus;
// Each case leaves neighbouring fields at zero or gives them different values, so a wrong offset
// or a swapped pair changes the decoded result.
INSTANTIATE_TEST_SUITE_P(
    MachineStatus, StatusFields,
    ::testing::Values(
        FieldCase{"status", [](Record& r) { r[0x03] = 9; },
                  [](const S& s) { return s.status == 9; }},
        FieldCase{"estops",
                  [](Record& r) {
                      r[0x08] = 1;
                      r[0x09] = 2;
                      r[0x0A] = 1;
                  },
                  [](const S& s) {
                      return s.pendantEStop == 1 && s.chassisEStop == 2 && s.softwareEStop == 1;
                  }},
        FieldCase{"flags", [](Record& r) { r[0x0B] = 0x0B; },
                  [](const S& s) {
                      return s.CalibrationPresent() && s.VolumeKnown() &&
                             s.Joystick() == JoystickMode::Rapid;
                  }},
        FieldCase{
            "stateBusyAux",
            [](Record& r) {
                r[0x0D] = 5;
                r[0x0E] = 1;
                r[0x11] = 4;
            },
            [](const S& s) { return s.machineState == 5 && s.configBusy == 1 && s.estopAux == 4; }},
        FieldCase{"probeAndPendant",
                  [](Record& r) {
                      Put<std::uint16_t>(r, 0x28, 0x0021);
                      // The low byte 0xFE has just bit 0 clear, and button 1 reads as pressed
                      // while button 2 does not: a button's bit is clear while it is held, and
                      // button numbers start at 1. An all-zero low byte would therefore not mean
                      // an idle pendant.
                      Put<std::uint16_t>(r, 0x2C, 0x80FE);
                  },
                  [](const S& s) {
                      return s.probeInterfaceBits == 0x21 && s.PendantDataValid() &&
                             s.PendantButtonPressed(1) && !s.PendantButtonPressed(2);
                  }},
        FieldCase{"joystick",
                  [](Record& r) {
                      // Three 16-bit values sit at 0x30, 0x32 and 0x34. The middle one stays 0, so
                      // a wrong stride would move 1023 out of the last element.
                      Put<std::uint16_t>(r, 0x30, 512);
                      Put<std::uint16_t>(r, 0x34, 1023);
                  },
                  [](const S& s) {
                      return s.joystickRaw == std::array<std::uint16_t, 3>{512, 0, 1023};
                  }},
        FieldCase{"positions",
                  [](Record& r) {
                      // Signed 32-bit counts at 0x80, 0x84 and 0x88. The negative value shows that
                      // the sign survives: -5 is stored as FB FF FF FF.
                      Put<std::int32_t>(r, 0x80, -5);
                      Put<std::int32_t>(r, 0x88, 123456789);
                  },
                  [](const S& s) {
                      return s.positionCounts == std::array<std::int32_t, 3>{-5, 0, 123456789};
                  }},
        FieldCase{"velocityCurrentTemperature",
                  [](Record& r) {
                      // The f suffix makes Put deduce float, so no type is named here. These
                      // values are exact in binary, which is why the check can compare with ==
                      // instead of a tolerance.
                      Put(r, 0x98, 1.5f);
                      // Index 2 of four-byte floats at 0xAC puts index 0 at 0xA4, directly after
                      // the three velocities that start at 0x98.
                      Put(r, 0xAC, -0.25f);
                      Put(r, 0xB0, 21.5f);
                  },
                  [](const S& s) {
                      return s.velocity[0] == 1.5f && s.motorCurrent[2] == -0.25f &&
                             s.temperature == 21.5f;
                  }},
        FieldCase{"axisStatus",
                  [](Record& r) {
                      // One 16-bit word per axis at 0xB4, 0xB6 and 0xB8, kept raw here.
                      // DescribeAxis gives the bits their meaning.
                      Put<std::uint16_t>(r, 0xB4, 0x0018);
                      Put<std::uint16_t>(r, 0xB8, 0xC7F8);
                  },
                  [](const S& s) {
                      return s.axisStatus == std::array<std::uint16_t, 3>{0x0018, 0, 0xC7F8};
                  }},
        FieldCase{"zoom",
                  [](Record& r) {
                      Put(r, 0xD0, 3.25f);
                      r[0xD4] = 7;
                  },
                  [](const S& s) { return s.zoomFeedback[2] == 3.25f && s.zoomState == 7; }},
        FieldCase{"platen",
                  [](Record& r) {
                      Put<std::uint16_t>(r, 0x102, 0x003F);
                      Put<std::uint16_t>(r, 0x104, 0x0081);
                  },
                  [](const S& s) { return s.platenStatus == 0x3F && s.platenFaults == 0x81; }},
        FieldCase{"trigger",
                  [](Record& r) {
                      // The first and last bytes of lastTrigger pin both of its ends: 0x118 to
                      // 0x147 is 48 bytes, and triggerCount follows directly at 0x148.
                      r[0x118] = 0x11;
                      r[0x147] = 0x22;
                      // 70000 does not fit in 16 bits, so a count read too narrow would come out
                      // as 4464.
                      Put<std::uint32_t>(r, 0x148, 70000);
                  },
                  [](const S& s) {
                      return s.lastTrigger.front() == 0x11 && s.lastTrigger.back() == 0x22 &&
                             s.triggerCount == 70000;
                  }},
        FieldCase{"upgrade", [](Record& r) { r[0x150] = 2; },
                  [](const S& s) { return s.UpgradeFailed() && !s.UpgradeInProgress(); }}),
    [](const auto& param) { return std::string(param.param.name); });

// Guards against a decoder that starts to read from the gaps between fields. A new field placed on
// one of these offsets has to drop that offset from the list.
TEST(MachineStatus, BytesTheToolDoesNotUseAreIgnored) {
    Record record{};
    // The last offset, 0x1FB, is index 507, so the record must be at least 508 bytes long.
    for (const std::size_t unused : {0x02u, 0x0Cu, 0x40u, 0x90u, 0xE0u, 0x110u, 0x14Cu, 0x1FBu}) {
        record[unused] = 0xFF;
    }
    EXPECT_EQ(DecodeMachineStatus(record), DecodeMachineStatus(Record{}));
}

// 0 is idle and 2 is failed. Any other value, shown here by 1 and 7, counts as still running, so
// an unknown state is never taken for a finished upgrade.
TEST(MachineStatus, UpgradeStateMeanings) {
    MachineStatus s;
    // The state stays an int until it is stored, so a failure message prints it as a number and
    // not as a character.
    for (const auto& [state, failed, running] :
         {std::tuple{0, false, false}, std::tuple{2, true, false}, std::tuple{1, false, true},
          std::tuple{7, false, true}}) {
        s.upgradeState = static_cast<std::uint8_t>(state);
        EXPECT_EQ(s.UpgradeFailed(), failed) << state;
        EXPECT_EQ(s.UpgradeInProgress(), running) << state;
    }
}

struct AxisCase {
    // The raw axis word as the record carries it.
    std::uint16_t word;
    bool enabled;
    bool faulted;
    // Empty when no fault is shown, which includes an axis that is not enabled.
    std::string_view fault;
    // Chosen separately from the fault text, so one word can give both.
    std::string_view limit;
};

TEST(AxisStatus, IndicatorsFollowThePriorityAndTheEnabledBit) {
    // Bit 0x0008 is the enabled bit, and without it no fault shows. Most rows set two neighbouring
    // bits of the priority order to prove which one wins: 0x0188 is 0x0100 (stall) + 0x0080
    // (overcurrent) + 0x0008 and must read OverCurrent. Limits have their own order, Index before
    // Pos Limit before Neg Limit, so 0x3008 with both limit bits reads Pos Limit. A limit text
    // alone does not make the axis faulted.
    const std::array cases{
        AxisCase{0x0018, true, true, "Encoder Error", ""},
        AxisCase{0x0208, true, true, "Following", ""},
        AxisCase{0x1808, true, false, "", "Index"},
        AxisCase{0x3008, true, false, "", "Pos Limit"},
        AxisCase{0x2008, true, false, "", "Neg Limit"},
        AxisCase{0x0008, true, false, "", ""},
        AxisCase{0xC7F0, false, false, "", ""}, // every fault bit, yet inactive
        AxisCase{0xC7F8, true, true, "Encoder Error", ""},
        AxisCase{0x00E8, true, true, "Reverse", ""},     // reverse before runaway
        AxisCase{0x00A8, true, true, "Runaway", ""},     // runaway before overcurrent
        AxisCase{0x0188, true, true, "OverCurrent", ""}, // overcurrent before stall
        AxisCase{0x0308, true, true, "Stall", ""},       // stall before following
        AxisCase{0x8608, true, true, "Following", ""},   // following before synchronization
        AxisCase{0x8408, true, true, "Synchronization", ""},
        AxisCase{0xC008, true, true, "PWM Disable", ""}, // PWM disable before limit
        AxisCase{0x4008, true, true, "Limit", ""},
        AxisCase{0x5808, true, true, "Limit", "Index"},
    };
    for (const auto& c : cases) {
        const auto axis = DescribeAxis(c.word);
        EXPECT_EQ(axis.enabled, c.enabled) << std::hex << c.word;
        EXPECT_EQ(axis.faulted, c.faulted) << std::hex << c.word;
        EXPECT_EQ(axis.faultText, c.fault) << std::hex << c.word;
        EXPECT_EQ(axis.limitText, c.limit) << std::hex << c.word;
    }
}

// Millimetres are counts divided by counts per millimetre, so -2500 at 1000 gives -2.5. A
// resolution of 0 means none is known and yields 0.0 instead of a division by zero.
TEST(MachineStatus, CountsToMillimetres) {
    struct Case {
        std::int32_t counts;
        double resolution;
        double mm;
    };
    for (const auto c : {Case{10000, 1000.0, 10.0}, Case{-2500, 1000.0, -2.5},
                         Case{12345, 0.0, 0.0}, Case{0, 0.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(CountsToMm(c.counts, c.resolution), c.mm)
            << c.counts << "/" << c.resolution;
    }
}

} // namespace
} // namespace velmora::link
