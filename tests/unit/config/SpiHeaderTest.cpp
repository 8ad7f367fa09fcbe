// The .spiheader file: its exact layout, reading it back, and damaged or unusual files.
#include "config/SpiHeader.h"

#include "SampleSet.h"
#include "config/BlockEnvelope.h"
#include "support/TempDir.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using test::SampleSet;

SpiHeaderBlocks AllBlocks(const ParameterSet& set) {
    return {set.snModel, set.define, set.tuning, set.accessory};
}

// Chunk starts in a complete file.
constexpr qsizetype kSnmoAt = 0;
// Each chunk has an 8-byte header of tag and length, then the wrapped block. 8 + 124 puts the
// second chunk at 132, 400 more gives 532 and then 932, and the last 8 + 260 bytes end the file at
// 1200.
constexpr qsizetype kDefiAt = 132;
constexpr qsizetype kTuneAt = 532;
constexpr qsizetype kAcceAt = 932;
constexpr qsizetype kFileSize = 1200;

// The offset need not be aligned, but four bytes must remain behind it, as nothing is checked
// here.
quint32 U32At(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

TEST(SpiHeaderWriter, CompleteFileLayout) {
    const QByteArray file = BuildSpiHeader(AllBlocks(SampleSet()));
    ASSERT_EQ(file.size(), kFileSize);
    struct Chunk {
        qsizetype at;
        const char* tag;
        quint32 length;
        quint32 version;
    };
    for (const Chunk& c : {Chunk{kSnmoAt, "SNMO", 124, 1}, Chunk{kDefiAt, "DEFI", 392, 1},
                           Chunk{kTuneAt, "TUNE", 392, 1}, Chunk{kAcceAt, "ACCE", 260, 2}}) {
        EXPECT_EQ(file.mid(c.at, 4), QByteArray(c.tag));
        EXPECT_EQ(U32At(file, c.at + 4), c.length) << c.tag;
        EXPECT_EQ(U32At(file, c.at + 8), c.version) << c.tag;
        // The chunk length counts the envelope and the payload but not the 8 header bytes. The
        // envelope therefore starts at +8 with the version, and its checksum follows at +12.
        const auto wrapped =
            std::span(reinterpret_cast<const std::uint8_t*>(file.constData()) + c.at + 8, c.length);
        EXPECT_EQ(U32At(file, c.at + 12), BlockChecksum(wrapped, c.length / 4)) << c.tag;
    }
}

TEST(SpiHeaderWriter, OnlyGivenBlocksInOrder) {
    SpiHeaderBlocks blocks;
    // The blocks are set in the opposite of file order to show that the writer's own order
    // decides. Blocks that are not set leave no gap: define takes 8 + 392 = 400 bytes and
    // accessory 268.
    blocks.accessory = AccessoryParams{};
    blocks.define = AxisDefineSet{};
    const QByteArray file = BuildSpiHeader(blocks);
    ASSERT_EQ(file.size(), 400 + 268);
    EXPECT_EQ(file.left(4), QByteArray("DEFI"));
    EXPECT_EQ(file.mid(400, 4), QByteArray("ACCE"));
    EXPECT_TRUE(BuildSpiHeader({}).isEmpty());
}

TEST(SpiHeaderRoundTrip, BlocksComeBackWithFileOnlyBytesZeroed) {
    velmora::test::TempDir dir;
    const ParameterSet set = SampleSet(); // reserved and padding bytes are non-zero
    ASSERT_TRUE(WriteSpiHeader(dir.File("a.spiheader"), AllBlocks(set)));
    SpiHeaderBlocks read;
    ASSERT_TRUE(ReadSpiHeaderFile(dir.File("a.spiheader"), read));
    // This must stop the test if a block is absent, because the lines below dereference all four.
    ASSERT_TRUE(read.snModel && read.define && read.tuning && read.accessory);
    EXPECT_EQ(*read.define, set.define); // reserved words carried
    EXPECT_EQ(*read.tuning, set.tuning);

    const auto sn = RecordBytes(*read.snModel);
    const auto snSource = RecordBytes(set.snModel);
    for (std::size_t i = 0; i < sn.size(); ++i) {
        // The three bytes from 0x6D to 0x6F come back as zero whatever the source held. All other
        // bytes must match, so the record cannot be compared as a whole.
        const bool padding = i >= 0x6D && i < 0x70;
        EXPECT_EQ(sn[i], padding ? 0 : snSource[i]) << "sn byte " << i;
    }
    const auto acc = RecordBytes(*read.accessory);
    const auto accSource = RecordBytes(set.accessory);
    for (std::size_t i = 0; i < acc.size(); ++i) {
        // In the accessory record the 68 bytes from 0x18 up to but not including 0x5C come back as
        // zero. A caller that needs them must keep them from another source than the file.
        const bool zeroed = i >= 0x18 && i < 0x5C;
        EXPECT_EQ(acc[i], zeroed ? 0 : accSource[i]) << "accessory byte " << i;
    }
}

// The function gets a complete, valid file and returns the changed one. The flags say which blocks
// must still be read from it.
struct DamageCase {
    const char* label;
    std::function<QByteArray(QByteArray)> damage;
    std::array<bool, 4> valid; // SN/model, define, tuning, accessory
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, OnlyIntactBlocksAreValid) {
    const QByteArray file = GetParam().damage(BuildSpiHeader(AllBlocks(SampleSet())));
    // Damage is reported per block through an empty optional; the read itself has no overall
    // result.
    const SpiHeaderBlocks read = ReadSpiHeader(file);
    const std::array<bool, 4> valid = {read.snModel.has_value(), read.define.has_value(),
                                       read.tuning.has_value(), read.accessory.has_value()};
    EXPECT_EQ(valid, GetParam().valid);
}

// Writes just a tag and the length it claims, with no payload behind it, so cases can announce
// more data than the file holds. The tag must have at least four characters.
QByteArray Header(const char* tag, quint32 length) {
    QByteArray header(tag, 4);
    header.append(4, 0);
    qToLittleEndian<quint32>(length, header.data() + 4);
    return header;
}

QByteArray Chunk(const char* tag, quint32 length, char fill) {
    return Header(tag, length) + QByteArray(static_cast<qsizetype>(length), fill);
}

// Works on its own copy of the file. Flipping the lowest bit always changes the byte, and with it
// the payload sum or the version.
QByteArray FlipByte(QByteArray file, qsizetype at) {
    file[at] = static_cast<char>(file[at] ^ 0x01);
    return file;
}

// A CONF chunk ends reading, so the intact accessory block behind it is not found, while an
// unknown tag or a known tag of the wrong length is skipped by its length. The 13-byte chunk shows
// that there is no padding: it moves the next header from 132 to 153. A length that runs past the
// end of the file stops reading there. For repeated tags the last chunk decides, even when it is
// damaged or cut, so an earlier good block is dropped. In the accessory version case the flip
// turns 2 into 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    testing::Values(
        DamageCase{"Intact", [](QByteArray f) { return f; }, {true, true, true, true}},
        DamageCase{"Empty", [](QByteArray) { return QByteArray(); }, {false, false, false, false}},
        DamageCase{"OnlyTune",
                   [](QByteArray f) { return f.mid(kTuneAt, 400); },
                   {false, false, true, false}},
        DamageCase{"DefiPayloadByteFlipped",
                   [](QByteArray f) { return FlipByte(f, kDefiAt + 8 + 8 + 100); },
                   {true, false, true, true}},
        DamageCase{"AcceWrongVersion",
                   [](QByteArray f) { return FlipByte(f, kAcceAt + 8); },
                   {true, true, true, false}},
        DamageCase{"ConfBeforeAcce",
                   [](QByteArray f) { return f.insert(kAcceAt, Header("CONF", 0)); },
                   {true, true, true, false}},
        DamageCase{"CutInsideAcce",
                   [](QByteArray f) { return f.left(kAcceAt + 100); },
                   {true, true, true, false}},
        DamageCase{"CutInsideAHeader",
                   [](QByteArray f) { return f.left(kTuneAt + 5); },
                   {true, true, false, false}},
        DamageCase{"OneByteShort",
                   [](QByteArray f) { return f.left(kFileSize - 1); },
                   {true, true, true, false}},
        DamageCase{"UnknownChunkSkippedByLength",
                   [](QByteArray f) { return f.insert(kDefiAt, Chunk("XTRA", 13, 'D')); },
                   {true, true, true, true}},
        DamageCase{"WrongLengthChunkSkippedByLength",
                   [](QByteArray f) { return f.insert(kTuneAt, Chunk("TUNE", 20, 'T')); },
                   {true, true, true, true}},
        DamageCase{"OversizedUnknownChunkEndsReading",
                   [](QByteArray f) { return f.insert(kTuneAt, Header("XTRA", 0xFFFFFFFF)); },
                   {true, true, false, false}},
        DamageCase{"LaterDamagedChunkReplacesEarlier",
                   [](QByteArray f) { return f + FlipByte(f.mid(kSnmoAt, 132), 8 + 8 + 3); },
                   {false, true, true, true}},
        DamageCase{"CutRepeatedChunkInvalidatesEarlier",
                   [](QByteArray f) { return f + f.mid(kDefiAt, 200); },
                   {true, false, true, true}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(SpiHeaderFile, UnreadableOrUnwritablePaths) {
    velmora::test::TempDir dir;
    SpiHeaderBlocks blocks;
    QString error;
    EXPECT_FALSE(ReadSpiHeaderFile(dir.File("absent.spiheader"), blocks, &error));
    EXPECT_FALSE(error.isEmpty());
    // Without this the text from the failed read would satisfy the check on the write.
    error.clear();
    // The writer does not create missing folders; it fails and gives a reason.
    EXPECT_FALSE(WriteSpiHeader(dir.File("no/such/dir.spiheader"), AllBlocks(SampleSet()), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SpiHeaderFile, HugeFileIsRefused) {
    velmora::test::TempDir dir;
    QFile big(dir.File("big.spiheader"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives the file its 2 MiB without writing any content, so the size is what the
    // refusal must rest on.
    ASSERT_TRUE(big.resize(2 << 20));
    big.close();
    SpiHeaderBlocks blocks;
    QString error;
    EXPECT_FALSE(ReadSpiHeaderFile(dir.File("big.spiheader"), blocks, &error));
    EXPECT_TRUE(error.contains("larger than"));
}

} // namespace
} // namespace velmora::config
