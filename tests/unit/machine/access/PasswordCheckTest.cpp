/*
 * Pins down how a password's text becomes a lower-case hexadecimal SHA-256 digest and when that
 * digest counts as a match. Known digests fix the hashing first. A parameter table then sets
 * passwords against good, altered and shortened digests, and the last test ties the two built-in
 * digests to their own passwords.
 */
#include "machine/access/PasswordCheck.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(PasswordDigestHex, MatchesPublishedSha256Vectors) {
    EXPECT_EQ(PasswordDigestHex(QString()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(PasswordDigestHex(QStringLiteral("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct PasswordCase {
    const char* name;
    QString password;
    QByteArray expected;
    bool accepted;
};

// GoogleTest finds this through the parameter's own namespace, so it has to stay beside
// PasswordCase; a failure then shows the case name instead of a raw dump.
void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(CheckPasswordTest, ComparesDigests) {
    const auto& c = GetParam();
    EXPECT_EQ(CheckPassword(c.password, c.expected), c.accepted);
}

// The malformed cases derive from this text: left(63) drops just the last digit, so a comparison
// that stopped at the shorter length would wrongly accept it.
const QByteArray kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The lambda turns the name field into the test's suffix, so names must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckPasswordTest,
    ::testing::Values(PasswordCase{"Exact", "abc", kAbcDigest, true},
                      PasswordCase{"OtherCase", "ABC", kAbcDigest, false},
                      PasswordCase{"TrailingBlank", "abc ", kAbcDigest, false},
                      PasswordCase{"Empty", "", kAbcDigest, false},
                      // The digest of the empty text is an ordinary digest, not a wildcard.
                      PasswordCase{
                          "EmptyAgainstItsDigest", "",
                          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", true},
                      // The comparison is byte for byte: an upper-case digest never matches.
                      PasswordCase{"UpperCaseDigest", "abc", kAbcDigest.toUpper(), false},
                      PasswordCase{"ShortDigest", "abc", kAbcDigest.left(63), false},
                      PasswordCase{"EmptyDigest", "abc", QByteArray(), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CheckPassword, DevelopmentPasswordsOpenOnlyTheirOwnGate) {
    const QString engineering = QStringLiteral("velmora-engineering");
    const QString unsafeMode = QStringLiteral("velmora-unsafe-mode");
    // The engineering digest alone decides whether the test is skipped.
    if (EngineeringPasswordDigest() != PasswordDigestHex(engineering)) {
        GTEST_SKIP() << "built with non-development password digests";
    }
    EXPECT_TRUE(CheckPassword(engineering, EngineeringPasswordDigest()));
    EXPECT_TRUE(CheckPassword(unsafeMode, UnsafeModePasswordDigest()));
    // The crossed checks catch two digests that were swapped or made equal.
    EXPECT_FALSE(CheckPassword(engineering, UnsafeModePasswordDigest()));
    EXPECT_FALSE(CheckPassword(unsafeMode, EngineeringPasswordDigest()));
}

} // namespace
} // namespace velmora::machine
