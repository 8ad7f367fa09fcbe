// Reading documents into the element tree: the text rules, names, and refusing DTDs.
#include "xml/XmlReader.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace xmlc {
namespace {

// Parses XML from memory or from files and checks the resulting tree, or the refusal and its
// message. Parse serves the tests whose input must be accepted; as it returns a value it can only
// note a failure and go on, so callers check the number of roots before indexing. The refusal
// tests call ParseText or ParseFile directly and expect false with empty roots or an error text.
// Limits on depth, attribute count and file size are tried with generated input.
Document Parse(const char* text) {
    Document roots;
    EXPECT_TRUE(ParseText(QByteArray(text), roots)) << text;
    return roots;
}

// The label becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores.
struct TextCase {
    const char* label;
    const char* document;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

class TextRules : public testing::TestWithParam<TextCase> {};

TEST_P(TextRules, RootTextIsTrimmedAtBothEnds) {
    const Document roots = Parse(GetParam().document);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->text, QString::fromUtf8(GetParam().text));
}

// Pieces split by an entity, a CDATA section or a comment are joined first and trimmed afterwards.
// So " x " and " y " around a comment make " x  y ", which ends as "x  y" with both inner blanks
// kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRules,
    testing::Values(TextCase{"Plain", "<a>x</a>", "x"},
                    TextCase{"BlanksAround", "<a> \t\r\n x y \n\t</a>", "x y"},
                    TextCase{"InnerRunsKept", "<a>x   y</a>", "x   y"},
                    TextCase{"LineBreakOnly", "<a>\r\n</a>", ""}, TextCase{"Empty", "<a/>", ""},
                    TextCase{"EntitiesJoinPieces", "<a> 1 &amp; 2 </a>", "1 & 2"},
                    TextCase{"CdataJoins", "<a> x<![CDATA[ <y> ]]></a>", "x <y>"},
                    TextCase{"CommentBetweenPieces", "<a> x <!--c--> y </a>", "x  y"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(XmlReader, MixedContentKeepsLastTextRunAndTheChild) {
    const Document roots = Parse("<a> first <b/> second </a>");
    ASSERT_EQ(roots.size(), 1u);
    // Text starts afresh after a child element, so "first" is dropped and only the run after <b/>
    // remains.
    EXPECT_EQ(roots[0]->text, QStringLiteral("second"));
    ASSERT_EQ(roots[0]->children.size(), 1u);
    EXPECT_EQ(roots[0]->children[0]->name, QStringLiteral("b"));
    EXPECT_TRUE(roots[0]->children[0]->text.isEmpty());
}

TEST(XmlReader, QualifiedNamesAndAttributesAsWritten) {
    // Prefixes stay part of the names and xmlns:p is an ordinary attribute. The prefix q is not
    // declared anywhere, yet the document is accepted.
    const Document roots =
        Parse("<p:root xmlns:p=\"urn:x\" version=\"1.0\"><p:child q:a=\"v\">t</p:child></p:root>");
    ASSERT_EQ(roots.size(), 1u);
    const XmlElement& root = *roots[0];
    EXPECT_EQ(root.name, QStringLiteral("p:root"));
    ASSERT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(root.attributes[0]->name, QStringLiteral("xmlns:p"));
    EXPECT_EQ(root.attributes[1]->name, QStringLiteral("version"));
    EXPECT_EQ(root.attributes[1]->value, QStringLiteral("1.0"));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->name, QStringLiteral("p:child"));
    EXPECT_EQ(root.children[0]->attributes[0]->name, QStringLiteral("q:a"));
}

TEST(XmlReader, ChildrenKeepDocumentOrder) {
    const Document roots = Parse("<r><c>1</c><b>2</b><c>3</c></r>");
    ASSERT_EQ(roots[0]->children.size(), 3u);
    // With children grouped by name the second c would move to index 1 and b, with the text "2",
    // would stand here.
    EXPECT_EQ(roots[0]->children[2]->text, QStringLiteral("3"));
}

class Refused : public testing::TestWithParam<const char*> {};

TEST_P(Refused, ParseFailsWithEmptyRootsAndAMessage) {
    // Starts with a leftover root, so a refusal that did not empty the output would be noticed.
    Document roots{MakeElement("stale")};
    QString error;
    EXPECT_FALSE(ParseText(QByteArray(GetParam()), roots, &error));
    EXPECT_TRUE(roots.empty());
    EXPECT_FALSE(error.isEmpty());
}

// Covers empty input, missing and mismatched end tags, two roots, plain text, a repeated
// attribute, document type declarations with and without an entity, and an undefined entity.
INSTANTIATE_TEST_SUITE_P(Documents, Refused,
                         testing::Values("", "<a>", "<a></b>", "<a/><b/>", "not xml",
                                         "<a x='1' x='2'/>",
                                         "<!DOCTYPE a [<!ENTITY e 'boom'>]><a>&e;</a>",
                                         "<!DOCTYPE a SYSTEM 'http://example.invalid/a.dtd'><a/>",
                                         "<a>&undefined;</a>"));

// An external entity naming a local file must neither be read nor reach the tree.
TEST(XmlReader, ExternalEntityIsNeverResolved) {
    velmora::test::TempDir dir;
    QFile secret(dir.File("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the refusal cannot come from a missing target.
    secret.write("SECRET");
    secret.close();
    const QByteArray document = "<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" +
                                dir.File("secret.txt").toUtf8() + "'>]><a>&x;</a>";
    Document roots;
    EXPECT_FALSE(ParseText(document, roots));
    EXPECT_TRUE(roots.empty());
}

TEST(XmlReader, FileWithBomAndDeclaration) {
    velmora::test::TempDir dir;
    QFile file(dir.File("doc.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The byte order mark and the declaration must not get in the way of the root, and the bytes
    // C3 A9 must arrive as one accented letter.
    file.write("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
               "<r a=\"1\">\r\n\t<c>\xC3\xA9t\xC3\xA9</c>\r\n</r>\r\n");
    file.close();
    Document roots;
    ASSERT_TRUE(ParseFile(dir.File("doc.xml"), roots));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->children[0]->text, QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
}

TEST(XmlReader, OversizedFileIsRefusedUnread) {
    velmora::test::TempDir dir;
    QFile file(dir.File("big.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing gives the file a length of 17 MiB, 17,825,792 bytes, without writing that much
    // data.
    ASSERT_TRUE(file.resize(17 << 20));
    file.close();
    Document roots;
    QString error;
    EXPECT_FALSE(ParseFile(dir.File("big.xml"), roots, &error));
    EXPECT_TRUE(error.contains("larger than"));
}

QByteArray Nested(int depth) {
    // A depth of 2 gives <e><e></e></e>.
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}

QByteArray WithAttributes(int count) {
    QByteArray tag("<r");
    for (int i = 0; i < count; ++i) {
        // The names are numbered because a repeated attribute would be refused for that reason
        // instead: a count of 2 gives <r a0="0" a1="1"/>.
        tag += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    }
    return tag + "/>";
}

// Hostile shapes that are well formed: refused quickly with a reason, never a crash.
TEST(XmlReader, RefusesDeepNestingAndAttributeFloods) {
    // Each limit is passed once by a huge amount and once by a single step, 33 levels or 257
    // attributes, which pins down the exact boundary.
    const struct {
        const char* name;
        QByteArray document;
        const char* error;
    } cases[] = {
        {"175,000 nested elements", Nested(175000), "nested more than 32 levels"},
        {"one level too deep", Nested(kMaxElementDepth + 1), "nested more than 32 levels"},
        {"100,000 attributes", WithAttributes(100000), "more than 256 attributes"},
        {"257 attributes", WithAttributes(257), "more than 256 attributes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document roots;
        QString error;
        EXPECT_FALSE(ParseText(c.document, roots, &error));
        EXPECT_TRUE(roots.empty());
        // Checking the message shows that the intended limit stopped the parse and not some other
        // error.
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
}

TEST(XmlReader, AcceptsTheDeepestAndWidestAllowedShapes) {
    Document roots;
    // Exactly 32 levels and 256 attributes still pass. The same roots serve for each parse, since
    // a new one replaces the earlier tree.
    ASSERT_TRUE(ParseText(Nested(kMaxElementDepth), roots));
    ASSERT_TRUE(ParseText(WithAttributes(256), roots));
    EXPECT_EQ(roots.at(0)->attributes.size(), 256u);
    // Quoted "=" signs and text between tags are not attributes.
    ASSERT_TRUE(
        ParseText("<r a='" + QByteArray(1000, '=') + "'>" + QByteArray(1000, '=') + "</r>", roots));
}

TEST(XmlElement, AVeryDeepTreeIsFreedWithoutRecursion) {
    auto root = MakeElement("e");
    // A plain pointer is enough to walk down, because each parent keeps its new child alive.
    XmlElement* last = root.get();
    for (int i = 0; i < 1000000; ++i) {
        last = AddChild(*last, "e").get();
    }
    root.reset(); // a recursive release would overflow the stack here
    SUCCEED();
}

TEST(XmlReader, NonRegularFilesAreRefused) {
    velmora::test::TempDir dir;
    // A device like this supplies bytes without end, so reading until the end would not finish.
    // The link has an ordinary name, so the type of its target must be checked.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.File("zero.configxml")));
    Document roots;
    QString error;
    EXPECT_FALSE(ParseFile(dir.File("zero.configxml"), roots, &error));
    EXPECT_TRUE(error.contains("not a regular file"));
    // A directory is refused as well.
    EXPECT_FALSE(ParseFile(dir.Path(), roots, &error));
}

TEST(XmlReader, MissingFileFails) {
    velmora::test::TempDir dir;
    Document roots;
    QString error;
    EXPECT_FALSE(ParseFile(dir.File("absent.xml"), roots, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace xmlc
