// The Simulator panel's pendant, joystick and probe-interface controls, against a simulated
// machine on a clock the test steps: what the panel sets is what the machine's status reports.
#include "app/SimulatorPanel.h"

#include "sim/SimClock.h"
#include "sim/SimulatedMachine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

namespace {
using velmora::sim::Controller;

// Each test gets its own clock, machine and panel, works the panel's widgets by object name, and
// then reads the machine's status. A control that changes only its own look therefore fails its
// test.
class SimulatorPanelTest : public QObject {
    Q_OBJECT

    template <typename T> T* Find(const QString& name) {
        // findChild matches the type as well as the object name, so a renamed widget or one of
        // another class gives null. qFatal then ends the whole test program before a test can use
        // the null pointer.
        T* w = panel_->findChild<T*>(name);
        if (w == nullptr) {
            qFatal("no %s", qPrintable(name));
        }
        return w;
    }

    velmora::link::MachineStatus Status() { return machine_->Status(); }

    std::shared_ptr<velmora::sim::SteppedClock> clock_;
    std::shared_ptr<velmora::sim::SimulatedMachine> machine_;
    // Declared last, so it is destroyed before the machine it was built on.
    std::unique_ptr<velmora::app::SimulatorPanel> panel_;

private slots:
    void init() {
        clock_ = std::make_shared<velmora::sim::SteppedClock>();
        machine_ = std::make_shared<velmora::sim::SimulatedMachine>(clock_, 11);
        panel_ = std::make_unique<velmora::app::SimulatorPanel>(machine_);
        panel_->show();
    }

    // Runs after each test, so the next init() replaces the machine with no old panel left.
    void cleanup() { panel_.reset(); }

    void PendantButtonsStayDownUntilClickedAgain() {
        auto* three = Find<QPushButton>(QStringLiteral("simButton3"));
        auto* eight = Find<QPushButton>(QStringLiteral("simButton8"));
        QTest::mouseClick(three, Qt::LeftButton);
        QTest::mouseClick(eight, Qt::LeftButton);
        // A pressed button reads 0: 0x7B is 0111 1011, with bit 2 (button 3) and bit 7 (button 8)
        // clear. The 0x80 above it is the data-valid bit.
        QCOMPARE(Status().pendantWord, quint16(0x807B));
        QTest::mouseClick(three, Qt::LeftButton);
        QCOMPARE(Status().pendantWord, quint16(0x807F)); // button 8 still down
    }

    void PendantDataValidIsBitFifteen() {
        auto* valid = Find<QCheckBox>(QStringLiteral("simPendantValid"));
        QVERIFY(valid->isChecked());
        valid->click();
        QVERIFY(!Status().PendantDataValid());
        valid->click();
        QVERIFY(Status().PendantDataValid());
    }

    void JoystickSlidersAndCentre() {
        // Y is left alone and must still read 512, the same value the centre button gives all
        // three axes below.
        Find<QSlider>(QStringLiteral("simJoystickX"))->setValue(100);
        Find<QSlider>(QStringLiteral("simJoystickZ"))->setValue(1023);
        QCOMPARE(Status().joystickRaw, (std::array<std::uint16_t, 3>{100, 512, 1023}));
        QTest::mouseClick(Find<QPushButton>(QStringLiteral("simJoystickCentre")), Qt::LeftButton);
        QCOMPARE(Status().joystickRaw, (std::array<std::uint16_t, 3>{512, 512, 512}));
    }

    void JoystickModeChoice() {
        auto* mode = Find<QComboBox>(QStringLiteral("simJoystickMode"));
        QCOMPARE(mode->currentIndex(), 1); // the machine starts in slow mode
        // One key press moves the choice by one entry: down goes from 1 to 2, and the two presses
        // up go from 2 through 1 to 0.
        QTest::keyClick(mode, Qt::Key_Down);
        QCOMPARE(Status().Joystick(), velmora::link::JoystickMode::Rapid);
        QTest::keyClick(mode, Qt::Key_Up);
        QTest::keyClick(mode, Qt::Key_Up);
        QCOMPARE(Status().Joystick(), velmora::link::JoystickMode::NotConnected);
    }

    void ProbeInterfaceConnectionAndBits() {
        auto* connected = Find<QCheckBox>(QStringLiteral("simProbeConnected"));
        QVERIFY(connected->isChecked());
        connected->click();
        // Unplugging sets bit 5. Plugging in again must clear it, or the last comparison would
        // read 0x2C instead of 0x0C (bits 2 and 3).
        QCOMPARE(Status().probeInterfaceBits, quint16(0x20));
        connected->click();
        Find<QCheckBox>(QStringLiteral("simProbeBit2"))->click();
        Find<QCheckBox>(QStringLiteral("simProbeBit3"))->click();
        QCOMPARE(Status().probeInterfaceBits, quint16(0x0C));
    }

    // The tool switches PPOFF through its own command; the panel shows what the machine has.
    void ProbeBitsFollowTheMachine() {
        // The signal is set in the controller behind the panel's back, so the box can only learn
        // of it through RefreshSignals().
        machine_->WithController(
            [](Controller& c) { c.SetProbeSignal(velmora::sim::probe_bits::kPowerOff, true); });
        panel_->RefreshSignals();
        QVERIFY(Find<QCheckBox>(QStringLiteral("simProbeBit1"))->isChecked());
        QCOMPARE(Status().probeInterfaceBits, quint16(0x02)); // showing it sets nothing more
    }

    void TouchHoldsSyncWhileDown() {
        auto* touch = Find<QPushButton>(QStringLiteral("simProbeTouch"));
        // Press and release are sent apart, so the status can be read while the button is held:
        // bit 4, which is 0x10.
        QTest::mousePress(touch, Qt::LeftButton);
        QCOMPARE(Status().probeInterfaceBits, quint16(0x10));
        QVERIFY(Find<QCheckBox>(QStringLiteral("simProbeBit4"))->isChecked());
        QTest::mouseRelease(touch, Qt::LeftButton);
        QCOMPARE(Status().probeInterfaceBits, quint16(0x00));
    }
};

} // namespace

QTEST_MAIN(SimulatorPanelTest)
#include "SimulatorPanelTest.moc"
