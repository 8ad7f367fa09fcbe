#pragma once

// The controller's log text as a terminal shows it. The controller writes lines of UTF-8 text
// with now and then an ECMA-48 escape sequence (SGR colours, mostly), and the tool fetches it in
// pieces of up to 256 bytes that may cut a sequence, or a character, in two. LogTextDecoder takes
// the pieces in order and gives styled runs: SGR sequences (ESC [ ... m) become the runs' styles;
// every other escape sequence and the other control characters are skipped, the text around
// them kept; line breaks stay '\n'. A carriage return before a line break is dropped (CR LF ends
// a line); one before text stays '\r' in the runs: the text after it rewrites the line from its
// start, as a terminal shows it. The console draws the runs, velmora-cli prints their text.

#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::machine {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

struct TextStyle {
    std::optional<Rgb> foreground; // none: the console's own
    std::optional<Rgb> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false; // foreground and background swapped

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    QString text;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

// The 256-colour table of SGR 38;5;n: the 16 terminal colours (30-37 and 90-97 name the first
// 16), a 6x6x6 cube and 24 greys. An index outside 0-255 gives nothing.
std::optional<Rgb> PaletteColour(int index);

class LogTextDecoder {
public:
    // A line longer than maxLineLength characters is broken with '\n' (0: lines are never
    // broken), so that a controller that never ends its line cannot grow one without bound.
    explicit LogTextDecoder(qsizetype maxLineLength = 0);

    // The runs of the next piece, adjacent text of one style in one run. A sequence or a
    // character that the piece cuts off is kept and finished by the next piece.
    std::vector<StyledRun> Decode(std::string_view piece);

    // The style the next text gets.
    const TextStyle& Style() const { return style_; }

private:
    enum class State : std::uint8_t {
        Text,
        Escape,             // after ESC
        EscapeIntermediate, // ESC, then bytes 0x20-0x2F
        Csi,                // ESC [
        String,             // ESC ] (OSC), ESC P (DCS), ESC X, ESC ^, ESC _: up to BEL or ESC '\'
        StringEscape,       // ESC inside a string
    };

    // False when c is not consumed in the present state and must be taken again as text.
    bool Step(QChar c);
    void Emit(QChar c);
    void Append(QChar c);
    void ApplySgr();
    // One ':' group (38:5:n, 38:2:r:g:b, or a plain code written with sub-parameters).
    void ApplySgrGroup(const std::vector<int>& group);
    // params[i] is 38 or 48: sets the colour from the parameters after it and returns how many
    // it used.
    std::size_t ApplyExtendedColour(const std::vector<int>& params, std::size_t i);
    void ApplySgrCode(int code);

    QStringDecoder utf8_{QStringDecoder::Utf8};
    qsizetype maxLineLength_ = 0;
    qsizetype column_ = 0;
    bool pendingReturn_ = false; // a carriage return waits for what follows it
    State state_ = State::Text;
    QString csi_; // parameter and intermediate bytes of the sequence being read
    bool csiUsable_ = true;
    TextStyle style_;
    std::vector<StyledRun> runs_;
};

// The runs' text, joined.
QString PlainText(const std::vector<StyledRun>& runs);

} // namespace velmora::machine
