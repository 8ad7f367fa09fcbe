// The shell completion against the help text and a real bash: every command and subcommand
// that --help lists, and every option it shows for them, is offered; an option's words, paths
// for the commands that take files, nothing where only a number fits.
#include "cli/Completion.h"

#include "cli/CliMain.h"
#include "cli/ExitCodes.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace velmora::cli {
namespace {

using Words = std::set<QString>;

// Each command line of --help ("config save|load ...", "faults [--json]") as the word
// sequences it names ("config save", "faults"), with the options shown on it and on its
// continuation lines.
std::map<QString, Words> HelpCommands() {
    // Maps each word sequence to its options. The map keeps its keys sorted, and the first test
    // relies on that when it walks the result twice.
    std::map<QString, Words> commands;
    std::vector<QString> last;
    // The lookbehind refuses a dash that follows a letter, digit or another dash, so a value such
    // as s-curve doesn't yield "-curve" and --json isn't matched again from its second dash.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z0-9-]*)"));
    const QString help = HelpText();
    const QString listed =
        help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("Exit codes:"), 0, 0);
    for (const QString& line : listed.split(QLatin1Char('\n'))) {
        // Two spaces and then a lower-case letter start a new command. A deeper-indented line has
        // a space at index 2, so it leaves last alone and its options go to the command above it.
        if (line.startsWith(QLatin1String("  ")) && line.size() > 2 && line[2].isLower()) {
            const QStringList tokens = line.simplified().split(QLatin1Char(' '));
            last.clear();
            // value(1) gives an empty string where a line has one word. A second word such as
            // "[--json]" doesn't begin with a letter, so the key is the command alone, while
            // "config save|load" gives the two keys "config save" and "config load".
            const QString second = tokens.value(1);
            if (!second.isEmpty() && second[0].isLower()) {
                for (const QString& sub : second.split(QLatin1Char('|'))) {
                    last.push_back(tokens[0] + QLatin1Char(' ') + sub);
                }
            } else {
                last.push_back(tokens[0]);
            }
        }
        for (const QString& key : last) {
            // The lookup creates the entry even if the line shows no option, so commands without
            // options are still tested.
            Words& options = commands[key];
            for (auto it = option.globalMatch(line); it.hasNext();) {
                options.insert(it.next().captured(1));
            }
        }
    }
    return commands;
}

class CompletionTest : public ::testing::Test {
protected:
    // Both files are closed when this returns, so bash finds the script complete. settings.txt
    // stays empty: just its name matters, as the candidate for path completion.
    void SetUp() override {
        QFile script(dir_.File(QStringLiteral("velmora-cli.bash")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(BashCompletion().toUtf8());
        QFile file(dir_.File(QStringLiteral("settings.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // What bash offers for each line, the last word being the one completed.
    std::vector<Words> Complete(const std::vector<QStringList>& lines) {
        // The function q stands in for an interactive shell: it fills the variables bash hands to
        // a completion function and prints the reply on one line. For q velmora-cli 'config' ''
        // there are 3 arguments, so COMP_CWORD is 2, the empty word. COMPREPLY is cleared so that
        // no answer carries over to the next call.
        QString script = QStringLiteral(
            "source velmora-cli.bash\n"
            "q() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _velmora_cli;\n"
            "      printf '%s ' \"${COMPREPLY[@]}\"; printf '\\n'; }\n");
        // The single quotes keep an empty word as an argument of its own. A word must not contain
        // a single quote itself.
        for (const QStringList& line : lines) {
            script += QStringLiteral("q velmora-cli '") + line.join(QStringLiteral("' '")) +
                      QStringLiteral("'\n");
        }
        QProcess bash;
        bash.setWorkingDirectory(dir_.Path());
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(bash.waitForFinished(60000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        std::vector<Words> offered;
        // One output line belongs to each question, so blank ones must keep their place. The text
        // after the final newline would count as one more piece, which mid cuts off.
        for (const QString& out : QString::fromUtf8(bash.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::KeepEmptyParts)
                                      .mid(0, static_cast<qsizetype>(lines.size()))) {
            // An empty reply is printed as a single space, which becomes an empty set here.
            // Trailing blanks on a candidate are dropped too.
            const QStringList words = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            offered.emplace_back(words.begin(), words.end());
        }
        // If bash stopped early, the missing answers become empty sets, so callers can index by
        // question and fail on the comparison.
        offered.resize(lines.size());
        return offered;
    }

    velmora::test::TempDir dir_;
};

TEST_F(CompletionTest, EveryCommandAndOptionOfTheHelpIsOffered) {
    const std::map<QString, Words> commands = HelpCommands();
    // Without this, a help text that no longer parses would give an almost empty map and the loops
    // below would pass with nothing checked.
    ASSERT_GT(commands.size(), 20U) << HelpText().toStdString();
    // Question 0 is the empty first word, which asks for the commands. asked runs parallel to
    // lines and serves the failure messages.
    std::vector<QStringList> lines = {{QString()}};
    std::vector<QString> asked = {QString()};
    for (const auto& [key, options] : commands) {
        const QStringList words = key.split(QLatin1Char(' '));
        // A two-word key asks two questions, a one-word key just the second kind: "config save"
        // asks for the word after config, then for the options after "config save -".
        if (words.size() == 2) {
            lines.push_back({words[0], QString()});
            asked.push_back(key);
        }
        lines.push_back(words + QStringList{QStringLiteral("-")});
        asked.push_back(key + QStringLiteral(" -"));
    }
    const std::vector<Words> offered = Complete(lines);
    // This walk must take the same steps as the one above, since next alone ties an answer to its
    // question.
    std::size_t next = 1;
    for (const auto& [key, options] : commands) {
        const QStringList words = key.split(QLatin1Char(' '));
        EXPECT_TRUE(offered[0].contains(words[0])) << words[0].toStdString();
        if (words.size() == 2) {
            EXPECT_TRUE(offered[next].contains(words[1])) << asked[next].toStdString();
            ++next;
        }
        for (const QString& option : options) {
            EXPECT_TRUE(offered[next].contains(option))
                << asked[next].toStdString() << ": " << option.toStdString();
        }
        ++next;
    }
}

TEST_F(CompletionTest, OptionsOfferTheirWordsAndFilesWherePathsGo) {
    struct Case {
        QStringList line;
        Words offered; // exactly these
    };
    // The last word of each line is the one being completed. An option and its value before the
    // command don't hide it ("--device sim tu" gives tuning), and options appear once a dash is
    // typed: faults alone offers clear, "faults --" offers --json.
    const Case cases[] = {
        {{"--device", ""}, {"usb", "sim", "tcp://127.0.0.1:", "unix:", "replay:"}},
        {{"--dev"}, {"--device"}},
        {{"--device", "sim", "tu"}, {"tuning"}},
        {{"tuning", "capture", "--axis", ""}, {"X", "Y", "Z"}},
        {{"tuning", "capture", "-o", "set"}, {"settings.txt"}},
        {{"tuning", "capture", "--count", ""}, {}},
        {{"config", "load", "s"}, {"settings.txt"}},
        {{"config", ""}, {"save", "load", "diff", "convert", "show"}},
        {{"faults", ""}, {"clear"}},
        {{"faults", "--"}, {"--json"}},
        {{"move", "--axis", "X", "--to", "5", "--y"}, {"--yes"}},
        {{"move", "--profile", ""}, {"s-curve", "trapezoidal"}},
        {{"zoom", "show", "x.dat", "--format", ""}, {"tsv", "csv"}},
        {{"status", "x"}, {}},
        {{"completion", ""}, {"bash", "zsh"}},
    };
    std::vector<QStringList> lines;
    for (const Case& c : cases) {
        lines.push_back(c.line);
    }
    const std::vector<Words> offered = Complete(lines);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The sets must be equal, so a surplus word fails here, while the test above accepts
        // extras.
        EXPECT_EQ(offered[i], cases[i].offered) << cases[i].line.join(' ').toStdString();
    }
}

TEST(CompletionCommand, PrintsTheScriptOfTheShellAsked) {
    struct Case {
        QStringList args;
        int code;
        const char* begins; // the output's start; empty: nothing printed
    };
    const Case cases[] = {
        {{"bash"}, kExitOk, "# bash completion for velmora-cli"},
        {{"zsh"}, kExitOk, "#compdef velmora-cli\n"},
        {{}, kExitUsage, ""},
        {{"fish"}, kExitUsage, ""},
        {{"bash", "zsh"}, kExitUsage, ""},
    };
    for (const Case& c : cases) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        EXPECT_EQ(RunCompletionCommand(c.args, outStream, errStream), c.code)
            << c.args.join(' ').toStdString();
        outStream.flush();
        errStream.flush();
        // An empty begins marks a refusal: the usage line goes to the error stream and the output
        // stays empty, so a redirected script file would not receive it.
        if (*c.begins == 0) {
            EXPECT_TRUE(out.isEmpty()) << c.args.join(' ').toStdString();
            EXPECT_TRUE(err.startsWith(QLatin1String("usage: velmora-cli completion bash|zsh")));
        } else {
            EXPECT_TRUE(out.startsWith(QLatin1String(c.begins))) << out.left(80).toStdString();
        }
    }
    // The zsh script offers the same words through zsh's own calls.
    const QString zsh = ZshCompletion();
    // These are looked up as plain text in the script; zsh itself is not run.
    for (const char* word : {"(\"tuning capture --axis\") compadd -- X Y Z", "_files",
                             "(\"config load\")", "compadd -- ${=opts}"}) {
        EXPECT_TRUE(zsh.contains(QLatin1String(word))) << word;
    }
}

} // namespace
} // namespace velmora::cli
