// The writer's file form and the round trip through the reader.
#include "xml/SAXWriter.h"

#include "support/TempDir.h"
#include "xml/XmlReader.h"

#include <QFile>
#include <gtest/gtest.h>

namespace xmlc {
namespace {

// Builds a small element tree, writes it as XML and checks the bytes, or reads them back and
// compares the trees. The sample mixes attributes, text that needs escaping, nesting and an empty
// element, so one document covers the written forms. Other tests drive SAXWriter directly, where
// Finish returns the bytes, or go through WriteDocument and a temporary folder.
Document SampleDocument() {
    auto root = MakeElement("root");
    AddAttribute(*root, "version", "1.0");
    AddAttribute(*root, "xmlns", "urn:example");
    AddChild(*root, "name", "a < b & \"c\"");
    auto group = AddChild(*root, "group");
    AddChild(*group, "value", "12.5");
    AddChild(*group, "empty");
    return {root};
}

TEST(SAXWriter, ExactFileForm) {
    const QByteArray bytes = SerializeDocument(SampleDocument());
    // The bytes open with a UTF-8 byte order mark. Each level adds one tab, an element with text
    // alone stays on one line, and quotes are escaped in text as well.
    const QByteArray expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<root version=\"1.0\" xmlns=\"urn:example\">\r\n"
        "\t<name>a &lt; b &amp; &quot;c&quot;</name>\r\n"
        "\t<group>\r\n"
        "\t\t<value>12.5</value>\r\n"
        "\t\t<empty/>\r\n"
        "\t</group>\r\n"
        "</root>\r\n";
    EXPECT_EQ(bytes, expected);
}

TEST(SAXWriter, EveryLineEndsWithCrLf) {
    const QByteArray bytes = SerializeDocument(SampleDocument());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // Ends the test before bytes[i - 1] could be read at index -1.
            ASSERT_GT(i, 0);
            EXPECT_EQ(bytes[i - 1], '\r');
        }
    }
}

TEST(SAXWriter, EmptyTextWritesNoCharacterData) {
    SAXWriter writer;
    writer.StartElement("a");
    writer.Characters("");
    writer.EndElement();
    // Empty text must not count as content, or the element would be written as a start and end tag
    // pair.
    EXPECT_TRUE(writer.Finish().contains("<a/>"));
}

TEST(SAXWriter, FinishClosesOpenElements) {
    SAXWriter writer;
    writer.StartElement("a");
    writer.StartElement("b");
    // Both elements are still open here; the parse below succeeds only if they were closed in the
    // right order.
    const QByteArray bytes = writer.Finish();
    Document roots;
    ASSERT_TRUE(ParseText(bytes, roots));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->children[0]->name, QStringLiteral("b"));
}

TEST(SAXWriter, FileRoundTripGivesTheSameTree) {
    velmora::test::TempDir dir;
    const Document written = SampleDocument();
    ASSERT_TRUE(WriteDocument(dir.File("doc.xml"), written));
    Document read;
    ASSERT_TRUE(ParseFile(dir.File("doc.xml"), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(SameTree(*read[0], *written[0]));
}

TEST(SAXWriter, TextWithLineBreakSurvivesTheRoundTrip) {
    auto root = MakeElement("r", "one\ntwo");
    Document read;
    ASSERT_TRUE(ParseText(SerializeDocument({root}), read));
    // XML readers turn a CR LF pair into a single LF, so a bare line feed is expected whichever
    // line ending was written.
    EXPECT_EQ(read[0]->text, QStringLiteral("one\ntwo"));
}

TEST(WriteDocument, UnwritablePathFailsAndLeavesNothing) {
    velmora::test::TempDir dir;
    QString error;
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(WriteDocument(dir.File("missing/doc.xml"), SampleDocument(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.File("missing/doc.xml")));
}

TEST(WriteDocument, ReplacesAnExistingFile) {
    velmora::test::TempDir dir;
    QFile old(dir.File("doc.xml"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the sample document, so old bytes left at the end would show in the comparison.
    old.write(QByteArray(10000, 'x'));
    old.close();
    ASSERT_TRUE(WriteDocument(dir.File("doc.xml"), SampleDocument()));
    QFile file(dir.File("doc.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), SerializeDocument(SampleDocument()));
}

} // namespace
} // namespace xmlc
