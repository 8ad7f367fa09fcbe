// The zoom log at full rate and its reading back.
//   BmZoomLoggerWithStatusPoll  the 1 ms zoom logger on the in-process simulated zoom device for
//                               range(0) seconds while a 20 ms timer reads the controller's status
//                               over the link: missed ticks, tick jitter, frames lost.
//   BmReadZoomLog               a zoom log of range(0) frames read into the eight signals: time,
//                               and the process's peak resident size.
//   BmReconstructZoomLog        (with the GUI) the reconstruction dialog on a log of range(0)
//                               frames recorded from the simulated lens, offscreen, until its
//                               chart has been drawn: time and peak resident size. Run it alone
//                               (--benchmark_filter) for a peak that is its own.

#include "link/CPH2DeviceFileInfo.h"
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/records/VuvTelemetryFrame.h"
#include "machine/polling/PeriodicTimer.h"
#include "machine/zoomlog/ZoomLogReader.h"
#include "machine/zoomlog/ZoomLogger.h"
#include "sim/SimBackend.h"
#include "sim/ZoomMotor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

#ifdef VELMORA_BENCH_RECONSTRUCTION
#include "app/zoom/CZoomDataReconstructDlg.h"

#include <QApplication>
#include <QSignalSpy>
#endif

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Takes the vector by value, so sorting leaves the caller's samples in their order. The rank is
// cut down to a whole index without interpolation: of four values, 0.5 gives 1.5 and so index 1,
// and 1.0 gives index 3, the largest. The fraction must lie between 0 and 1, or the index leaves
// the vector.
double Percentile(std::vector<double> values, double fraction) {
    // With no values, size() - 1 would wrap round to a huge unsigned number. Fewer than two timed
    // reads leave no interval and end here.
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Linux gives ru_maxrss in KiB, hence the single division. It is the high-water mark of the whole
// process and never falls, so a benchmark that ran earlier can hide the growth of a later one.
double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The link and the zoom device get separate backends on the same simulated machine, so status
// polls and zoom frames load one controller together. This thread only pumps events and sleeps
// while the logger and the poll timer do the work. Once the link has started, each way out passes
// through StopLink.
void BmZoomLoggerWithStatusPoll(benchmark::State& state) {
    const auto machine = sim::MakeRealTimeMachine();
    link::LinkContext link(sim::MakeSimBackend(machine));
    QObject receiver;
    if (!link::StartLink(link, &receiver)) {
        state.SkipWithError("the link did not start");
        return;
    }
    const auto connectBy = Clock::now() + 5s;
    // The wait ends on the handshake or after five seconds, so the flag is read again below to
    // tell which it was.
    while (!link.handshaken.load() && Clock::now() < connectBy) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    link::CPH2DeviceFileInfo zoom(sim::MakeSimBackend(machine));
    if (!link.handshaken.load() || !OpenZoomDevice(zoom)) {
        state.SkipWithError("no connection to the simulator");
        link::StopLink(link);
        return;
    }
    // The lens moves back and forth all the time, so every frame differs.
    machine->WithController([](sim::Controller& c) {
        c.Zoom().Move(c.Zoom().Position() > 10.0F ? 1.0F : 20.0F, 60.0F);
        return 0;
    });
    QTemporaryDir dir;
    const auto seconds = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        std::mutex timesMutex;
        std::vector<Clock::time_point> reads;
        // One read per millisecond makes 1000 a second, and the reserve adds a tenth: 66 000
        // entries for 60 seconds. Growing the vector during a tick would show up as jitter of the
        // benchmark's own.
        reads.reserve(static_cast<std::size_t>(state.range(0)) * 1100);
        const auto device = ReadZoomTelemetryFrom(zoom);
        ZoomLogger logger([&](ZoomLogger::Frame& frame, std::size_t& received) {
            // The time is taken before the transfer, so the intervals run from the start of one
            // read to the start of the next. The lock is let go before the device is read and
            // never spans a transfer.
            const auto now = Clock::now();
            {
                const std::lock_guard lock(timesMutex);
                reads.push_back(now);
            }
            return device(frame, received);
        });
        std::atomic<std::uint64_t> statuses{0};
        std::atomic<std::uint64_t> statusFailures{0};
        PeriodicTimer poll;
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        // The poll starts before the logger, so the first frames are already read under load. The
        // conditional picks one of the two atomics, and each poll counts once, as a status or as a
        // failure.
        poll.Start(20ms, [&] {
            (link::CMD_READ_STATUS(link, reply) ? statuses : statusFailures).fetch_add(1);
        });
        logger.SetLoggingWanted(true);
        QString error;
        if (!logger.Start(dir.path(), QDateTime::currentDateTime(), error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        const auto end = Clock::now() + seconds;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20); // the link's posted replies
            std::this_thread::sleep_for(20ms);
        }
        // Logging is ended while the logger still runs, and Stop waits until the phase is back to
        // idle. The counts and the file size read below then belong to a finished log.
        logger.SetLoggingWanted(false);
        while (logger.Phase() != ZoomLogPhase::Idle) {
            std::this_thread::sleep_for(1ms);
        }
        logger.Stop();
        poll.Stop();
        // The samples and counters are read below without the mutex, so both timers must be
        // stopped before that.
        poll.Join();

        std::vector<double> jitterUs;
        // Starts at the second read, as n reads give n - 1 intervals. The distance from 1000 µs
        // counts both ways: gaps of 970 and 1030 µs both give 30.
        for (std::size_t i = 1; i < reads.size(); ++i) {
            const double interval =
                std::chrono::duration<double, std::micro>(reads[i] - reads[i - 1]).count();
            jitterUs.push_back(std::abs(interval - 1000.0));
        }
        const std::uint64_t lost = logger.FailedTransfers() + logger.ShortReplies();
        const QFile file(logger.FilePath());
        state.counters["ticks"] = static_cast<double>(logger.Ticks());
        state.counters["missed_ticks"] = static_cast<double>(logger.MissedTicks());
        state.counters["frames"] = static_cast<double>(logger.FramesWritten());
        state.counters["frames_lost"] = static_cast<double>(lost);
        // Counted from the size on disk at 96 bytes a frame, apart from the logger's own count of
        // frames written. A partial frame at the end is dropped by the integer division.
        state.counters["file_frames"] = static_cast<double>(file.size() / 96);
        state.counters["jitter_p50_us"] = Percentile(jitterUs, 0.50);
        state.counters["jitter_p99_us"] = Percentile(jitterUs, 0.99);
        state.counters["jitter_max_us"] = Percentile(jitterUs, 1.0);
        // The timer's own lateness against its deadlines, to its 10 µs histogram step.
        const auto us = [](PeriodicTimer::Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count();
        };
        state.counters["late_p99_us"] = us(logger.JitterPercentile(0.99));
        state.counters["poll_late_p99_us"] = us(poll.JitterPercentile(0.99));
        state.counters["statuses"] = static_cast<double>(statuses.load());
        state.counters["status_failures"] = static_cast<double>(statusFailures.load());
    }
    zoom.Close();
    link::StopLink(link);
    // Delivers what the link had still posted while the receiver is alive.
    QCoreApplication::processEvents();
}
BENCHMARK(BmZoomLoggerWithStatusPoll)
    ->Arg(60)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BmReadZoomLog(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vuv_data_log.dat"));
    {
        // The inner block closes the file, which flushes it, before the reader opens it by its
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary file");
            return;
        }
        std::vector<std::uint8_t> frame(96);
        for (std::int64_t f = 0; f < state.range(0); ++f) {
            for (std::size_t i = 0; i < 24; ++i) {
                // Each of the 24 floats differs from its neighbours: frame 2, slot 3 holds 2.75.
                // Quarter steps stay exact in a float at this size, up to 900 004.75 in the last
                // of 900 000 frames.
                const float v = static_cast<float>(f) + static_cast<float>(i) * 0.25F;
                std::memcpy(frame.data() + i * 4, &v, 4);
            }
            file.write(reinterpret_cast<const char*>(frame.data()), 96);
        }
    }
    // Taken after the log is written, so the growth comes from the readings and not from making
    // the file.
    const double rssBefore = PeakRssMiB();
    std::size_t samples = 0;
    for (auto _ : state) {
        ZoomLogProgress progress;
        const ZoomLogReading reading = ReadZoomLog(path, &progress);
        samples = reading.data.Count();
        // Keeps the reading from being optimised away. back() needs at least one sample, so the
        // log must not be empty.
        benchmark::DoNotOptimize(reading.data.series[7].back());
    }
    state.counters["MB"] = static_cast<double>(state.range(0)) * 96.0 / 1e6;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["peak_rss_growth_MiB"] = PeakRssMiB() - rssBefore;
}
// 900 000 frames: 86.4 MB, 3.6 million samples per signal.
BENCHMARK(BmReadZoomLog)->Arg(900'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef VELMORA_BENCH_RECONSTRUCTION
// A log as the logger writes it: one telemetry frame of the simulated lens per millisecond while
// it moves between two positions and back again.
bool WriteSimulatedLog(const QString& path, std::int64_t frames) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    sim::ZoomMotor lens;
    std::array<std::uint8_t, records::VuvTelemetryFrame::kSize> bytes{};
    for (std::int64_t f = 0; f < frames; ++f) {
        // A new target every 2000 frames, which is two seconds of lens time: 60 from frame 0, 10
        // from frame 2000, 60 again from frame 4000.
        if (f % 2000 == 0) {
            lens.Move((f / 2000) % 2 == 0 ? 60.0F : 10.0F, 80.0F);
        }
        // The lens is stepped by hand and no real time passes, so 900 000 frames cover fifteen
        // minutes of movement but are written as fast as the disk allows.
        lens.Tick(0.001);
        records::EncodeVuvTelemetryFrame(lens.Telemetry(), bytes);
        if (file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
            static_cast<qint64>(bytes.size())) {
            return false;
        }
    }
    return true;
}

void BmReconstructZoomLog(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vuv_data_log.dat"));
    if (!WriteSimulatedLog(path, state.range(0))) {
        state.SkipWithError("no temporary file");
        return;
    }
    const double rssBefore = PeakRssMiB();
    for (auto _ : state) {
        // Started before the dialog is built, so the time covers construction, reading and the
        // first drawing.
        QElapsedTimer elapsed;
        elapsed.start();
        app::CZoomDataReconstructDlg dialog(path);
        QSignalSpy ended(&dialog, &app::CZoomDataReconstructDlg::ReadingEnded);
        dialog.resize(1160, 660);
        dialog.show();
        // wait() runs the event loop for up to ten minutes. The signal tells only that the reading
        // ended, so Loaded() is asked whether it succeeded.
        if (!ended.wait(600'000) || !dialog.Loaded()) {
            state.SkipWithError("the log was not read back");
            break;
        }
        // The chart drawn with every series (the bitmap replots it at once).
        if (!dialog.SaveBitmapTo(dir.filePath(QStringLiteral("chart.png")), nullptr)) {
            state.SkipWithError("the chart was not drawn");
            break;
        }
        state.counters["open_to_drawn_s"] = static_cast<double>(elapsed.elapsed()) / 1000.0;
        // One more drawing of the loaded chart: what every cursor move costs.
        elapsed.restart();
        // The log is already in memory, so this time holds no reading, but it does include writing
        // the image file.
        dialog.SaveBitmapTo(dir.filePath(QStringLiteral("again.png")), nullptr);
        state.counters["redraw_ms"] = static_cast<double>(elapsed.elapsed());
    }
    state.counters["MB"] = static_cast<double>(state.range(0)) * 96.0 / 1e6;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["peak_rss_growth_MiB"] = PeakRssMiB() - rssBefore;
}
BENCHMARK(BmReconstructZoomLog)
    ->Arg(900'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
#endif

} // namespace
} // namespace velmora::machine

// Written out because the Qt application object must exist before a benchmark pumps events or
// opens a dialog, and must outlive them all.
int main(int argc, char** argv) {
#ifdef VELMORA_BENCH_RECONSTRUCTION
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
