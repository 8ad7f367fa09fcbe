#pragma once

// The axis motion panel over a recording command port, with the application-wide controller
// state and the cycle files in a fresh log folder: the fixture of the panel's unit tests.

#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/LogFolder.h"
#include "machine/RecordingCommandPort.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::machine::test {

// Keeps the control modes the port was last asked to send.
class ModeRecordingPort final : public velmora::test::RecordingCommandPort {
public:
    bool SetControlMode(const std::array<std::uint8_t, 3>& modes) override {
        lastModes = modes;
        return RecordingCommandPort::SetControlMode(modes);
    }
    std::array<std::uint8_t, 3> lastModes{};
};

class MotionBench : public ::testing::Test {
protected:
    MotionBench() { folder_.SetPath(dir_.File(QStringLiteral("logs"))); }

    // Distinct values per axis and target, so that a record shows where each came from.
    void FillSettings() {
        MoveForm form = motion_.Form();
        const char* p1[] = {"1", "2", "3"};
        const char* p2[] = {"10", "20", "30"};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            AxisMoveForm& f = form.axes[axis];
            f.position1 = QLatin1String(p1[axis]);
            f.position2 = QLatin1String(p2[axis]);
            f.velocity = QString::number(5 + axis);
            f.acceleration = QString::number(50 + 10 * axis);
            f.jerk = QString::number(500 + 100 * axis);
        }
        ASSERT_TRUE(motion_.ReadForm(form));
    }
    // The grouped panel's check boxes as the user leaves them.
    void Check(std::array<bool, 3> enable, bool synchronized = false, bool logCycleCount = false) {
        MoveForm form = motion_.Form();
        form.enable = enable;
        form.synchronized = synchronized;
        form.logCycleCount = logCycleCount;
        ASSERT_TRUE(motion_.ReadForm(form));
    }
    // One status record: machine state and the axes whose motion is done (bit 0 X).
    void Step(std::uint8_t done, std::uint8_t machineState = 4) {
        link::MachineStatus status;
        status.machineState = machineState;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            status.axisStatus[axis] = (done & (1U << axis)) != 0 ? 0x0009 : 0x000A;
        }
        motion_.CycleStep(status, defines_);
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        calls.swap(port_.calls);
        return calls;
    }
    QString LogPath(const QString& name) const { return QDir(folder_.Path()).filePath(name); }
    QByteArray FileBytes(const QString& name) const {
        QFile file(LogPath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    std::uint8_t Cycles() const { return motion_.Settings().cycleFlags; }
    std::uint8_t Moving() const { return motion_.Settings().movingFlags; }

    ModeRecordingPort port_;
    ControllerState state_{port_};
    velmora::test::TempDir dir_;
    LogFolder folder_;
    QDateTime now_{QDate(2026, 3, 4), QTime(5, 6, 7)};
    CycleFiles files_{folder_, [this] { return now_; }};
    AxisMotion motion_{port_, state_, files_};
    config::AxisDefineSet defines_{};
};

} // namespace velmora::machine::test
