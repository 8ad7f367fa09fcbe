// The USB log on its real timer thread, writing real files in a fresh log folder: one file per
// switching on (a second one in the same second included), closing when the link goes, a failed
// write told once, and the simulated controller's log copied unchanged.
#include "machine/console/UsbLog.h"

#include "ScriptedLog.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "machine/LogFolder.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace velmora::machine {
namespace {

using test::ScriptedLog;
using test::WaitUntil;

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

class UsbLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.SetPath(dir_.Path())); }

    QStringList Files() const {
        return QDir(dir_.Path()).entryList({QStringLiteral("USBLog_*")}, QDir::Files, QDir::Name);
    }

    velmora::test::TempDir dir_;
    LogFolder folder_;
    ScriptedLog log_;
    QDateTime now_{QDate(2026, 12, 16), QTime(9, 5, 7)};
    UsbLog usb_{folder_, log_.Reader(), [this] { return now_; }};
};

TEST_F(UsbLogTest, SwitchingOnWritesTheLogUnchangedIntoANewFile) {
    EXPECT_EQ(usb_.Indicator().label, QStringLiteral("USB Log Disabled"));
    EXPECT_FALSE(usb_.TimerRunning()) << "no timer before the switch";
    usb_.Toggle();
    ASSERT_TRUE(usb_.Writing());
    EXPECT_EQ(usb_.FilePath(), dir_.File(QStringLiteral("USBLog_2026_12_16_09_05_07.txt")));
    const UsbLogIndicator on = usb_.Indicator();
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.label, QStringLiteral("USB Log Enabled"));
    EXPECT_TRUE(on.tip.contains(QDir::toNativeSeparators(usb_.FilePath())));

    log_.Queue("\x1b[32mboot\x1b[0m\r\n");
    log_.Queue("half a li");
    log_.Queue("ne\r\n");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Toggle();
    EXPECT_FALSE(usb_.TimerRunning());
    EXPECT_FALSE(usb_.Writing());
    EXPECT_EQ(usb_.Indicator().label, QStringLiteral("USB Log Disabled"));
    EXPECT_EQ(Content(usb_.FilePath()), QByteArray("\x1b[32mboot\x1b[0m\r\nhalf a line\r\n"));
    EXPECT_EQ(usb_.TakeFailure(), QString());
}

// Each switching on starts a file: a second later the name differs in the seconds; within the
// same second the new file gets a suffix and the earlier one is left as it was.
TEST_F(UsbLogTest, OneFilePerSwitchingOn) {
    usb_.Toggle();
    log_.Queue("one");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Toggle();
    now_ = now_.addSecs(1);
    usb_.Toggle();
    log_.Queue("two");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Toggle();
    usb_.Toggle(); // the same second again
    log_.Queue("three");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Toggle();

    EXPECT_EQ(Files(), (QStringList{QStringLiteral("USBLog_2026_12_16_09_05_07.txt"),
                                    QStringLiteral("USBLog_2026_12_16_09_05_08.txt"),
                                    QStringLiteral("USBLog_2026_12_16_09_05_08_2.txt")}));
    EXPECT_EQ(Content(dir_.File(QStringLiteral("USBLog_2026_12_16_09_05_07.txt"))), "one");
    EXPECT_EQ(Content(dir_.File(QStringLiteral("USBLog_2026_12_16_09_05_08.txt"))), "two");
    EXPECT_EQ(Content(dir_.File(QStringLiteral("USBLog_2026_12_16_09_05_08_2.txt"))), "three");
}

// The link went down: the timer stops and the file is closed, the switch stays on and shows
// that nothing is written; when the link is back the same file goes on growing.
TEST_F(UsbLogTest, LinkLossPausesTheFileAndTheReturnResumesIt) {
    usb_.Toggle();
    const QString first = usb_.FilePath();
    log_.Queue("before");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Close();
    EXPECT_FALSE(usb_.TimerRunning());
    EXPECT_FALSE(usb_.Writing());
    EXPECT_TRUE(usb_.On());
    const UsbLogIndicator lost = usb_.Indicator();
    EXPECT_FALSE(lost.on) << "not the picture of a log being written";
    EXPECT_EQ(lost.label, QStringLiteral("USB Log Enabled, not writing"));
    EXPECT_TRUE(lost.tip.contains(QStringLiteral("lost"))) << lost.tip.toStdString();

    now_ = now_.addSecs(3);
    usb_.Resume();
    EXPECT_TRUE(usb_.Writing());
    EXPECT_EQ(usb_.FilePath(), first) << "the same file";
    EXPECT_EQ(usb_.Indicator().label, QStringLiteral("USB Log Enabled"));
    log_.Queue(" after");
    ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
    usb_.Resume(); // already writing: nothing changes
    usb_.Toggle();
    EXPECT_EQ(Content(first), "before after");
    EXPECT_EQ(Files().size(), 1);
    EXPECT_EQ(usb_.TakeFailure(), QString());

    usb_.Resume(); // switched off: nothing to resume
    EXPECT_FALSE(usb_.Writing());
}

// A file that went while the link was down cannot be resumed into: the switch says so.
TEST_F(UsbLogTest, AFileThatCannotBeOpenedAgainIsTold) {
    usb_.Toggle();
    usb_.Close();
    ASSERT_TRUE(QFile::remove(usb_.FilePath()));
    ASSERT_TRUE(QDir().mkdir(usb_.FilePath())); // a folder in the file's place
    usb_.Resume();
    EXPECT_FALSE(usb_.Writing());
    EXPECT_TRUE(usb_.On());
    EXPECT_TRUE(usb_.TakeFailure().contains(QStringLiteral("could not be opened again")));
    EXPECT_EQ(usb_.Indicator().label, QStringLiteral("USB Log Enabled, not writing"));
}

TEST_F(UsbLogTest, AFolderThatCannotBeMadeLeavesTheSwitchOnWithNothingWritten) {
    const QString blocker = dir_.File(QStringLiteral("a file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(folder_.SetPath(blocker + QStringLiteral("/logs")));
    usb_.Toggle();
    EXPECT_TRUE(usb_.On());
    EXPECT_FALSE(usb_.Writing());
    EXPECT_FALSE(usb_.TimerRunning());
    const QString failure = usb_.TakeFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The USB log cannot be written")))
        << failure.toStdString();
    EXPECT_EQ(usb_.TakeFailure(), QString()) << "told once";
    EXPECT_TRUE(usb_.Indicator().tip.startsWith(QStringLiteral("Nothing is written")));
}

// Files of the process may grow to limit bytes while it lives; a write beyond fails (EFBIG) as
// on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// A write that fails is told once per file however often it fails; polling goes on, and the
// next file's failure is told again.
TEST_F(UsbLogTest, AFailedWriteIsToldOncePerFile) {
    {
        const FileSizeLimit limit(8);
        usb_.Toggle();
        ASSERT_TRUE(usb_.Writing());
        for (int i = 0; i < 4; ++i) {
            log_.Queue("0123456789");
        }
        ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
        usb_.Toggle();
        const QString failure = usb_.TakeFailure();
        EXPECT_TRUE(failure.startsWith(QStringLiteral("The USB log ")) &&
                    failure.contains(QStringLiteral("could not be written")))
            << failure.toStdString();
        EXPECT_EQ(usb_.TakeFailure(), QString()) << "told once";

        now_ = now_.addSecs(1);
        usb_.Toggle();
        log_.Queue("0123456789");
        ASSERT_TRUE(WaitUntil([&] { return log_.Drained(); }));
        usb_.Toggle();
        EXPECT_FALSE(usb_.TakeFailure().isEmpty()) << "a new file is told again";
    }
    EXPECT_EQ(Content(dir_.File(QStringLiteral("USBLog_2026_12_16_09_05_07.txt"))), "01234567");
}

// Takes the controller messages the link posts, as the frame does.
class MessageSink : public QObject {
public:
    bool event(QEvent* event) override {
        return link::ReceiveControllerMessage(event) != nullptr || QObject::event(event);
    }
};

TEST_F(UsbLogTest, CopiesTheSimulatedControllersLog) {
    const auto machine = sim::MakeRealTimeMachine();
    link::LinkContext link(sim::MakeSimBackend(machine));
    MessageSink sink;
    ASSERT_TRUE(link::StartLink(link, &sink));
    ASSERT_TRUE(WaitUntil([&] { return link.ReadyForCommands(); }));
    UsbLog usb(folder_, ReadLogPieces(link));
    usb.Toggle();
    ASSERT_TRUE(usb.Writing());
    ASSERT_TRUE(WaitUntil([&] { return Content(usb.FilePath()).contains("USB host connected"); }));
    link::StopLink(link);
    usb.Close();
    const QByteArray text = Content(usb.FilePath());
    EXPECT_TRUE(text.startsWith("RE2 LB boot")) << text.toStdString();
    EXPECT_TRUE(text.contains("\x1b[32mZB link up, DSP and FPGA ready\x1b[0m\r\n"));
}

} // namespace
} // namespace velmora::machine
