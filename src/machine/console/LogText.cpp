/*
 * Turns a terminal log, fed in pieces, into runs of styled text. Decode converts the bytes to
 * UTF-16 and hands the characters one by one to Step, a state machine that passes text on to Emit
 * and Append and gathers colour parameters in csi_. When a colour sequence ends, ApplySgr changes
 * style_, which Append gives to the text that follows. The parser state, the half-read character,
 * the waiting carriage return, the column and the style carry over from one call to the next, so
 * the pieces must come in their order.
 */
#include "machine/console/LogText.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>

namespace velmora::machine {
namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;
// A sequence longer than this is no colour sequence the controller sends; it is read to its end
// and dropped without keeping it.
constexpr qsizetype kMaxCsiLength = 64;
// SGR numbers above this mean nothing; parsing stops growing them.
constexpr int kMaxSgrNumber = 0xFFFF;
// These bounds split the palette: 0-15 are the terminal colours, 16-231 the cube (6 * 6 * 6 = 216
// entries) and 232-255 the greys.
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kPaletteSize = 256;
constexpr Rgb kChannelMax = 255;

// The xterm colours.
constexpr std::array<Rgb, 16> kTerminalColours = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

Rgb FromChannels(Rgb r, Rgb g, Rgb b) {
    return (r << 16U) | (g << 8U) | b;
}

Rgb Channel(int value) {
    return static_cast<Rgb>(std::clamp(value, 0, static_cast<int>(kChannelMax)));
}

// Covers the C0 controls, DEL and the C1 range. Step asks only after it has handled ESC, CR, LF
// and tab, which are below 0x20 too.
bool IsControl(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// "1;31" as {{1}, {31}}; "38:5:196" as {{38, 5, 196}}; an empty number is 0.
std::vector<std::vector<int>> SgrGroups(const QString& text) {
    // Starting with one group that holds 0 makes empty text give {{0}}, so ESC [ m resets the
    // style just as ESC [ 0 m does.
    std::vector<std::vector<int>> groups(1, std::vector<int>(1, 0));
    for (const QChar c : text) {
        if (c == QLatin1Char(';')) {
            groups.emplace_back(1, 0);
        } else if (c == QLatin1Char(':')) {
            groups.back().push_back(0);
        } else {
            int& n = groups.back().back();
            // c is a digit here, because Step lets only 0x30-0x3B into csi_ and the two separators
            // are handled above. Capping after each digit keeps the product at 65535 * 10 + 9 at
            // most, so a long number cannot overflow int.
            n = std::min(n * 10 + (c.unicode() - u'0'), kMaxSgrNumber);
        }
    }
    return groups;
}

} // namespace

std::optional<Rgb> PaletteColour(int index) {
    if (index < 0 || index >= kPaletteSize) {
        return std::nullopt;
    }
    if (index < kCubeStart) {
        return kTerminalColours[static_cast<std::size_t>(index)];
    }
    if (index < kGreyStart) {
        static constexpr std::array<Rgb, 6> kLevels = {0, 95, 135, 175, 215, 255};
        const int cube = index - kCubeStart;
        // The cube index is read as three base-6 digits, red first. Index 196 gives cube 180, so
        // the digits are 5, 0, 0 and the colour is 0xFF0000.
        return FromChannels(kLevels[static_cast<std::size_t>(cube / 36)],
                            kLevels[static_cast<std::size_t>((cube / 6) % 6)],
                            kLevels[static_cast<std::size_t>(cube % 6)]);
    }
    // The greys run from 8 (index 232) to 238 (index 255) in steps of 10, so the cast loses
    // nothing.
    const auto grey = static_cast<Rgb>(8 + 10 * (index - kGreyStart));
    return FromChannels(grey, grey, grey);
}

LogTextDecoder::LogTextDecoder(qsizetype maxLineLength) : maxLineLength_(maxLineLength) {}

std::vector<StyledRun> LogTextDecoder::Decode(std::string_view piece) {
    // The last call moved runs_ out, which leaves a vector in an unspecified state; clearing makes
    // it surely empty.
    runs_.clear();
    // utf8_ keeps the bytes of an unfinished character and joins them to the next piece, so it
    // must see the pieces without gaps.
    const QString text = utf8_(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    for (const QChar c : text) {
        // Step returns false when it has changed the state without using the character, and the
        // same one is offered again. The loop ends because Text takes whatever it gets. The
        // longest way is a line break after an ESC inside a string: StringEscape, Escape, Text.
        while (!Step(c)) {
        }
    }
    return std::move(runs_);
}

bool LogTextDecoder::Step(QChar c) {
    const char16_t u = c.unicode();
    switch (state_) {
    case State::Text:
        if (u == kEsc) {
            state_ = State::Escape;
        } else if (u == u'\r') {
            // Only noted, since its meaning depends on the next emitted character, which may come
            // with a later piece. Several returns in a row count as one.
            pendingReturn_ = true;
        } else if (u == u'\n' || u == u'\t' || !IsControl(u)) {
            Emit(c);
        }
        return true;
    case State::Escape:
        if (u == u'[') {
            state_ = State::Csi;
            csi_.clear();
            csiUsable_ = true;
        } else if (u == u']' || u == u'P' || u == u'X' || u == u'^' || u == u'_') {
            state_ = State::String;
        } else if (u >= 0x20 && u <= 0x2F) {
            state_ = State::EscapeIntermediate;
        } else if (u >= 0x30 && u <= 0x7E) {
            state_ = State::Text; // a two-character sequence: dropped
        } else if (u != kEsc) {
            state_ = State::Text; // not a sequence after all: the character is text again
            return false;
        }
        return true;
    case State::EscapeIntermediate:
        if (u >= 0x30 && u <= 0x7E) {
            state_ = State::Text;
        } else if (u == kEsc) {
            state_ = State::Escape;
        } else if (u < 0x20 || u > 0x2F) {
            state_ = State::Text;
            return false;
        }
        return true;
    case State::Csi:
        if (u >= 0x20 && u <= 0x3F) {
            // Parameters, then intermediates; only plain parameters make a colour sequence.
            if (u <= 0x2F || (u >= 0x3C && u <= 0x3F) || csi_.size() >= kMaxCsiLength) {
                // The state stays Csi, so the rest of the sequence is still read up to its final
                // byte and does not show up as text. ESC [ ? 2 5 l is dropped whole this way.
                csiUsable_ = false;
            } else {
                csi_.append(c);
            }
        } else if (u >= 0x40 && u <= 0x7E) {
            if (u == u'm' && csiUsable_) {
                ApplySgr();
            }
            state_ = State::Text;
        } else {
            // A line break or any other character ends a broken sequence and is taken again.
            state_ = u == kEsc ? State::Escape : State::Text;
            return u == kEsc;
        }
        return true;
    case State::String:
        if (u == kBel) {
            state_ = State::Text;
        } else if (u == kEsc) {
            state_ = State::StringEscape;
        } else if (u == u'\n') {
            // An unterminated string must not swallow the rest of the log.
            state_ = State::Text;
            return false;
        }
        return true;
    case State::StringEscape:
        if (u == u'\\') {
            state_ = State::Text;
            return true;
        }
        state_ = State::Escape; // the string ended; this ESC begins a sequence of its own
        return false;
    }
    return true;
}

// Settles a waiting carriage return first, then breaks an overlong line, then stores the
// character. column_ counts the UTF-16 units since the last line start.
void LogTextDecoder::Emit(QChar c) {
    if (pendingReturn_) {
        pendingReturn_ = false;
        // Text after a lone return rewrites the line, so its length is counted from 0 again.
        if (c != QLatin1Char('\n')) {
            column_ = 0;
            Append(QLatin1Char('\r'));
        }
    }
    if (c == QLatin1Char('\n')) {
        column_ = 0;
    } else if (maxLineLength_ > 0 && column_ >= maxLineLength_ && !c.isLowSurrogate()) {
        // The nested call goes one level deep, because a line break takes the branch above; it
        // also sets column_ back to 0. With a limit of 3, "abcd" becomes "abc", a break and "d". A
        // low surrogate does not trigger the break, so a pair stays whole and the line may be one
        // unit longer.
        Emit(QLatin1Char('\n'));
    }
    if (c != QLatin1Char('\n')) {
        ++column_;
    }
    Append(c);
}

void LogTextDecoder::Append(QChar c) {
    if (runs_.empty() || runs_.back().style != style_) {
        runs_.push_back({QString(), style_});
    }
    runs_.back().text.append(c);
}

void LogTextDecoder::ApplySgr() {
    const std::vector<std::vector<int>> groups = SgrGroups(csi_);
    // The ';' form of the extended colours spreads one colour over several groups.
    std::vector<int> plain;
    for (const auto& group : groups) {
        if (group.size() > 1) {
            // The plain codes gathered so far are applied before the ':' group, which keeps the
            // order of the sequence: in "0;38:5:196" the reset must not wipe out the colour after
            // it.
            for (std::size_t i = 0; i < plain.size(); ++i) {
                i += ApplyExtendedColour(plain, i);
            }
            plain.clear();
            ApplySgrGroup(group);
        } else {
            plain.push_back(group.front());
        }
    }
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Skips the parameters a colour has used. In "38;5;1;4" the call at 0 returns 2, the loop
        // goes on at 3 and underlines; without the skip, the 1 would switch on bold.
        i += ApplyExtendedColour(plain, i);
    }
}

std::size_t LogTextDecoder::ApplyExtendedColour(const std::vector<int>& params, std::size_t i) {
    const int code = params[i];
    // Other codes stand alone and use no further parameters, so the callers can pass each position
    // without looking at it first.
    if (code != 38 && code != 48) {
        ApplySgrCode(code);
        return 0;
    }
    std::optional<Rgb>& target = code == 38 ? style_.foreground : style_.background;
    const std::size_t left = params.size() - i - 1;
    if (left >= 2 && params[i + 1] == 5) {
        // An index outside the palette leaves the colour as it was, but its parameters still count
        // as used.
        if (const std::optional<Rgb> colour = PaletteColour(params[i + 2])) {
            target = colour;
        }
        return 2;
    }
    if (left >= 4 && params[i + 1] == 2) {
        target =
            FromChannels(Channel(params[i + 2]), Channel(params[i + 3]), Channel(params[i + 4]));
        return 4;
    }
    return left; // an extended colour cut short takes the rest of the sequence with it
}

void LogTextDecoder::ApplySgrGroup(const std::vector<int>& group) {
    const int code = group.front();
    // For other codes the sub-parameters are ignored: "4:3" underlines as "4" does.
    if (code != 38 && code != 48) {
        ApplySgrCode(code);
        return;
    }
    std::optional<Rgb>& target = code == 38 ? style_.foreground : style_.background;
    if (group.size() >= 3 && group[1] == 5) {
        if (const std::optional<Rgb> colour = PaletteColour(group[2])) {
            target = colour;
        }
    } else if (group.size() >= 5 && group[1] == 2) {
        // 38:2:r:g:b or 38:2:colour-space:r:g:b: the channels are the last three.
        const std::size_t n = group.size();
        target = FromChannels(Channel(group[n - 3]), Channel(group[n - 2]), Channel(group[n - 1]));
    }
}

void LogTextDecoder::ApplySgrCode(int code) {
    if (code == 0) {
        style_ = {};
    } else if (code == 1) {
        style_.bold = true;
    } else if (code == 22) {
        style_.bold = false;
    } else if (code == 3) {
        style_.italic = true;
    } else if (code == 23) {
        style_.italic = false;
    } else if (code == 4) {
        style_.underline = true;
    } else if (code == 24) {
        style_.underline = false;
    } else if (code == 7) {
        style_.inverse = true;
    } else if (code == 27) {
        style_.inverse = false;
    } else if (code >= 30 && code <= 37) {
        style_.foreground = PaletteColour(code - 30);
    } else if (code == 39) {
        style_.foreground.reset();
    } else if (code >= 40 && code <= 47) {
        style_.background = PaletteColour(code - 40);
    } else if (code == 49) {
        style_.background.reset();
    } else if (code >= 90 && code <= 97) {
        // The bright colours are palette entries 8-15: code 91 gives index 9, 0xFF0000, where code
        // 31 gives index 1, 0xCD0000.
        style_.foreground = PaletteColour(code - 90 + 8);
    } else if (code >= 100 && code <= 107) {
        style_.background = PaletteColour(code - 100 + 8);
    }
    // Anything else (blink, fonts, frames ...) has no place in the console.
}

QString PlainText(const std::vector<StyledRun>& runs) {
    QString text;
    for (const StyledRun& run : runs) {
        text += run.text;
    }
    return text;
}

} // namespace velmora::machine
