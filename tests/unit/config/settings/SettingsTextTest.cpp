/*
 * Checks the text layer of the settings, working on strings and byte arrays without any file. A
 * lookup goes in two steps: FindSectionBody gives the position where a section's lines start, and
 * FindValue searches from there and gives the span of the value. SetValue takes the same position
 * and edits the text in place, so positions found earlier may no longer fit afterwards. Decoding
 * and encoding turn the text from and to the bytes of a settings file, and the validation
 * functions keep out names and values that would not read back.
 */
#include "config/settings/SettingsText.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

// Both sections have the key k with different values, so a search or an edit in the wrong section
// shows.
const QString kTwoSections = QStringLiteral("[A]\r\nk=1\r\n[B]\r\nk=2\r\n");

// Chains the two lookups and gives no value when either the section or the key is absent. An
// existing key with nothing behind the equals sign gives an empty string instead, so the two cases
// stay apart.
std::optional<QString> Get(const QString& text, const QString& section, const QString& key) {
    const auto body = FindSectionBody(text, section);
    if (!body) {
        return std::nullopt;
    }
    const auto span = FindValue(text, *body, key);
    if (!span) {
        return std::nullopt;
    }
    return text.mid(span->start, span->length);
}

struct LookupCase {
    const char* name;
    QString text;
    QString section;
    QString key;
    std::optional<QString> expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SettingsLookup, FindsTheValueOfTheRightSection) {
    const auto& c = GetParam();
    EXPECT_EQ(Get(c.text, c.section, c.key), c.expected);
}

// Only blanks and tabs may stand before a header on its line. The key is everything up to the
// first equals sign, compared exactly: "k =1" has the key "k " and is not found as k, while "k=
// a=b " gives the value " a=b " with its blanks. A section ends at the next header, so k from
// section B must not be found in A. The expected QString() matches because Qt treats null and
// empty strings as equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLookup,
    ::testing::Values(
        LookupCase{"SecondSection", kTwoSections, "B", "k", QStringLiteral("2")},
        LookupCase{"FirstSectionStopsAtNextHeader", QStringLiteral("[A]\r\nx=1\r\n[B]\r\nk=2\r\n"),
                   "A", "k", std::nullopt},
        LookupCase{"IndentedHeader", QStringLiteral("x=0\r\n  \t[A]\r\nk=1\r\n"), "A", "k",
                   QStringLiteral("1")},
        LookupCase{"HeaderAfterOtherText", QStringLiteral("x[A]\r\nk=1\r\n"), "A", "k",
                   std::nullopt},
        // The indented header of B ends section A just as it is found as a header.
        LookupCase{"IndentedHeaderEndsSection", QStringLiteral("[A]\r\n  [B]\r\nk=2\r\n"), "A", "k",
                   std::nullopt},
        LookupCase{"HeaderIsCaseSensitive", kTwoSections, "a", "k", std::nullopt},
        LookupCase{"KeyIsCaseSensitive", kTwoSections, "A", "K", std::nullopt},
        LookupCase{"KeyNotTrimmed", QStringLiteral("[A]\r\nk =1\r\n"), "A", "k", std::nullopt},
        LookupCase{"KeyPrefixIsNotTheKey", QStringLiteral("[A]\r\nkey=1\r\nk=2\r\n"), "A", "k",
                   QStringLiteral("2")},
        LookupCase{"ValueKeepsBlanksAndEquals", QStringLiteral("[A]\r\nk= a=b \r\n"), "A", "k",
                   QStringLiteral(" a=b ")},
        LookupCase{"EmptyValue", QStringLiteral("[A]\r\nk=\r\n"), "A", "k", QString()},
        LookupCase{"LastLineWithoutLineEnd", QStringLiteral("[A]\r\nk=C:/cfg/m.configxml"), "A",
                   "k", QStringLiteral("C:/cfg/m.configxml")},
        LookupCase{"HeaderOnLastLine", QStringLiteral("[A]"), "A", "k", std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SettingsSetValue, ChangesOnlyTheSelectedSection) {
    QString text = QStringLiteral("[A]\r\nk=1\r\n[B]\r\nk=2\r\n");
    EXPECT_TRUE(SetValue(text, *FindSectionBody(text, "A"), "k", "3"));
    EXPECT_EQ(text, QStringLiteral("[A]\r\nk=3\r\n[B]\r\nk=2\r\n"));
}

TEST(SettingsSetValue, InsertsAnAbsentKeyAsTheFirstLineOfItsSection) {
    QString text = QStringLiteral("[A]\r\nx=1\r\n[B]\r\n");
    // The entry goes directly behind the header line, which keeps it inside section A whatever
    // follows. The position is dereferenced without a check, so the section must exist.
    EXPECT_TRUE(SetValue(text, *FindSectionBody(text, "A"), "k", "v"));
    EXPECT_EQ(text, QStringLiteral("[A]\r\nk=v\r\nx=1\r\n[B]\r\n"));
}

TEST(SettingsSetValue, SameValueLeavesTheTextUnchanged) {
    QString text = kTwoSections;
    // The result says whether the text was changed, not whether the key was found.
    EXPECT_FALSE(SetValue(text, *FindSectionBody(text, "B"), "k", "2"));
    EXPECT_EQ(text, kTwoSections);
}

TEST(SettingsSetValue, ValueOfOtherLengthIsReplacedInPlace) {
    QString text = kTwoSections;
    // The new value is two characters longer, so everything behind it moves; the header of B must
    // still start its own line.
    EXPECT_TRUE(SetValue(text, *FindSectionBody(text, "A"), "k", "100"));
    EXPECT_EQ(text, QStringLiteral("[A]\r\nk=100\r\n[B]\r\nk=2\r\n"));
}

TEST(SettingsSetValue, HeaderWithoutLineEndGetsOneBeforeTheEntry) {
    QString text = QStringLiteral("[A]");
    // A header that ends the text still counts as a section. Without the added line end the entry
    // would join the header's line as "[A]k=v" and could not be found.
    EXPECT_TRUE(SetValue(text, *FindSectionBody(text, "A"), "k", "v"));
    EXPECT_EQ(text, QStringLiteral("[A]\r\nk=v\r\n"));
    EXPECT_EQ(Get(text, "A", "k"), QStringLiteral("v"));
}

TEST(SettingsAppendSection, AddsAHeaderLineAfterTheText) {
    QString text = QStringLiteral("[A]\r\nk=1\r\n");
    // The text has 10 characters and the header with its two line ends adds 15, so the returned
    // position is 25, the new end of the text. It can be used as a section body without another
    // search.
    const qsizetype body = AppendSection(text, "Open/Save");
    EXPECT_EQ(text, QStringLiteral("[A]\r\nk=1\r\n\r\n[Open/Save]\r\n"));
    EXPECT_EQ(body, text.size());
    EXPECT_EQ(FindSectionBody(text, "Open/Save"), body);
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    // No value means the file is unusable, which is different from a file with little text.
    std::optional<QString> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SettingsDecode, ReadsUtf16LeBehindTheByteOrderMark) {
    const auto& c = GetParam();
    EXPECT_EQ(DecodeSettingsFile(c.bytes), c.expected);
}

// The lengths are explicit because the literals contain NUL bytes. B5 00 and 3A 04 are read low
// byte first as U+00B5 and U+043A. A zero unit ends the text, and as the first unit it makes the
// whole file unusable. A single byte left at the end is taken as a unit with a zero high byte, so
// "x" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDecode,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), std::nullopt},
        DecodeCase{"MarkOnly", QByteArray("\xFF\xFE", 2), std::nullopt},
        DecodeCase{"Text", QByteArray("\xFF\xFE[\0A\0]\0", 8), QStringLiteral("[A]")},
        DecodeCase{"NonLatin", QByteArray("\xFF\xFE\xB5\x00\x3A\x04", 6), QStringLiteral("µк")},
        DecodeCase{"NoMark", QByteArray("[\0A\0]\0", 6), std::nullopt},
        DecodeCase{"BigEndianMark", QByteArray("\xFE\xFF\0[", 4), std::nullopt},
        DecodeCase{"FirstUnitNul", QByteArray("\xFF\xFE\0\0[\0", 6), std::nullopt},
        DecodeCase{"EndsAtNul", QByteArray("\xFF\xFEk\0\0\0x\0", 8), QStringLiteral("k")},
        DecodeCase{"OddTrailingByte", QByteArray("\xFF\xFEk\0x", 5), QStringLiteral("kx")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SettingsEncode, WritesTheMarkOnlyBeforeText) {
    // Empty text gives no bytes at all, not even the mark, and such a file decodes as unusable.
    // For "[A]" with its line end the result is 2 + 5 * 2 = 12 bytes.
    EXPECT_TRUE(EncodeSettingsFile(QString()).isEmpty());
    EXPECT_EQ(EncodeSettingsFile(QStringLiteral("[A]\r\n")),
              QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0", 12));
    const QString text = QStringLiteral("[Open/Save]\r\nTuneConfigPath=D:/µ/x.configxml\r\n");
    EXPECT_EQ(DecodeSettingsFile(EncodeSettingsFile(text)), text);
}

TEST(SettingsValidation, RefusesWhatWouldBreakTheLineStructure) {
    EXPECT_TRUE(IsValidKey("TuneConfigPath"));
    EXPECT_FALSE(IsValidKey(""));
    // A lookup splits at the first equals sign, so an entry with this key would read back as the
    // key a.
    EXPECT_FALSE(IsValidKey("a=b"));
    EXPECT_FALSE(IsValidKey("a\r\nb"));
    // Leading blanks do not hide a bracket: a line starting like this could be taken for a header.
    EXPECT_FALSE(IsValidKey(" [x"));
    EXPECT_TRUE(IsValidValue(""));
    // A bracket is harmless in a value because the key and the equals sign always stand before it
    // on the line.
    EXPECT_TRUE(IsValidValue("a=b [c]"));
    EXPECT_FALSE(IsValidValue("x\r\n[Other]"));
    // Decoding stops at a NUL, so everything behind this value would be lost on the next read.
    EXPECT_FALSE(IsValidValue(QString(QChar(u'\0'))));
    EXPECT_FALSE(IsValidSectionName(""));
    EXPECT_FALSE(IsValidSectionName("a\nb"));
}

} // namespace
} // namespace velmora::config
