/*
 * Gathers one set of sensor readings by running a temporary Testing presenter without a window.
 * Two requests go out over the model link, their replies arrive as signals that feed the
 * presenter, and the caller's status record is added last. The finished screen is copied into a
 * Sensors value, from which the three formatters build their text or JSON without touching the
 * link again.
 */
#include "cli/SensorReport.h"

#include "machine/estop/EStopWarning.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/TestingPresenter.h"

#include <QJsonArray>

namespace velmora::cli {
namespace {

// The index is the bit's place in Sensors::probeBits, so the order here must match that array. The
// text and the JSON keys both come from this table.
constexpr std::array<const char*, 6> kProbeBitNames{"PDAMP", "PPOFF", "STOP",
                                                    "SYNC",  "HALT",  "ERROR"};

// A terminal shows no warning window: the e-stop warning the presenter would open stays closed.
class NoWindow final : public machine::EStopWarningWindow {
public:
    void CreateWindow() override {}
    void SetWindowText(const QString&) override {}
    void ShowWindow() override {}
    void DestroyWindow() override {}
};

QString ProbeText(const Sensors& s) {
    QStringList on;
    for (std::size_t bit = 0; bit < s.probeBits.size(); ++bit) {
        if (s.probeBits[bit]) {
            on << QLatin1String(kProbeBitNames[bit]);
        }
    }
    return QStringLiteral("%1, %2").arg(
        s.probeConnected ? QStringLiteral("connected") : QStringLiteral("not connected"),
        on.isEmpty() ? QStringLiteral("no signal") : on.join(QLatin1Char(' ')));
}

QString Thermometers(const Sensors& s) {
    return QStringList(s.temperatures.begin(), s.temperatures.end()).join(QStringLiteral(", "));
}

} // namespace

std::optional<Sensors> ReadSensors(ModelLink& ml, const link::MachineStatus& status) {
    NoWindow window;
    machine::EStopWarning warning(window);
    machine::ChartHistory history;
    machine::TestingPresenter presenter(ml.Port(), ml.Model().State(), history, warning);
    presenter.SetUp();
    // These flags are set only by the signal handlers, so they tell a reply that arrived from a
    // request that was merely sent.
    bool temperatures = false;
    bool sync = false;
    const QMetaObject::Connection toTemperatures =
        QObject::connect(&ml.Model(), &machine::ControllerModel::TemperaturesReceived, &ml,
                         [&](const records::TemperatureSensors& sensors) {
                             presenter.OnTemperatures(sensors);
                             temperatures = true;
                         });
    const QMetaObject::Connection toSync =
        QObject::connect(&ml.Model(), &machine::ControllerModel::SyncSettingsReceived, &ml,
                         [&](const records::SyncSettings& settings) {
                             presenter.OnSyncSettings(settings);
                             sync = true;
                         });
    // The flags are tested right after the two exchanges, so each reply has to be delivered before
    // its Exchange returns.
    ml.Exchange([](machine::CommandPort& port) { return port.RequestTemperatures(); });
    ml.Exchange([](machine::CommandPort& port) { return port.RequestSyncSettings(); });
    // The handlers hold references to this function's locals, while ml lives on after the return.
    // Left connected, a later reply would call into a presenter that is gone.
    QObject::disconnect(toTemperatures);
    QObject::disconnect(toSync);
    if (!temperatures || !sync) {
        return std::nullopt;
    }
    // The status goes in after the synchronization settings, which supply the names of the trigger
    // sources.
    presenter.OnStatus(status);
    const machine::TestingScreen& screen = presenter.Screen();
    // The values are matched to the members of Sensors by position, so a member added or moved
    // there needs the same change here. The trigger source loses the blank that follows its last
    // name.
    return Sensors{screen.temperatures,    screen.probeConnected,
                   screen.probeBits,       screen.triggerSource.trimmed(),
                   screen.triggerPosition, screen.triggerTime};
}

QString SensorText(const Sensors& s) {
    return QStringLiteral("Thermometers:   %1 C\n"
                          "Probe:          %2\n"
                          "Last trigger:   %3 at %4, time %5\n")
        .arg(Thermometers(s), ProbeText(s), s.triggerSource, s.triggerPosition, s.triggerTime);
}

QString SensorLine(const Sensors& s) {
    return QStringLiteral("  %1 C  probe %2  last trigger %3")
        .arg(Thermometers(s), ProbeText(s), s.triggerSource);
}

QJsonObject SensorJson(const Sensors& s) {
    QJsonArray temperatures;
    for (const QString& t : s.temperatures) {
        // The screen holds text, so "24.500" becomes the number 24.5 in the JSON.
        temperatures.append(t.toDouble());
    }
    QJsonObject bits;
    for (std::size_t bit = 0; bit < s.probeBits.size(); ++bit) {
        // Every bit gets a key, set or not, whereas ProbeText names only those that are on.
        bits.insert(QLatin1String(kProbeBitNames[bit]), s.probeBits[bit]);
    }
    return {
        {QStringLiteral("temperatures"), temperatures},
        {QStringLiteral("probeConnected"), s.probeConnected},
        {QStringLiteral("probeBits"), bits},
        {QStringLiteral("lastTrigger"), QJsonObject{{QStringLiteral("source"), s.triggerSource},
                                                    {QStringLiteral("position"), s.triggerPosition},
                                                    {QStringLiteral("time"), s.triggerTime}}}};
}

} // namespace velmora::cli
