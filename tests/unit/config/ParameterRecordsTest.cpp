// Byte codecs of the four parameter records and their envelope.
#include "config/BlockEnvelope.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <numeric>

namespace velmora::config {
namespace {

// Fills the bytes with 1, 2, 3 and so on, wrapping after 255, so neighbouring bytes differ and a
// field read from a shifted offset gives a different value.
template <std::size_t N> std::array<std::uint8_t, N> CountingBytes() {
    std::array<std::uint8_t, N> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// Decoding then encoding must give back every byte, reserved and padding bytes included; a
// table entry with a wrong offset or type would scramble this.
template <class R> void ExpectRoundTrip() {
    const auto bytes = CountingBytes<R::kSize>();
    const R record = DecodeRecord<R>(bytes);
    EXPECT_EQ(RecordBytes(record), bytes);
}

TEST(ParameterRecords, EveryRecordRoundTripsAllBytes) {
    ExpectRoundTrip<SnModelParams>();
    ExpectRoundTrip<AxisDefineParams>();
    ExpectRoundTrip<AxisTuningParams>();
    ExpectRoundTrip<AccessoryParams>();
}

TEST(ParameterRecords, FieldsLandAtTheirOffsets) {
    // Only three fields are set, and each is read back from its raw position, which a round trip
    // alone cannot check. A float is compared by its bit pattern: 2.5 is 1.25 times 2, which is
    // stored as 0x40200000.
    AxisDefineParams define;
    define.uiPWMDutyMax = 0x11223344;
    define.fVolumeFindVelocity = 2.5f;
    define.bSwapMotorDirection = 1;
    const auto d = RecordBytes(define);
    EXPECT_EQ(qFromLittleEndian<quint32>(d.data()), 0x11223344u);
    EXPECT_EQ(qFromLittleEndian<quint32>(d.data() + 0x44), 0x40200000u);
    EXPECT_EQ(d[0x32], 1);

    AxisTuningParams tuning;
    tuning.fKdff = 1.0f;
    tuning.uiLPFFreq = 7;
    const auto t = RecordBytes(tuning);
    EXPECT_EQ(qFromLittleEndian<quint32>(t.data() + 0x3C), 0x3F800000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(t.data() + 0x2C), 7u);

    AccessoryParams accessory;
    // Element 2 at 0x14 puts the start of the float array at 0x0C, since 0x0C + 2 * 4 = 0x14. The
    // other two checks reach through nested structures, so they also fix where those begin.
    accessory.fJoystickTopSpeedRapid[2] = 1.0f;
    accessory.sTouchProbeParams.u32Type = 3;
    accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow = 1.0f;
    const auto a = RecordBytes(accessory);
    EXPECT_EQ(qFromLittleEndian<quint32>(a.data() + 0x14), 0x3F800000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(a.data() + 0x78), 3u);
    EXPECT_EQ(qFromLittleEndian<quint32>(a.data() + 0xA4), 0x3F800000u);

    SnModelParams sn;
    // Names are stored as two-byte code units with the low byte first, so 'A' is at 0x40 and 'B'
    // at 0x42.
    ASSERT_TRUE(SetNameText(sn.modelName, u"AB"));
    sn.parameterSetVersion = {2, 9};
    const auto s = RecordBytes(sn);
    EXPECT_EQ(s[0x40], 'A');
    EXPECT_EQ(s[0x42], 'B');
    EXPECT_EQ(qFromLittleEndian<quint16>(s.data() + 0x72), 9u);
}

TEST(ParameterRecords, AxisSetKeepsAxisOrder) {
    // One tuning record takes 128 bytes, so the second axis starts at byte 128. The counting bytes
    // there are 0x81 to 0x84, which read as the word 0x84838281; the float is compared by its
    // bits.
    auto bytes = CountingBytes<kAxisSetSize<AxisTuningParams>>();
    const AxisTuningSet set = DecodeAxisSet<AxisTuningParams>(bytes);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(set[1].fVelKp),
              qFromLittleEndian<quint32>(bytes.data() + 128));
    EXPECT_EQ(AxisSetBytes(set), bytes);
}

TEST(ParameterRecords, FifteenCharacterNameFitsSixteenDoesNot) {
    Utf16Name name{};
    EXPECT_TRUE(SetNameText(name, u"ABCDEFGHIJKLMNO"));
    EXPECT_EQ(NameText(name), QStringLiteral("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(name[15], u'\0');
    // Sixteen characters would leave no room for the terminator. The refusal must leave the
    // earlier name in place, as the next line checks.
    EXPECT_FALSE(SetNameText(name, u"ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(NameText(name), QStringLiteral("ABCDEFGHIJKLMNO"));
}

TEST(ParameterRecords, NameWithoutTerminatorStopsAtSixteenCodeUnits) {
    Utf16Name name;
    // With no zero in the array, the read has to be bounded by the array size.
    name.fill(u'Z');
    EXPECT_EQ(NameText(name).size(), 16);
}

struct ChecksumCase {
    const char* label;
    std::vector<std::uint32_t> payloadWords;
    std::uint32_t expected;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) {
    *os << c.label;
}

class BlockChecksumSum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(BlockChecksumSum, SumsPayloadWordsModulo2To32) {
    const ChecksumCase& c = GetParam();
    // The 0xEE filler stays in the envelope bytes, so a sum that took in the header would miss the
    // expected value.
    std::vector<std::uint8_t> wrapped(kEnvelopeSize + 4 * c.payloadWords.size(), 0xEE);
    for (std::size_t i = 0; i < c.payloadWords.size(); ++i) {
        qToLittleEndian<quint32>(c.payloadWords[i], wrapped.data() + kEnvelopeSize + 4 * i);
    }
    // The count is in 32-bit words and covers the envelope too: 96 payload words make 392 bytes,
    // passed as 98.
    EXPECT_EQ(BlockChecksum(wrapped, wrapped.size() / 4), c.expected);
}

// In the wrapping case 0xFFFFFFFF + 2 is 0x100000001, of which the low 32 bits are 1.
INSTANTIATE_TEST_SUITE_P(Cases, BlockChecksumSum,
                         testing::Values(ChecksumCase{"AllZero", std::vector<std::uint32_t>(96, 0),
                                                      0},
                                         ChecksumCase{"Wraps", {0xFFFFFFFFu, 2}, 1},
                                         ChecksumCase{"HeaderIgnored", {5, 6, 7}, 18}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(BlockEnvelope, WrapStampsVersionAndChecksumAndValidates) {
    auto payload = CountingBytes<AccessoryParams::kSize>();
    // The 252 payload bytes plus the 8-byte envelope give 260 bytes, or 65 words for the checksum.
    std::array<std::uint8_t, 260> wrapped{};
    ASSERT_TRUE(WrapBlock(2, payload, wrapped));
    EXPECT_EQ(qFromLittleEndian<quint32>(wrapped.data()), 2u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wrapped.data() + 4), BlockChecksum(wrapped, 65));
    EXPECT_TRUE(IsValidEnvelope(BlockKind::Accessory, wrapped));
    EXPECT_FALSE(IsValidEnvelope(BlockKind::SnModel, wrapped)); // wrong size for the kind

    // Byte 100 lies in the payload, so the flip changes the sum while the stored checksum stays as
    // it was.
    wrapped[100] ^= 1;
    EXPECT_FALSE(IsValidEnvelope(BlockKind::Accessory, wrapped));
}

TEST(BlockEnvelope, WrongVersionIsInvalid) {
    std::array<std::uint8_t, 124> wrapped{};
    // The payload is a view into the output buffer itself, already at its final place behind the 8
    // envelope bytes. Size and checksum suit the SN/model kind, so only version 2 in place of 1
    // can make the block invalid.
    ASSERT_TRUE(WrapBlock(2, std::span(wrapped).subspan(8), wrapped));
    EXPECT_FALSE(IsValidEnvelope(BlockKind::SnModel, wrapped));
}

TEST(BlockEnvelope, WrapRefusesMismatchedSizes) {
    std::array<std::uint8_t, 116> payload{};
    // A payload of 116 bytes needs 124 bytes when wrapped, so this output is one byte short.
    std::array<std::uint8_t, 123> tooSmall{};
    EXPECT_FALSE(WrapBlock(1, payload, tooSmall));
}

} // namespace
} // namespace velmora::config
