/*
 * Checks that a JSON manifest becomes component entries for PackageBuilder, and that a faulty one
 * is refused with an error naming the fault. The fixture owns a temporary folder that plays the
 * manifest's folder: Put writes files there, and Parse resolves payload paths against it. Payload
 * paths are judged by the place they finally lead to. One test goes the whole way, from a manifest
 * file through LoadManifest and PackageBuilder to ParsePackage.
 */
#include "firmware/PackageManifest.h"

#include "firmware/ComponentTags.h"
#include "firmware/Package.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::firmware {
namespace {

class ManifestFolder : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need that; a failure ends Put alone and the calling
    // test runs on. The file is closed when out leaves scope, so it can be read right after the
    // call.
    void Put(const QString& name, const QByteArray& bytes) {
        QFile out(dir_.File(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Leaves the options at their defaults, which refuse payloads outside the folder.
    ManifestResult Parse(const QByteArray& json) { return ParseManifest(json, QDir(dir_.Path())); }

    velmora::test::TempDir dir_;
};

TEST_F(ManifestFolder, BuildsAPackageTheReaderAccepts) {
    Put("light.bin", "LIGHT-IMAGE");
    // Covers the accepted spellings: an identifier as hex text or as a number, a tag as four
    // letters or as a hex value, a payload as a file or as hex text. Empty hex text is a valid
    // payload of zero bytes, whereas leaving out both payload keys is refused.
    Put("manifest.json", R"({
        "components": [
            {"tag": "LITE", "identifier": "0x92C40002", "version": "1.3.0", "payload": "light.bin"},
            {"tag": "P2LB", "children": [
                {"tag": "BOOT", "version": "2.1.5", "payload-hex": "00ff10"},
                {"tag": "0x51564B00", "version": "2.1.5", "payload-hex": ""},
                {"tag": "CONF", "identifier": 17, "version": "3.2.0", "payload-hex": "c0"}
            ]}
        ]})");
    // No folder is passed, so light.bin has to be found relative to the manifest file itself.
    const auto manifest = LoadManifest(dir_.File("manifest.json"));
    ASSERT_TRUE(manifest.components) << manifest.error.toStdString();
    PackageBuilder builder;
    for (const auto& c : *manifest.components) {
        builder.Add(c);
    }
    const auto loaded = ParsePackage(builder.Build());
    ASSERT_TRUE(loaded.package) << loaded.error.toStdString();
    const auto& components = loaded.package->components;
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].header.identifier, 0x92C40002u);
    EXPECT_EQ(components[0].header.version, (ComponentVersion{1, 3, 0}));
    // LIGHT-IMAGE is 11 bytes long, so the length comes from the file's content and not from its
    // name, which has 9 characters.
    EXPECT_EQ(components[0].header.length, 11u);
    ASSERT_EQ(components[1].children.size(), 3u);
    EXPECT_EQ(components[1].children[0].header.length, 3u);
    EXPECT_EQ(components[1].children[1].header.tag, tags::kLbImage);
    EXPECT_EQ(components[1].children[2].header.identifier, 17u);
}

TEST_F(ManifestFolder, PayloadsOutsideTheFolderOnlyWithTheOption) {
    velmora::test::TempDir outside;
    {
        // The enclosing block closes the file, so its buffered bytes are written out before the
        // parser reads it.
        QFile out(outside.File("boot.bin"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("BOOT");
    }
    // Climbs out of the manifest's folder with .. parts, so the same file is tried once by an
    // absolute and once by a relative path.
    const QString relative = QDir(dir_.Path()).relativeFilePath(outside.File("boot.bin"));
    for (const QString& path : {outside.File("boot.bin"), relative}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray json =
            QStringLiteral(R"({"components": [{"tag": "PDSP", "payload": "%1"}]})")
                .arg(path)
                .toUtf8();
        EXPECT_FALSE(Parse(json).components);
        // The braced true sets the option that permits outside payloads. The JSON is the same as
        // in the refused call, so the option alone makes the difference.
        const auto allowed = ParseManifest(json, QDir(dir_.Path()), {true});
        ASSERT_TRUE(allowed.components) << allowed.error.toStdString();
        EXPECT_EQ(allowed.components->at(0).payload, QByteArray("BOOT"));
    }
}

// A link inside the folder is followed to where it leads: a payload that ends up outside is
// refused like a "../" path (naming where it leads), one that stays inside is read, and a device
// is never read, even with the option.
TEST_F(ManifestFolder, PayloadLinksAreFollowedToWhereTheyLead) {
    velmora::test::TempDir outside;
    {
        QFile out(outside.File("hostname"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("secret");
    }
    Put("boot.bin", "BOOT");
    // The subfolder has to exist before a link can be created in it.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir(QStringLiteral("zb")));
    // QFile::link takes the target first and the link's name second. The four links lead to a file
    // outside, to a folder outside that is used as part of a path, to a file inside, and to a
    // device.
    ASSERT_TRUE(QFile::link(outside.File("hostname"), dir_.File("evil.bin")));
    ASSERT_TRUE(QFile::link(outside.Path(), dir_.File("elsewhere")));
    ASSERT_TRUE(QFile::link(dir_.File("boot.bin"), dir_.File("zb/boot-link.bin")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir_.File("zero.bin")));
    // The error names the resolved path. The temporary folder may itself be reached through a
    // link, so the expected text has to be canonical as well.
    const QString real = QFileInfo(outside.File("hostname")).canonicalFilePath();
    // zb/../zb/boot-link.bin is accepted although it contains .., since the end point decides and
    // not the spelling. zero.bin runs with the option on, because without it the refusal would be
    // for lying outside and the check for a regular file would not be reached.
    const struct {
        const char* payload;
        const char* error; // empty: read, with BOOT in it
        bool allowOutside;
    } cases[] = {
        {"evil.bin", "lies outside the manifest's folder (it leads to ", false},
        {"elsewhere/hostname", "lies outside the manifest's folder (it leads to ", false},
        {"zb/boot-link.bin", "", false},
        {"zb/../zb/boot-link.bin", "", false},
        {"zero.bin", "not a regular file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const QByteArray json =
            QStringLiteral(R"({"components": [{"tag": "PDSP", "payload": "%1"}]})")
                .arg(QLatin1String(c.payload))
                .toUtf8();
        const auto result = ParseManifest(json, QDir(dir_.Path()), {c.allowOutside});
        if (*c.error == '\0') {
            ASSERT_TRUE(result.components) << result.error.toStdString();
            EXPECT_EQ(result.components->at(0).payload, QByteArray("BOOT"));
            continue;
        }
        EXPECT_FALSE(result.components);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        // With the option on, the refusal concerns the kind of file, so the outside path is not
        // looked for in the message.
        if (!c.allowOutside) {
            EXPECT_TRUE(result.error.contains(real)) << result.error.toStdString();
        }
    }
}

// A payload is read as far as a package can hold: a file larger than that is refused without
// being read (a sparse file, so the test needs no disk space for it).
TEST_F(ManifestFolder, APayloadLargerThanAPackageIsRefusedUnread) {
    {
        QFile giant(dir_.File("giant.bin"));
        ASSERT_TRUE(giant.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. resize extends the
        // file without writing data into it.
        ASSERT_TRUE(giant.resize(build::kMaxPackageBytes + 1));
    }
    const auto result = Parse(R"({"components": [{"tag": "PDSP", "payload": "giant.bin"}]})");
    EXPECT_FALSE(result.components);
    EXPECT_TRUE(result.error.contains(QStringLiteral("cannot read payload \"giant.bin\": larger "
                                                     "than %1 bytes")
                                          .arg(build::kMaxPackageBytes)))
        << result.error.toStdString();
}

struct BadManifest {
    const char* name;
    const char* json;
    // A part of the message that is enough to identify the fault; the wording around it can change
    // without breaking the case.
    const char* errorPart;
};

void PrintTo(const BadManifest& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test.
// TestWithParam would bring in a second Test base.
class ManifestRefusal : public ManifestFolder, public ::testing::WithParamInterface<BadManifest> {};

TEST_P(ManifestRefusal, NamesTheFault) {
    const auto& c = GetParam();
    // Created for every parameter, though PayloadLinkedToADevice is the one case that refers to
    // it.
    ASSERT_TRUE(QFile::link("/dev/zero", dir_.File("zero.bin")));
    const auto result = Parse(c.json);
    EXPECT_FALSE(result.components);
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.errorPart)))
        << result.error.toStdString();
}

// Locations count from 0 and nest, so the second child of the first component is
// components[0].children[1]. Identifiers are tried just outside their range: -1, and 0x100000000,
// which is one more than 32 bits can hold. A leaf is refused even for an empty children list, so
// the key's presence counts and not its content. The linked device is refused as lying outside,
// which shows that the folder check comes before the check for a regular file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestRefusal,
    ::testing::Values(
        BadManifest{"NotJson", "{components: [", "not JSON"},
        BadManifest{"NoComponents", R"({"parts": []})", "\"components\""},
        BadManifest{"UnknownTag", R"({"components": [{"tag": "LITX", "payload-hex": ""}]})",
                    "components[0]: unknown tag \"LITX\""},
        BadManifest{"LeafWithChildren",
                    R"({"components": [{"tag": "PDSP", "payload-hex": "", "children": []}]})",
                    "cannot hold children"},
        BadManifest{"ContainerWithPayload",
                    R"({"components": [{"tag": "P2LB", "payload-hex": "00"}]})", "holds children"},
        BadManifest{"NoPayload", R"({"components": [{"tag": "PDSP"}]})", "exactly one"},
        BadManifest{"TwoPayloads",
                    R"({"components": [{"tag": "PDSP", "payload": "a", "payload-hex": ""}]})",
                    "exactly one"},
        BadManifest{"OddHex", R"({"components": [{"tag": "PDSP", "payload-hex": "abc"}]})",
                    "pairs of hex"},
        BadManifest{"NonHex", R"({"components": [{"tag": "PDSP", "payload-hex": "zz"}]})",
                    "pairs of hex"},
        BadManifest{"ShortVersion",
                    R"({"components": [{"tag": "PDSP", "version": "1.2", "payload-hex": ""}]})",
                    "MAJOR.MINOR.BUILD"},
        BadManifest{
            "MajorTooLarge",
            R"({"components": [{"tag": "PDSP", "version": "70000.0.0", "payload-hex": ""}]})",
            "MAJOR.MINOR.BUILD"},
        BadManifest{"NegativeIdentifier",
                    R"({"components": [{"tag": "LITE", "identifier": -1, "payload-hex": ""}]})",
                    "32-bit"},
        BadManifest{
            "IdentifierTooLarge",
            R"({"components": [{"tag": "LITE", "identifier": "0x100000000", "payload-hex": ""}]})",
            "32-bit"},
        BadManifest{"MissingPayloadFile",
                    R"({"components": [{"tag": "PDSP", "payload": "absent.bin"}]})",
                    "cannot read payload \"absent.bin\""},
        BadManifest{"MisspeltKey",
                    R"({"components": [{"tag": "PDSP", "payload-hex": "", "identifer": 1}]})",
                    "unknown key \"identifer\""},
        BadManifest{
            "NestedFaultIsLocated",
            R"({"components": [{"tag": "P2LB", "children": [{"tag": "BOOT", "payload-hex": ""}, {"tag": "NOPE", "payload-hex": ""}]}]})",
            "components[0].children[1]: unknown tag"},
        BadManifest{"EmptyComponentList", R"({"components": []})", "no components"},
        BadManifest{"ContainerWithoutChildren", R"({"components": [{"tag": "P2LB"}]})",
                    "needs at least one component"},
        BadManifest{"ContainerWithEmptyChildren",
                    R"({"components": [{"tag": "P2LB", "children": []}]})",
                    "needs at least one component"},
        BadManifest{
            "LbInsideLb",
            R"({"components": [{"tag": "P2LB", "children": [{"tag": "P2LB", "children": [{"tag": "BOOT", "payload-hex": ""}]}]}]})",
            "components[0].children[0]: a P2LB cannot stand inside a P2LB"},
        BadManifest{
            "LightInsideLb",
            R"({"components": [{"tag": "P2LB", "children": [{"tag": "LITE", "payload-hex": "00"}]}]})",
            "a LITE cannot stand inside a P2LB"},
        BadManifest{"AbsolutePayload",
                    R"({"components": [{"tag": "PDSP", "payload": "/etc/passwd"}]})",
                    "is an absolute path"},
        BadManifest{"PayloadLeavingTheFolder",
                    R"({"components": [{"tag": "PDSP", "payload": "../../../../etc/passwd"}]})",
                    "lies outside the manifest's folder"},
        BadManifest{"PayloadLeavingThroughASubfolder",
                    R"({"components": [{"tag": "PDSP", "payload": "zb/../../x.bin"}]})",
                    "lies outside the manifest's folder"},
        BadManifest{"PayloadLinkedToADevice",
                    R"({"components": [{"tag": "PDSP", "payload": "zero.bin"}]})",
                    "lies outside the manifest's folder (it leads to /dev/zero)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace velmora::firmware
