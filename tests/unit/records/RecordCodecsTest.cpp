// The record codecs against hand-laid bytes at the documented offsets: a codec that shifts a
// field, swaps the byte order or drops an unaligned field fails here, not on the wire.
#include "link/records/AxisTuningSample.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/LeadCalibration.h"
#include "link/records/LightModuleReply.h"
#include "link/records/MoveRecord.h"
#include "link/records/PlatenParams.h"
#include "link/records/PlatenRecord.h"
#include "link/records/ProbeTripBlock.h"
#include "link/records/SyncSettings.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/TriggerRecord.h"
#include "link/records/VersionRecord.h"
#include "link/records/VolumeData.h"
#include "link/records/VuvTelemetryFrame.h"
#include "link/records/ZoomParams.h"

#include <array>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::records {
namespace {

// Builds expected bytes by shifting, least significant byte first, so they depend neither on the
// host's byte order nor on the codecs under test. The buffer starts zeroed, which makes every
// offset a test does not write an expected zero. Offsets are not range-checked: at plus the field
// width must stay within N.
template <std::size_t N> struct Bytes {
    std::array<std::uint8_t, N> data{};
    void U8(std::size_t at, std::uint8_t v) { data[at] = v; }
    void U16(std::size_t at, std::uint16_t v) {
        for (std::size_t i = 0; i < 2; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void U32(std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void U64(std::size_t at, std::uint64_t v) {
        for (std::size_t i = 0; i < 8; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // The bit pattern is copied, not the value converted, so infinities and negative floats land
    // in the buffer bit for bit.
    void F32(std::size_t at, float v) { U32(at, std::bit_cast<std::uint32_t>(v)); }
    void F64(std::size_t at, double v) { U64(at, std::bit_cast<std::uint64_t>(v)); }
    // Widens each byte to 32 bits before shifting; without that, a byte of 0x80 or more moved up
    // by 24 would run into the sign bit of int.
    std::uint32_t Read32(std::size_t at) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= std::uint32_t{data[at + i]} << (8 * i);
        return v;
    }
};

// Goes from bytes to record and back to bytes. Comparing the whole array at the end also covers
// bytes that none of the field checks mention.
TEST(TriggerRecordCodec, ReadsFieldsAtTheirOffsetsAndWritesThemBack) {
    Bytes<48> b;
    // Eight different byte values, so a swapped or shifted read cannot give the right number by
    // luck.
    b.U64(0, 0x0102030405060708ULL);
    b.U32(8, 0x00000205);
    // Negative positions travel as two's complement: -100 is written as 0xFFFFFF9C and must come
    // back signed.
    b.U32(12, static_cast<std::uint32_t>(-100));
    b.U32(16, 200);
    b.U32(20, 300);
    b.U32(24, 7);
    // Offset 28 is skipped on purpose of the check below: the middle encoder has to read 0 between
    // the 7 at 24 and the -9 at 32.
    b.U32(32, static_cast<std::uint32_t>(-9));
    // The last byte of the record belongs to none of the fields checked below. Its nonzero value
    // makes the final comparison fail if decoding drops it.
    b.U8(47, 0xEE);
    const TriggerRecord r = DecodeTriggerRecord(b.data);
    EXPECT_EQ(r.time, 0x0102030405060708ULL);
    EXPECT_EQ(r.sourceMask, 0x205U);
    EXPECT_EQ(r.position, (std::array<std::int32_t, 3>{-100, 200, 300}));
    EXPECT_EQ(r.encoder, (std::array<std::int32_t, 3>{7, 0, -9}));
    std::array<std::uint8_t, 48> out{};
    EncodeTriggerRecord(r, out);
    EXPECT_EQ(out, b.data) << "reserved bytes must be carried";
}

// The 16-bit field at 0x0C pushes the 32-bit words after it to 0x0E, 0x12, 0x16 and 0x1A, none a
// multiple of four. A plain struct laid over these bytes would get padding there and read the
// wrong places.
TEST(SyncSettingsCodec, UnalignedWordsRoundTrip) {
    Bytes<64> b;
    b.U32(0x00, 0x4);
    b.U16(0x0C, 2);
    b.U32(0x0E, 0x0000000C);
    b.U32(0x12, 10000000); // 10 Hz
    b.U32(0x16, 1000);
    b.U32(0x1A, 300);
    b.U16(0x24, 1);
    // The last two bytes of the 64-byte record, read back as outputDelays[7], so the delay array
    // ends exactly where the record does.
    b.U16(0x3E, 10);
    const SyncSettings s = DecodeSyncSettings(b.data);
    EXPECT_EQ(s.enableMask, 4U);
    EXPECT_EQ(s.triggerMode, 2U);
    EXPECT_EQ(s.edgeMask, 0xCU);
    EXPECT_EQ(s.triggerPeriod, 10000000U);
    EXPECT_EQ(s.triggerCount, 1000U);
    EXPECT_EQ(s.field1A, 300U);
    EXPECT_EQ(s.action, 1U);
    EXPECT_EQ(s.outputDelays[7], 10U);
    std::array<std::uint8_t, 64> out{};
    EncodeSyncSettings(s, out);
    EXPECT_EQ(out, b.data);
}

// Works the other way round from the decode tests: a filled record is encoded and compared with
// bytes laid by hand, then decoded and compared with the original.
TEST(MoveRecordCodec, TrapezoidalJerkIsPositiveInfinityAndGapsAreZero) {
    MoveRecord m;
    m.axisMask = 0x5;
    m.probeTripArmed = 3;
    m.probeTripMode = 2;
    m.target = {1.5, -2.25, 100.0};
    m.velocity = {10.0F, 20.0F, 30.0F};
    m.acceleration = {100.0F, 200.0F, 300.0F};
    m.jerk = {std::numeric_limits<float>::infinity(), 5000.0F, 6000.0F};
    m.probeLimit = 25.0F;
    m.probeSettle = 2.5F;
    std::array<std::uint8_t, 132> out;
    // A dirty buffer shows whether the encoder writes its gaps. A byte it skips stays 0xAA and
    // differs from the zero in expected, for example at 1, 2, 5 to 7 or 68 to 87.
    out.fill(0xAA);
    EncodeMoveRecord(m, out);
    Bytes<132> expected;
    expected.U8(0, 0x5);
    expected.U8(3, 3);
    expected.U8(4, 2);
    expected.F64(8, 1.5);
    expected.F64(16, -2.25);
    expected.F64(24, 100.0);
    expected.F32(32, 10.0F);
    expected.F32(36, 20.0F);
    expected.F32(40, 30.0F);
    expected.F32(44, 100.0F);
    expected.F32(48, 200.0F);
    expected.F32(52, 300.0F);
    // Positive infinity as an IEEE 754 single: sign 0, exponent all ones, fraction zero. Writing
    // the raw word pins the sign too, since negative infinity would be 0xFF800000.
    expected.U32(56, 0x7F800000U);
    expected.F32(60, 5000.0F);
    expected.F32(64, 6000.0F);
    expected.F32(88, 25.0F);
    expected.F32(96, 2.5F);
    EXPECT_EQ(out, expected.data);
    EXPECT_EQ(DecodeMoveRecord(out), m);
}

TEST(ProbeTripBlockCodec, ExpectedModeDefaultsLandWhereTheControllerReadsThem) {
    ProbeTripBlock p;
    p.mode = {2, 2};
    // The largest finite float, not infinity, so the word at offset 8 must be 0x7F7FFFFF.
    p.limits.fill(3.4028235e38F);
    p.parameters = {25.0F, 5.0F, 0.25F, 15.0F};
    p.settle = 2.5F;
    std::array<std::uint8_t, 64> out{};
    EncodeProbeTripBlock(p, out);
    Bytes<64> probe;
    // Copies the encoder's output into the helper just to borrow Read32 for the offsets below.
    probe.data = out;
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(probe.Read32(8), std::bit_cast<std::uint32_t>(3.4028235e38F));
    // First of the four parameters. Four floats from 24 take 16 bytes, which puts settle at 40.
    EXPECT_EQ(probe.Read32(24), std::bit_cast<std::uint32_t>(25.0F));
    EXPECT_EQ(probe.Read32(40), std::bit_cast<std::uint32_t>(2.5F));
    EXPECT_EQ(DecodeProbeTripBlock(out), p);
}

// The words from 267 on sit at offsets that are not multiples of four, and the two kinds of text
// use different character widths, so both are checked at byte level before the round trip.
TEST(VersionRecordCodec, UnalignedVersionsPcaNumbersAndTexts) {
    VersionRecord v;
    v.softwareVersionName = QStringLiteral("RE2 Sim 3.1");
    v.lbApplication = {3, 1, 77, 0};
    v.lbVersionParts = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("77"),
                        QStringLiteral("gabc")};
    v.lbBuildTime = 1700000000;
    v.zbPresent = true;
    v.lbFpga = {2, 4, 9, 0xBEEF};
    v.zbFpga = {1, 0, 3, 0x12};
    v.lbPca = 1234;
    // The marker for an absent number goes out as all ones, as the check at offset 299 shows.
    v.platenPca = VersionRecord::kNoPca;
    std::array<std::uint8_t, 508> out{};
    EncodeVersionRecord(v, out);
    Bytes<508> probe;
    probe.data = out;
    // Major goes in the upper half and minor in the lower: 3 and 1 give 0x00030001. The build
    // number follows in the next word.
    EXPECT_EQ(probe.Read32(60), (3U << 16) | 1U);
    EXPECT_EQ(probe.Read32(64), 77U);
    EXPECT_EQ(out[4], 'R');
    // A zero right after the 'R' shows two bytes per character in the software name, low byte
    // first. The version parts take one byte per character.
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[68], '3');
    // Fourth version part: the parts start at 68 and take 32 bytes apiece, so 68 + 3 * 32 = 164.
    EXPECT_EQ(out[164], 'g');
    EXPECT_EQ(out[263], 1);
    EXPECT_EQ(probe.Read32(267), (2U << 16) | 4U);
    EXPECT_EQ(probe.Read32(275), 0xBEEFU);
    // Each FPGA version takes three words (packed major and minor, build, last value), so the
    // second starts at 267 + 12 = 279. Its minor is 0, leaving 1 in the upper half alone.
    EXPECT_EQ(probe.Read32(279), 1U << 16);
    EXPECT_EQ(probe.Read32(291), 1234U);
    EXPECT_EQ(probe.Read32(299), 0xFFFFFFFFU);
    EXPECT_EQ(DecodeVersionRecord(out), v);
}

// The name field runs from 4 to 60, 56 bytes or 28 two-byte characters, so 27 remain beside the
// terminator. A version part has 32 one-byte characters, so 31 remain.
TEST(VersionRecordCodec, OverlongTextsAreCutInsideTheirFields) {
    VersionRecord v;
    v.softwareVersionName = QString(40, QLatin1Char('n'));
    v.lbVersionParts[0] = QString(40, QLatin1Char('p'));
    std::array<std::uint8_t, 508> out{};
    EncodeVersionRecord(v, out);
    const VersionRecord back = DecodeVersionRecord(out);
    EXPECT_EQ(back.softwareVersionName.size(), 27);
    EXPECT_EQ(back.lbVersionParts[0].size(), 31);
    EXPECT_EQ(out[60], 0) << "the name must not spill into the LB version word";
}

TEST(LightModuleReplyCodec, DecodesModelParts) {
    Bytes<508> b;
    b.U8(4, 1);
    // The upper half must come out as UniqueId 0x9294 without sign extension, though the top bit
    // is set. LightClass must give 3 from a low byte of 0x83, so the high bit of that byte has to
    // be masked off.
    b.U32(5, 0x92940183U);
    // Not checked after decoding; the closing byte comparison is what proves that this word is
    // carried.
    b.U32(9, 0xFFFFFFFFU);
    b.U32(21, 12);
    b.U32(25, 0);
    b.U32(29, 4095);
    b.U32(53, (1U << 16) | 7U);
    b.U32(57, 42);
    b.U32(61, 0xABCU);
    const LightModuleReply m = DecodeLightModuleReply(b.data);
    EXPECT_TRUE(m.present);
    EXPECT_EQ(m.UniqueId(), 0x9294);
    EXPECT_EQ(m.LightClass(), 3);
    EXPECT_EQ(m.channelCount, 12U);
    EXPECT_EQ(m.highestValue, 4095U);
    EXPECT_EQ(m.version, (FirmwareVersion{1, 7, 42, 0xABC}));
    std::array<std::uint8_t, 508> out{};
    EncodeLightModuleReply(m, out);
    EXPECT_EQ(out, b.data);
}

// One layout of the volume record: where the first of twelve limits starts, where the extra words
// start, and whether limits are 8-byte doubles or 4-byte integers. The extras follow directly: 4 +
// 12 * 4 = 52 and 8 + 12 * 8 = 104.
struct VolumeCase {
    std::uint32_t protocolLevel;
    std::size_t firstLimitOffset;
    std::size_t extraOffset;
    bool doubles;
};

// Names the case by its protocol level, so test names stay the same from run to run (the default
// printer would dump the struct's bytes, padding included).
void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << "level " << c.protocolLevel;
}

class VolumeLayout : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeLayout, ProtocolLevelSelectsTheLayout) {
    const VolumeCase c = GetParam();
    Bytes<508> b;
    if (c.doubles) {
        b.F64(c.firstLimitOffset, -12.5);
        // Limits are stored row by row, four to a row, so [2][3] is element 2 * 4 + 3 = 11.
        // Checking the first and last pins both the start and the stride.
        b.F64(c.firstLimitOffset + 11 * 8, 250.0);
    } else {
        b.U32(c.firstLimitOffset, static_cast<std::uint32_t>(-1250));
        b.U32(c.firstLimitOffset + 11 * 4, 25000);
    }
    b.U32(c.extraOffset + 8, 99);
    const VolumeData v = DecodeVolumeData(b.data, c.protocolLevel);
    if (c.doubles) {
        EXPECT_EQ(v.millimetres[0][0], -12.5);
        EXPECT_EQ(v.millimetres[2][3], 250.0);
    } else {
        EXPECT_EQ(v.counts[0][0], -1250);
        EXPECT_EQ(v.counts[2][3], 25000);
    }
    EXPECT_EQ(v.extra[2], 99U);
    std::array<std::uint8_t, 508> out{};
    // The level has to match the one used for decoding, because it alone tells the codec which of
    // the two layouts to write.
    EncodeVolumeData(v, c.protocolLevel, out);
    EXPECT_EQ(out, b.data);
}

// Levels 3 and 4 stand on either side of the switch from doubles to integers; 0 and 5 check that
// the choice holds further out.
INSTANTIATE_TEST_SUITE_P(Levels, VolumeLayout,
                         ::testing::Values(VolumeCase{4, 4, 52, false}, VolumeCase{5, 4, 52, false},
                                           VolumeCase{3, 8, 104, true},
                                           VolumeCase{0, 8, 104, true}),
                         [](const ::testing::TestParamInfo<VolumeCase>& param) {
                             // GoogleTest wants unique names of letters, digits and underscores;
                             // that holds as long as no level appears twice in the list.
                             return "level" + std::to_string(param.param.protocolLevel);
                         });

TEST(PlatenParamsCodec, ChecksumOfAnAllZeroRecordIsTwoPlusTheTimeHalves) {
    PlatenParams p;
    p.writeTime = 0x00051234U;
    p = WithPlatenChecksum(p);
    // The constant 2 comes from the two ones a default record holds at bytes 2 and 8. With the
    // time halves that makes 2 + 4660 + 5 = 4667, or 0x123B.
    EXPECT_EQ(p.checksum, static_cast<std::uint16_t>(2 + 0x1234 + 0x0005));
    std::array<std::uint8_t, 26> out{};
    EncodePlatenParams(p, out);
    // The encoded bytes already contain the checksum, so this agrees only if the sum leaves its
    // own field out.
    EXPECT_EQ(PlatenParamsChecksum(out), p.checksum);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[8], 1);
    EXPECT_EQ(DecodePlatenParams(out), p);
}

TEST(PlatenParamsCodec, ChecksumWrapsAtSixteenBits) {
    PlatenParams p;
    p.acceleration = 0xFFFF;
    p.currentLimit = 0xFFFF;
    p = WithPlatenChecksum(p);
    // 2 + 65535 + 65535 = 131072 = 0x20000, whose low 16 bits are 0. The sum is formed in int, so
    // it is cut just once, by the cast.
    EXPECT_EQ(p.checksum, static_cast<std::uint16_t>(2 + 0xFFFF + 0xFFFF));
}

TEST(PlatenRecordCodec, ErasedRecordHasNoSerialAndSurvivesTheWire) {
    const PlatenRecord erased = ErasedPlatenRecord();
    EXPECT_FALSE(erased.HasSerial());
    std::array<std::uint8_t, 98> out{};
    EncodePlatenRecord(erased, out);
    for (const std::uint8_t byte : out) {
        // ASSERT rather than EXPECT, so a wrong record stops at its first bad byte instead of
        // reporting up to 98 of them.
        ASSERT_EQ(byte, 0xFF);
    }
    PlatenRecord named = erased;
    named.serialNumber = FieldOf<16>(QStringLiteral("PB123"));
    named.modelCode = 0x0A01;
    EncodePlatenRecord(named, out);
    EXPECT_TRUE(DecodePlatenRecord(out).HasSerial());
    EXPECT_EQ(TextOf(DecodePlatenRecord(out).serialNumber), QStringLiteral("PB123"));
    // The model code fills the last two bytes of the 98-byte record, low byte first: 0x0A01
    // becomes 01 0A.
    EXPECT_EQ(out[96], 0x01);
    EXPECT_EQ(out[97], 0x0A);
}

TEST(AxisTuningSampleCodec, EveryFieldAtItsOffset) {
    AxisTuningSample s;
    s.timeNs = -5;
    s.linPosCmd = 11;
    s.linPosErr = -3;
    s.syncErr = 64;
    s.current = 1.25F;
    s.loopFlags = AxisTuningSample::kLoopMoving;
    s.triggerFlags = AxisTuningSample::kTriggerTripped;
    std::array<std::uint8_t, 72> out{};
    EncodeAxisTuningSample(s, out);
    Bytes<72> probe;
    probe.data = out;
    // The time is a signed 64-bit value: -5 has 0xFFFFFFFB in its low word and all ones in its
    // high word.
    EXPECT_EQ(probe.Read32(0), 0xFFFFFFFBU);
    EXPECT_EQ(probe.Read32(4), 0xFFFFFFFFU);
    EXPECT_EQ(probe.Read32(8), 11U);
    EXPECT_EQ(probe.Read32(24), static_cast<std::uint32_t>(-3));
    EXPECT_EQ(probe.Read32(60), std::bit_cast<std::uint32_t>(1.25F));
    EXPECT_EQ(probe.Read32(64), 64U);
    EXPECT_EQ(out[68], 2);
    EXPECT_EQ(out[71], 0x40);
    EXPECT_EQ(DecodeAxisTuningSample(out), s);
    // Samples follow a 4-byte reply header, 72 bytes apiece: 4 + 2 * 72 = 148.
    EXPECT_EQ(AxisTuningSampleOffset(2), 148U);
}

TEST(IndexCountRecordCodec, RingAndOffsetsInTheReply) {
    IndexCountRecord r;
    r.count = 64;
    r.next = 10;
    for (std::size_t i = 0; i < r.ring.size(); ++i) {
        // A different value in each slot, so an entry stored in the wrong place shows up.
        r.ring[i] = static_cast<std::int32_t>(4000 + i);
    }
    std::array<std::uint8_t, 264> out{};
    EncodeIndexCountRecord(r, out);
    Bytes<264> probe;
    probe.data = out;
    EXPECT_EQ(probe.Read32(0), 64U);
    EXPECT_EQ(probe.Read32(4), 10U);
    // Last of 64 ring entries. It ends at 8 + 64 * 4 = 264, exactly the record size.
    EXPECT_EQ(probe.Read32(8 + 63 * 4), 4063U);
    EXPECT_EQ(DecodeIndexCountRecord(out), r);
    EXPECT_EQ(IndexCountOffset(1), 268U);
    // Records follow the 4-byte reply header: 4 + 2 * 264 = 532.
    EXPECT_EQ(IndexCountOffset(2), 532U);
}

TEST(SmallRecordCodecs, RoundTripThroughTheirOwnBytes) {
    LeadCalibration l{{1.0F, 2.0F, 5.0F}, {1.001F, 1.999F, 5.01F}, {1.001F, 2.0F, 5.0F}};
    std::array<std::uint8_t, 508> reply{};
    EncodeLeadCalibration(l, reply);
    EXPECT_EQ(reply[4 + 0], 0x00);
    EXPECT_EQ(reply[11], 0x40) << "Y nominal 2.0f = 0x40000000 at offset 8";
    EXPECT_EQ(DecodeLeadCalibration(reply), l);

    TemperatureSensors t;
    t.sensors[0] = {22.5F, 3, {1, 2, 3, 4, 5, 6, 7, 8}};
    t.sensors[19] = {-4.0F, 9, {}};
    // The buffer still holds the lead calibration. Decoding gives t back only if the encoder
    // overwrites those bytes, including the ones of sensors left at their defaults.
    EncodeTemperatureSensors(t, reply);
    EXPECT_EQ(reply[8 + 4], 3);
    EXPECT_EQ(reply[8 + 8], 1);
    // A sensor takes 16 bytes from offset 8, with this field 4 bytes in: 8 + 19 * 16 + 4 = 316.
    EXPECT_EQ(reply[8 + 19 * 16 + 4], 9);
    EXPECT_EQ(DecodeTemperatureSensors(reply), t);

    ZoomParams z;
    for (std::size_t i = 0; i < ZoomParams::kCount; ++i) {
        z.values[i] = static_cast<float>(i) + 0.5F;
    }
    std::array<std::uint8_t, ZoomParams::kSize> zb{};
    EncodeZoomParams(z, zb);
    EXPECT_EQ(DecodeZoomParams(zb), z);
    EXPECT_EQ(kZoomParamsOffset + ZoomParams::kSize, 76U);

    VuvTelemetryFrame f;
    f.positionReference = {1, 2, 3, 4};
    f.velocityIntegral = {-1, -2, -3, -4};
    std::array<std::uint8_t, 96> fb{};
    EncodeVuvTelemetryFrame(f, fb);
    // -1.0f is 0xBF800000, so its top byte is the fourth one. Four floats from 80 end at 96, the
    // full frame.
    EXPECT_EQ(fb[80 + 3], 0xBF) << "velocity integral sample 1 (-1.0f) at offset 80";
    EXPECT_EQ(DecodeVuvTelemetryFrame(fb), f);
}

TEST(ViewAt, RefusesABufferTooShortForTheRecord) {
    const std::vector<std::uint8_t> reply(100, 0);
    // 52 + 48 = 100 fills the buffer to its last byte and must still be accepted; one byte further
    // must not.
    EXPECT_TRUE(ViewAt<48>(reply, 52).has_value());
    EXPECT_FALSE(ViewAt<48>(reply, 53).has_value());
    // An offset beyond the end needs its own case: 100 - 1000 in unsigned arithmetic wraps to a
    // huge number that would look like plenty of room.
    EXPECT_FALSE(ViewAt<48>(reply, 1000).has_value());
}

} // namespace
} // namespace velmora::records
