/*
 * Checks that ParsePackage turns package bytes into a component tree or refuses them with a
 * reason, and that LoadPackage does so for files. Refusal cases hold a function that makes the
 * bytes: some alter a finished package, others damage encoded components and wrap them with Seal,
 * so that header and digest match and the fault is met in the components. Separate tests accept
 * input right at the limits. The file tests work in a temporary folder and use sparse files where
 * a large size is needed.
 */
#include "PackageFixtures.h"
#include "firmware/Package.h"
#include "support/TempDir.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

using namespace test;

TEST(ParsePackage, ReadsTheComponentTree) {
    const QByteArray bytes = TypicalPackage().Build();
    const auto result = ParsePackage(bytes);
    ASSERT_TRUE(result.package) << result.error.toStdString();
    const Package& package = *result.package;
    EXPECT_EQ(package.header.magic, kPackageMagic);
    // The length leaves out the 40-byte package header: 141 bytes for the LB package, 23 for the
    // DSP and 25 for the light give 189.
    EXPECT_EQ(package.header.payloadLength, static_cast<std::uint32_t>(bytes.size() - 40));
    ASSERT_EQ(package.components.size(), 3u);

    const PackageComponent& lb = package.components[0];
    EXPECT_EQ(lb.header.tag, tags::kP2LB);
    // Offsets count from the start of the package. The first component follows the package header
    // at 40, and its first child follows the container's own 20-byte header at 60.
    EXPECT_EQ(lb.headerOffset, 40u);
    EXPECT_TRUE(lb.reboots);
    EXPECT_FALSE(lb.nested);
    ASSERT_EQ(lb.children.size(), 4u);
    EXPECT_TRUE(lb.children[0].nested);
    EXPECT_EQ(lb.children[0].headerOffset, 60u);
    EXPECT_EQ(lb.children[2].header.identifier, kModelA);
    EXPECT_EQ(lb.children[3].header.version, (ComponentVersion{3, 4, 0}));
    // Inside the LB package the application is marked as rebooting and the boot component is not.
    EXPECT_FALSE(lb.children[0].reboots);
    EXPECT_TRUE(lb.children[1].reboots);

    const PackageComponent& light = package.components[2];
    EXPECT_EQ(light.header.tag, tags::kLITE);
    EXPECT_EQ(light.header.identifier, kCoaxLight);
    // The payload offset counts from the package start too: 40 + 141 + 23 + 20 = 224, and the 5
    // bytes found there are the last of the package.
    EXPECT_EQ(package.bytes.mid(static_cast<qsizetype>(light.PayloadOffset()),
                                static_cast<qsizetype>(light.header.length)),
              QByteArray("light"));
}

struct RefusalCase {
    const char* name;
    // Called in the test body, so the bytes are built when the case runs and not when the suite is
    // registered.
    std::function<QByteArray()> make;
    QString error; // empty: any reason
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class PackageRefusal : public ::testing::TestWithParam<RefusalCase> {};

QByteArray Typical() {
    return TypicalPackage().Build();
}

// The LB package with its length changed by delta and, when padding is given, that many bytes
// added inside it after its children.
QByteArray LbWithLength(int delta, int padding) {
    QByteArray lb = PackageBuilder::EncodeComponent(
        Container({Leaf(tags::kBOOT, {1, 0, 0}, "boot"), Leaf(tags::kAPPL, {1, 0, 0}, "app")}));
    lb += QByteArray(padding, '\0');
    // The children take 24 and 23 bytes, so the length starts at 47. A delta of -4 writes 43, and
    // the second child then runs 4 bytes past the container's end. Padding of 4 without a delta
    // writes 51 and leaves 4 bytes that no child claims. The sum is done in int because delta can
    // be negative.
    PutU32(lb, 4, static_cast<std::uint32_t>(static_cast<int>(GetU32(lb, 4)) + padding + delta));
    return lb;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageRefusal,
    ::testing::Values(
        RefusalCase{"Empty", [] { return QByteArray(); }, {}},
        RefusalCase{"HeaderOnlyPart", [] { return Typical().left(39); }, {}},
        RefusalCase{"WrongMagic",
                    [] {
                        QByteArray b = Typical();
                        b[0] = 'X';
                        return b;
                    },
                    {}},
        RefusalCase{"OneByteLonger", [] { return Typical() + '\0'; }, kLengthMismatchError},
        RefusalCase{"OneByteShorter", [] { return Typical().chopped(1); }, kLengthMismatchError},
        // The digest field is replaced before hashing, yet altering it must still be noticed.
        RefusalCase{"DigestFieldAltered",
                    [] {
                        QByteArray b = Typical();
                        // XOR with 1 changes the byte whatever digest was computed; a fixed value
                        // could happen to equal the one already there.
                        b[20] = static_cast<char>(b[20] ^ 1);
                        return b;
                    },
                    {}},
        RefusalCase{"PayloadAltered",
                    [] {
                        QByteArray b = Typical();
                        // The last byte belongs to the light's payload, so lengths and tags stay
                        // valid and the digest has to reveal the change.
                        b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 0x80);
                        return b;
                    },
                    {}},
        RefusalCase{"UnknownTag",
                    [] {
                        return Seal(PackageBuilder::EncodeComponent(
                            Leaf(TagValue('X', 'X', 'X', 'X'), {}, "x")));
                    },
                    kUnknownTagError},
        RefusalCase{"UnknownTagInsideContainer",
                    [] {
                        // The letters of a known tag in lower case: tags are matched by exact
                        // value.
                        return Seal(PackageBuilder::EncodeComponent(
                            Container({Leaf(TagValue('b', 'o', 'o', 't'), {}, "x")})));
                    },
                    kUnknownTagError},
        RefusalCase{"ChildRunsPastContainerEnd", [] { return Seal(LbWithLength(-4, 0)); },
                    kLengthMismatchError},
        RefusalCase{"LeafRunsPastFileEnd",
                    [] {
                        QByteArray c =
                            PackageBuilder::EncodeComponent(Leaf(tags::kPDSP, {}, "dsp"));
                        // Claims 4 payload bytes where 3 are present, one past the end of the
                        // data.
                        PutU32(c, 4, 4);
                        return Seal(c);
                    },
                    kLengthMismatchError},
        RefusalCase{"TrailingPartOfAHeader",
                    [] {
                        // Eight bytes are too few for a 20-byte component header. Such a remainder
                        // is refused at top level, whereas inside a container it is accepted.
                        return Seal(PackageBuilder::EncodeComponent(Leaf(tags::kPDSP, {}, "d")) +
                                    QByteArray(8, '\0'));
                    },
                    kLengthMismatchError},
        RefusalCase{"ElevenTopLevelComponents",
                    [] {
                        PackageBuilder builder;
                        // One more than the ten that are accepted. The entries are otherwise
                        // valid, so the count is what gets refused.
                        for (int i = 0; i < 11; ++i) {
                            builder.Add(Leaf(tags::kLITE, {1, 0, 0}, "l", 0x100U + 1U));
                        }
                        return builder.Build();
                    },
                    {}},
        RefusalCase{"NestedDeeply",
                    [] {
                        ComponentEntry item = Leaf(tags::kBOOT, {}, "b");
                        // Each pass wraps the previous entry, which gives five containers around
                        // one BOOT. The expected message is the same as for two.
                        for (int i = 0; i < 5; ++i) {
                            item = Container({item});
                        }
                        return PackageBuilder().Add(item).Build();
                    },
                    "a P2LB cannot stand inside a P2LB"},
        RefusalCase{"LbInsideLb",
                    [] {
                        return PackageBuilder()
                            .Add(Container({Container({Leaf(tags::kBOOT, {}, "b")})}))
                            .Build();
                    },
                    "a P2LB cannot stand inside a P2LB"},
        RefusalCase{"LightInsideLb",
                    [] {
                        // The BOOT ahead of the light is a permitted child, so a check of the
                        // first child alone would miss the fault.
                        return PackageBuilder()
                            .Add(Container({Leaf(tags::kBOOT, {}, "b"),
                                            Leaf(tags::kLITE, {1, 0, 0}, "l", kCoaxLight)}))
                            .Build();
                    },
                    "a LITE cannot stand inside a P2LB"},
        RefusalCase{"ContainerWithoutChildren",
                    [] { return PackageBuilder().Add(Container({})).Build(); },
                    "the P2LB holds no components"},
        RefusalCase{"NoComponents", [] { return PackageBuilder().Build(); },
                    "The package holds no components"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_P(PackageRefusal, RefusesWithAReason) {
    const auto& c = GetParam();
    const auto result = ParsePackage(c.make());
    EXPECT_FALSE(result.package);
    EXPECT_FALSE(result.error.isEmpty());
    if (!c.error.isEmpty()) {
        // The whole text is compared, so a case that is refused for a different reason than
        // intended fails.
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(ParsePackage, SlackAtTheEndOfAContainerIsAccepted) {
    // The container's length covers 4 extra bytes, too few for another component header; they are
    // passed over and the two children remain.
    const auto result = ParsePackage(Seal(LbWithLength(0, 4)));
    ASSERT_TRUE(result.package) << result.error.toStdString();
    EXPECT_EQ(result.package->components.at(0).children.size(), 2u);
}

TEST(ParsePackage, TenTopLevelComponentsAreAccepted) {
    PackageBuilder builder;
    for (int i = 0; i < 10; ++i) {
        // The copies share one identifier, so this also shows that the parser accepts duplicates.
        builder.Add(Leaf(tags::kLITE, {1, 0, 0}, "l", 0x101U));
    }
    const auto result = ParsePackage(builder.Build());
    ASSERT_TRUE(result.package) << result.error.toStdString();
    EXPECT_EQ(result.package->components.size(), 10u);
}

TEST(LoadPackage, ReadsAFileAndReportsAMissingOne) {
    velmora::test::TempDir dir;
    const QString path = dir.File("fw.pkg");
    {
        // The block ends before LoadPackage is called, so the buffered bytes have been written out
        // by then.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Typical());
    }
    const auto loaded = LoadPackage(path);
    ASSERT_TRUE(loaded.package) << loaded.error.toStdString();
    EXPECT_EQ(loaded.package->components.size(), 3u);

    // A missing file gives no package and an error that contains its name.
    const auto missing = LoadPackage(dir.File("absent.pkg"));
    EXPECT_FALSE(missing.package);
    EXPECT_TRUE(missing.error.contains("absent.pkg"));
}

// Files that are not packages are refused from what their header and size say, before (or
// instead of) being read whole.
TEST(LoadPackage, RefusesWhatIsNotAPackageFileFromItsHeader) {
    velmora::test::TempDir dir;
    // Writes head and then sets the size, so a huge file takes little disk space where the file
    // system supports sparse files. EXPECT is used because the lambda returns a value and ASSERT
    // needs a void function. Returning the path lets the case table create its files in place.
    const auto sparse = [&](const char* name, qint64 size, const QByteArray& head) {
        QFile out(dir.File(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(head);
        EXPECT_TRUE(out.resize(size));
        return dir.File(name);
    };
    QByteArray header = Typical().left(40);
    header[4] = 0x10; // claims a payload length the file does not have
    // The giant starts with a proper header, so its size is the ground for refusal; 4608 MiB is
    // more than 32 bits can hold, hence qint64. The 200 MiB file fails on its first bytes, while
    // the 100 MiB file has the right magic and fails on its length. The last file is one byte
    // short of the 40-byte header.
    const struct {
        const char* name;
        QString path;
        const char* error;
    } cases[] = {
        {"device behind a link",
         QFile::link("/dev/zero", dir.File("zero.pkg")) ? dir.File("zero.pkg") : QString(),
         "not a regular file"},
        {"folder", dir.Path(), "not a regular file"},
        {"sparse giant", sparse("giant.pkg", qint64{4608} << 20, Typical().left(40)),
         "larger than the largest package"},
        {"large without magic", sparse("nomagic.pkg", qint64{200} << 20, "MZ"), "wrong magic"},
        {"header with another length", sparse("length.pkg", qint64{100} << 20, header),
         "File length does not match"},
        {"shorter than a header", sparse("short.pkg", 39, QByteArray(39, 'x')), "shorter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A link that could not be created leaves an empty path, which must fail here and not be
        // taken for a refusal by LoadPackage.
        ASSERT_FALSE(c.path.isEmpty());
        const auto loaded = LoadPackage(c.path);
        EXPECT_FALSE(loaded.package);
        EXPECT_TRUE(loaded.error.contains(c.error)) << loaded.error.toStdString();
    }
}

} // namespace
} // namespace velmora::firmware
