// The controller's log text decoded as a terminal shows it: colour sequences become styles,
// every other escape sequence and control character is dropped, and a piece may end anywhere.
#include "machine/console/LogText.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

// Sets the foreground alone and leaves the other members at their defaults, so a comparison with
// it also fails when a background or an attribute was set by mistake.
TextStyle Fg(Rgb rgb) {
    TextStyle style;
    style.foreground = rgb;
    return style;
}

TextStyle Bg(Rgb rgb) {
    TextStyle style;
    style.background = rgb;
    return style;
}

// Starts from Fg and adds bold, because a sequence such as 1;31 must give both at once.
TextStyle BoldFg(Rgb rgb) {
    TextStyle style = Fg(rgb);
    style.bold = true;
    return style;
}

// Builds a new decoder for each call, so neither a style nor an unfinished sequence reaches the
// next case. The tables expect no added line breaks with maxLine at 0.
std::vector<StyledRun> DecodeWhole(const std::string& bytes, qsizetype maxLine = 0) {
    LogTextDecoder decoder(maxLine);
    return decoder.Decode(bytes);
}

// The runs of several pieces as one list, adjacent runs of a style joined.
std::vector<StyledRun> Joined(const std::vector<std::vector<StyledRun>>& pieces) {
    std::vector<StyledRun> all;
    for (const auto& runs : pieces) {
        for (const StyledRun& run : runs) {
            // Only neighbours are joined, never runs further apart. A green "ok" cut after the "o"
            // comes back as two green runs and becomes one "ok" again, while green, plain, green
            // stays three runs.
            if (!all.empty() && all.back().style == run.style) {
                all.back().text += run.text;
            } else {
                all.push_back(run);
            }
        }
    }
    return all;
}

// Writes each run as its style in brackets followed by its text, so a failed comparison can be
// read. Bold red "fault" becomes "[fg=cd0000 b]fault" and plain text "[]fault". The brackets also
// show where runs split: "[]a[]b" is not equal to "[]ab".
std::string Show(const std::vector<StyledRun>& runs) {
    std::string out;
    for (const StyledRun& run : runs) {
        const TextStyle& s = run.style;
        out += "[";
        // Tests whether a colour is set, not its value, so black prints as fg=0 and differs from
        // no colour at all.
        if (s.foreground) {
            out += "fg=" + QString::number(*s.foreground, 16).toStdString() + " ";
        }
        if (s.background) {
            out += "bg=" + QString::number(*s.background, 16).toStdString() + " ";
        }
        out += s.bold ? "b" : "";
        out += s.italic ? "i" : "";
        out += s.underline ? "u" : "";
        out += s.inverse ? "r" : "";
        out += "]" + run.text.toStdString();
    }
    return out;
}

// The bytes are a std::string, not a C string, so that a case can hold a NUL in its middle by
// giving the length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<StyledRun> runs;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name when
// a test fails. Without it the failure would show a dump of the object's raw bytes. The generated
// test names are still plain indices.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// One fixture for both tables below, so the colour cases and the dropped sequences run through the
// same test body.
class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheRunsATerminalWouldShow) {
    const DecodeCase& c = GetParam();
    const std::vector<StyledRun> runs = DecodeWhole(c.bytes);
    // Compares the division into runs as well as the text: a dropped sequence between two
    // characters of one style must not split them, as "ab" in the Dropped table shows.
    EXPECT_EQ(Show(runs), Show(c.runs));
}

const TextStyle kPlain;
// What codes 31, 32 and 33 are expected to give. The bright code 91 gives 0xFF0000 instead, so the
// two reds cannot be mistaken for each other.
constexpr Rgb kRed = 0xCD0000;
constexpr Rgb kGreen = 0x00CD00;
constexpr Rgb kYellow = 0xCDCD00;

// A carriage return before a line feed vanishes, but one before text stays, because the line is
// then rewritten. Extended colours come with semicolons or colons: 38:5:21 is table entry 21, the
// full blue 0x0000FF, and 38:2::10:20:30 has an empty field before the red, giving 0x0A141E. An
// incomplete 38;5 leaves the red set before it. A number too long for an integer is ignored like
// an unknown code, and the 32 after it still applies.
INSTANTIATE_TEST_SUITE_P(
    Colours, DecodeTable,
    ::testing::Values(
        DecodeCase{"PlainLinesKeepTheirBreaksAndLoseTheirCarriageReturns",
                   "boot\r\nready\r\n",
                   {{QStringLiteral("boot\nready\n"), kPlain}}},
        DecodeCase{"ACarriageReturnBeforeTextRewritesTheLine",
                   "load 50%\rload 100%\r\n",
                   {{QStringLiteral("load 50%\rload 100%\n"), kPlain}}},
        DecodeCase{"ACarriageReturnKeepsTheColourOfTheTextAfterIt",
                   "wait\r\x1b[K\x1b[32mdone",
                   {{QStringLiteral("wait"), kPlain}, {QStringLiteral("\rdone"), Fg(kGreen)}}},
        DecodeCase{"ColourThenReset",
                   "\x1b[32mok\x1b[0m done",
                   {{QStringLiteral("ok"), Fg(kGreen)}, {QStringLiteral(" done"), kPlain}}},
        DecodeCase{"BoldRedAsTheControllerMarksAnError",
                   "\x1b[1;31mfault\x1b[0m",
                   {{QStringLiteral("fault"), BoldFg(kRed)}}},
        DecodeCase{"EmptySequenceResets",
                   "\x1b[33mw\x1b[mx",
                   {{QStringLiteral("w"), Fg(kYellow)}, {QStringLiteral("x"), kPlain}}},
        DecodeCase{"DefaultForegroundKeepsBold",
                   "\x1b[1;33ma\x1b[39mb\x1b[22mc",
                   {{QStringLiteral("a"), BoldFg(kYellow)},
                    {QStringLiteral("b"),
                     [] {
                         // Code 39 takes back the foreground only, so "b" is bold without a colour
                         // until 22 ends the bold.
                         TextStyle s;
                         s.bold = true;
                         return s;
                     }()},
                    {QStringLiteral("c"), kPlain}}},
        DecodeCase{"BrightForegroundAndBackgrounds",
                   "\x1b[91ma\x1b[0;44mb\x1b[0;102mc",
                   {{QStringLiteral("a"), Fg(0xFF0000)},
                    {QStringLiteral("b"), Bg(0x0000EE)},
                    {QStringLiteral("c"), Bg(0x00FF00)}}},
        DecodeCase{"TableAndTrueColourWithSemicolons",
                   "\x1b[38;5;196ma\x1b[38;2;1;2;3;48;5;244mb",
                   {{QStringLiteral("a"), Fg(0xFF0000)},
                    {QStringLiteral("b"),
                     [] {
                         // One sequence sets both colours: 38;2 uses up the three numbers 1, 2 and
                         // 3, and reading must go on at 48. Entry 244 is a grey, 8 + 10 * (244 -
                         // 232) = 128, hence 0x808080.
                         TextStyle s = Fg(0x010203);
                         s.background = 0x808080;
                         return s;
                     }()}}},
        DecodeCase{"TableAndTrueColourWithColons",
                   "\x1b[38:5:21ma\x1b[38:2::10:20:30mb",
                   {{QStringLiteral("a"), Fg(0x0000FF)}, {QStringLiteral("b"), Fg(0x0A141E)}}},
        DecodeCase{"AnExtendedColourCutShortChangesNothing",
                   "\x1b[31m\x1b[38;5mx",
                   {{QStringLiteral("x"), Fg(kRed)}}},
        DecodeCase{"InverseUnderlineItalicAndTheirEnds",
                   "\x1b[7;4;3ma\x1b[27;24;23mb",
                   {{QStringLiteral("a"),
                     [] {
                         // Codes 7, 4 and 3 set these three, and 27, 24 and 23 end them one by
                         // one, so "b" is plain without a full reset.
                         TextStyle s;
                         s.inverse = true;
                         s.underline = true;
                         s.italic = true;
                         return s;
                     }()},
                    {QStringLiteral("b"), kPlain}}},
        DecodeCase{"UnknownCodesAreIgnored", "\x1b[5;31;53mx", {{QStringLiteral("x"), Fg(kRed)}}},
        DecodeCase{"HugeNumbersDoNotOverflow",
                   "\x1b[99999999999999999999;32mx",
                   {{QStringLiteral("x"), Fg(kGreen)}}}));

// A private marker or an intermediate byte such as the space in "31 m" makes a different sequence,
// so no colour follows. A line break ends an unfinished sequence or title and is kept itself, so
// one damaged sequence cannot swallow the following lines. Some literals are split in two because
// a hex escape takes in each hex digit after it: "\x7f" joined to "b" would be one escape. The
// control character case gives its length, 8, since the NUL would otherwise end the string; its
// tab is kept.
INSTANTIATE_TEST_SUITE_P(Dropped, DecodeTable,
                         ::testing::Values(DecodeCase{"CursorAndScreenSequences",
                                                      "\x1b[2J\x1b[H\x1b[10;5Hhere\x1b[K",
                                                      {{QStringLiteral("here"), kPlain}}},
                                           DecodeCase{"PrivateModesAndReplies",
                                                      "\x1b[?25l\x1b[>0cx\x1b[?25h",
                                                      {{QStringLiteral("x"), kPlain}}},
                                           DecodeCase{
                                               "AnSgrWithAPrivateMarkerOrIntermediateIsNoColour",
                                               "\x1b[?31ma\x1b[31 mb",
                                               {{QStringLiteral("ab"), kPlain}}},
                                           DecodeCase{"WindowTitleEndedByBel",
                                                      "\x1b]0;RE2 console\x07text",
                                                      {{QStringLiteral("text"), kPlain}}},
                                           DecodeCase{"HyperlinkEndedByStringTerminator",
                                                      "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\",
                                                      {{QStringLiteral("link"), kPlain}}},
                                           DecodeCase{"DeviceControlString",
                                                      "\x1bPq#0;2;0;0;0\x1b\\after",
                                                      {{QStringLiteral("after"), kPlain}}},
                                           DecodeCase{"TwoCharacterAndCharsetSequences",
                                                      "\x1b"
                                                      "7\x1b(Bx\x1b"
                                                      "8\x1b=",
                                                      {{QStringLiteral("x"), kPlain}}},
                                           DecodeCase{"ControlCharacters",
                                                      std::string("a\x07\x08\x00\x7f"
                                                                  "b\tc",
                                                                  8),
                                                      {{QStringLiteral("ab\tc"), kPlain}}},
                                           DecodeCase{"ABrokenSequenceKeepsTheLineBreakThatEndsIt",
                                                      "\x1b[31\nnext",
                                                      {{QStringLiteral("\nnext"), kPlain}}},
                                           DecodeCase{"AnUnterminatedTitleEndsAtTheLineBreak",
                                                      "\x1b]0;lost title\nline",
                                                      {{QStringLiteral("\nline"), kPlain}}},
                                           DecodeCase{"EscapeBeforeTextIsNoSequence",
                                                      "\x1b\xc3\xa9t\x1b\x1b[32mg",
                                                      {{QStringLiteral("\u00e9t"), kPlain},
                                                       {QStringLiteral("g"), Fg(kGreen)}}},
                                           DecodeCase{"AnOverlongSequenceIsReadToItsEndAndDropped",
                                                      "\x1b[" + std::string(500, '1') + "mx",
                                                      {{QStringLiteral("x"), kPlain}}}));

// The controller's pieces end wherever 256 bytes end: inside a sequence, between ESC and '[',
// or inside a UTF-8 character. Cut anywhere, the text decodes as it does whole.
TEST(LogTextDecoder, APieceMayEndAnywhere) {
    // Together these hold the places where a cut hurts: sequences with several numbers, titles
    // ended by BEL and by ESC with a backslash, characters of two, three and four UTF-8 bytes, a
    // carriage return parted from its line feed, and one with nothing after it.
    const std::vector<std::string> texts = {
        "\x1b[1;31mE-stop activated\x1b[0m\r\n\x1b[32mok\x1b[0m",
        "\x1b]0;title\x07T\xc3\xa9st \xe2\x82\xac \xf0\x9f\x94\xa7 \x1b[38;2;1;2;3mrgb\x1b[m",
        "\x1b]8;;u\x1b\\link\x1b[?25l\x1b(B.",
        "10%\r\x1b[2K\x1b[33m20%\x1b[0m\r\nend\r",
    };
    for (const std::string& text : texts) {
        const std::string whole = Show(DecodeWhole(text));
        // The first cut visits each position inside the text. The second starts at the same place,
        // which makes the middle piece empty, and moves on by three to keep the number of pairs
        // down.
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            for (std::size_t second = cut; second < text.size(); second += 3) {
                // All three pieces go through one decoder, which has to remember the style and an
                // unfinished sequence or character between calls. A new one for each pair of cuts
                // keeps the pairs independent.
                LogTextDecoder decoder;
                const auto a = decoder.Decode(text.substr(0, cut));
                const auto b = decoder.Decode(text.substr(cut, second - cut));
                const auto c = decoder.Decode(text.substr(second));
                // Joined first, since a cut within text of one style may give two runs where the
                // whole text gives one.
                ASSERT_EQ(Show(Joined({a, b, c})), whole)
                    << "cut at " << cut << " and " << second << " of " << Show(DecodeWhole(text));
            }
        }
    }
}

TEST(LogTextDecoder, StyleCarriesOverToTheNextPiece) {
    LogTextDecoder decoder;
    // A piece that holds only a sequence gives no run, yet its colour must be remembered for text
    // that comes later.
    EXPECT_TRUE(decoder.Decode("\x1b[33m").empty());
    EXPECT_EQ(decoder.Style(), Fg(kYellow));
    EXPECT_EQ(Show(decoder.Decode("warm")), Show({{QStringLiteral("warm"), Fg(kYellow)}}));
}

// A line that never ends is broken at the limit (never inside a surrogate pair); a line break
// starts the count again.
TEST(LogTextDecoder, LongLinesAreBrokenAtTheLimit) {
    // The count carries over from piece to piece, so the calls on this decoder build on each other
    // and their order matters.
    LogTextDecoder decoder(4);
    // Breaks follow "d" and "h", and "ij" leaves the count at 2.
    EXPECT_EQ(PlainText(decoder.Decode("abcdefghij")), QStringLiteral("abcd\nefgh\nij"));
    // "kl" fills that line to 4, the line feed starts again, and "mnop" fills the next line
    // exactly. No break is added yet, because one is put in only when a further character comes.
    EXPECT_EQ(PlainText(decoder.Decode("kl\nmnop")), QStringLiteral("kl\nmnop"));
    // The full line "mnop" gets its break here, in front of the "q", which leaves the count at 1.
    EXPECT_EQ(PlainText(decoder.Decode("q")), QStringLiteral("\nq"));
    EXPECT_EQ(PlainText(decoder.Decode("rs\rtuvw")), QStringLiteral("rs\rtuvw"))
        << "a carriage return starts the count again";
    // This emoji is two UTF-16 units, 0xD83D and 0xDD27. After "abc" one unit is left of the four,
    // so a break made by counting units alone would fall inside the pair.
    LogTextDecoder emoji(4);
    const QString text = PlainText(emoji.Decode("abc\xf0\x9f\x94\xa7\xf0\x9f\x94\xa7"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.front().isLowSurrogate()) << text.toStdString();
        EXPECT_FALSE(line.back().isHighSurrogate()) << text.toStdString();
    }
    // Each emoji has one such high surrogate, so a count of two shows that neither was lost or
    // replaced.
    EXPECT_EQ(text.count(QChar(0xD83D)), 2);
    // A single added break would make the size larger than 5000.
    EXPECT_EQ(PlainText(LogTextDecoder().Decode(std::string(5000, 'x'))).size(), 5000)
        << "no limit by default";
}

// Checks both ends of each part of the table. From 16 to 231 it is a cube of 6 * 6 * 6 colours, 16
// + 36 * red + 6 * green + blue, so 196 is red 5 and the rest 0. From 232 to 255 it is greys, 8 +
// 10 * (index - 232), so 255 gives 238, or 0xEE.
TEST(LogTextDecoder, PaletteOfTheTableColours) {
    EXPECT_EQ(PaletteColour(0), 0x000000U);
    EXPECT_EQ(PaletteColour(9), 0xFF0000U);
    EXPECT_EQ(PaletteColour(15), 0xFFFFFFU);
    EXPECT_EQ(PaletteColour(16), 0x000000U);
    EXPECT_EQ(PaletteColour(196), 0xFF0000U);
    EXPECT_EQ(PaletteColour(231), 0xFFFFFFU);
    EXPECT_EQ(PaletteColour(232), 0x080808U);
    EXPECT_EQ(PaletteColour(255), 0xEEEEEEU);
    // An index outside 0 to 255 gives no colour, which is not the same as black: entry 0 has a
    // value.
    EXPECT_FALSE(PaletteColour(-1));
    EXPECT_FALSE(PaletteColour(256));
}

} // namespace
} // namespace velmora::machine
