/*
 * Turns one line of text into calls on the simulated machine and a result with a message.
 * RunControlCommand splits the line into words and passes them to Run, which compares the first
 * word with one verb after another and returns from the branch that matches. The small parsers for
 * numbers, axes and names give nullopt on bad input, and the branch then answers with a usage text
 * before it has changed anything. Changes to the controller go through WithController and injected
 * faults through WithFaults, while unplug, replug and restart are called on the machine itself.
 */
#include "sim/ControlCommands.h"

#include "sim/FactoryConfiguration.h"
#include "sim/PlantDraw.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <optional>
#include <sstream>

namespace velmora::sim {
namespace {
using Words = QStringList;

// The default text is the reply of commands that have nothing to report.
ControlResult Ok(std::string message = "ok") {
    return {true, std::move(message)};
}

ControlResult Bad(std::string message) {
    return {false, std::move(message)};
}

// Both bounds are inclusive. Empty text, trailing characters and values too large for long long
// fail the conversion, so callers can narrow the result with a plain cast once the range has been
// checked.
std::optional<long long> Number(const QString& text, long long lo, long long hi) {
    bool ok = false;
    // The prefix is cut off before the digits are read in base 16, so "0x1F" gives 31. Only a
    // lower-case 0x selects hexadecimal; "0X1F" is read in base 10 and fails.
    const long long v = text.startsWith(QLatin1String("0x")) ? text.mid(2).toLongLong(&ok, 16)
                                                             : text.toLongLong(&ok, 10);
    if (!ok || v < lo || v > hi) {
        return std::nullopt;
    }
    return v;
}

// Gives 0, 1 or 2 for x, y or z in either case, the index the controller uses for its axes.
std::optional<std::size_t> Axis(const QString& name) {
    static const std::array<QString, 3> kAxes{QStringLiteral("x"), QStringLiteral("y"),
                                              QStringLiteral("z")};
    for (std::size_t i = 0; i < kAxes.size(); ++i) {
        if (name.compare(kAxes[i], Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// Reads "11/3" as category 11, code 3; each half may also be hexadecimal. The split keeps empty
// parts, so "11/" has two parts and fails on the empty second one. The pair is not looked up in
// the command table, so a command the controller does not know is accepted here.
std::optional<CommandId> Command(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto cat = Number(parts[0], 0, 255);
    const auto code = Number(parts[1], 0, 255);
    if (!cat || !code) {
        return std::nullopt;
    }
    return CommandId{static_cast<std::uint8_t>(*cat), static_cast<std::uint8_t>(*code)};
}

// "[N|always] [CAT/CODE]" in either order after a transport fault's name.
ControlResult AddTransportFault(SimulatedMachine& machine, InjectedFault fault, const Words& w) {
    int times = 1;
    std::optional<CommandId> command;
    // Word 0 is the verb. The tests cannot take each other's words: a command needs a slash, which
    // a count cannot contain. So "refuse 11/3 2" and "refuse 2 11/3" both give command 11/3 and
    // two times. If a kind of word is repeated, the last one counts, and without a count the fault
    // is added for one time.
    for (qsizetype i = 1; i < w.size(); ++i) {
        if (w[i] == QLatin1String("always")) {
            times = FaultInjector::kAlways;
        } else if (const auto c = Command(w[i])) {
            command = c;
        } else if (const auto n = Number(w[i], 1, 1000000)) {
            times = static_cast<int>(*n);
        } else {
            return Bad("expected a count, \"always\" or CATEGORY/CODE, got " + w[i].toStdString());
        }
    }
    // Stall, echo and length may leave the command out and then pass an empty one to the injector;
    // refuse and ignore may not.
    if (fault == InjectedFault::Refuse && !command) {
        return Bad("refuse needs the command, for example: refuse 11/3 2");
    }
    if (fault == InjectedFault::Ignore && !command) {
        return Bad("ignore needs the command, for example: ignore 11/31");
    }
    machine.WithFaults([&](FaultInjector& f) { f.Add(fault, command, times); });
    return Ok();
}

std::optional<EStopCircuit> Circuit(const QString& name) {
    if (name == QLatin1String("pendant")) {
        return EStopCircuit::Pendant;
    }
    if (name == QLatin1String("chassis")) {
        return EStopCircuit::Chassis;
    }
    if (name == QLatin1String("software")) {
        return EStopCircuit::Software;
    }
    return std::nullopt;
}

// Maps the words of the fault command to axis faults. Unlike the axis letters, these must match in
// case: "stall" is found, "Stall" is not.
std::optional<AxisFault> FaultNamed(const QString& name) {
    static const std::array<std::pair<const char*, AxisFault>, 7> kFaults{{
        {"following", AxisFault::Following},
        {"stall", AxisFault::Stall},
        {"encoder", AxisFault::EncoderError},
        {"limit", AxisFault::PosLimit},
        {"sync", AxisFault::Synchronization},
        {"overcurrent", AxisFault::Overcurrent},
        {"runaway", AxisFault::Runaway},
    }};
    for (const auto& [text, fault] : kFaults) {
        if (name == QLatin1String(text)) {
            return fault;
        }
    }
    return std::nullopt;
}

// The axis must be 0 to 2, as it picks a letter out of "XYZ". The swing frequency grows with the
// square root of stiffness over mass, so stiffness 4 with mass 1 doubles kCarriageHz and mass 4
// with stiffness 1 halves it.
std::string PlantText(std::size_t axis, const PlantFactors& p) {
    std::ostringstream out;
    out << "XYZ"[axis] << ": mass " << p.mass << ", stiffness " << p.stiffness << ", friction "
        << p.friction << ", damping " << p.damping << " (carriage swing "
        << DriveTrain::kCarriageHz * std::sqrt(p.stiffness / p.mass) << " Hz)";
    return out.str();
}

// Reads the factors back from the controller, so the reply shows what is set there and not what
// was asked for.
std::string PlantsText(SimulatedMachine& machine) {
    std::string text;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const PlantFactors p = machine.WithController([&](Controller& c) { return c.Plant(axis); });
        text += (axis == 0 ? "" : "\n") + PlantText(axis, p);
    }
    return text;
}

// "plant X|Y|Z [mass F] [stiffness F] [friction F] [damping F]" and "plant seed N".
ControlResult RunPlant(SimulatedMachine& machine, const Words& w) {
    constexpr const char* kUsage =
        "usage: plant x|y|z [mass F] [stiffness F] [friction F] [damping F] | plant seed N "
        "(factors 0.1 to 10, 1 = factory)";
    // The seed form has three words and must be handled first: "seed" is no axis name and the odd
    // word count would fail the check below.
    if (w.size() == 3 && w[1] == QLatin1String("seed")) {
        const auto seed = Number(w[2], 0, 0xFFFFFFFFLL);
        if (!seed) {
            return Bad(kUsage);
        }
        // All axes are set within one WithController call, and the reply is built only after it
        // has returned.
        const auto plants = DrawPlants(static_cast<std::uint32_t>(*seed));
        machine.WithController([&](Controller& c) {
            for (std::size_t axis = 0; axis < plants.size(); ++axis) {
                c.SetPlant(axis, plants[axis]);
            }
        });
        return Ok(PlantsText(machine));
    }
    const auto axis = w.size() >= 2 ? Axis(w[1]) : std::nullopt;
    // The verb, the axis and complete name-value pairs always make an even count: "plant x" has
    // two words, "plant x mass 2" has four. An odd count means a name without its value.
    if (!axis || w.size() % 2 != 0) {
        return Bad(kUsage);
    }
    // Works on a copy that starts from the present factors, so those not named keep their values.
    // A bad pair returns before SetPlant, which leaves the axis unchanged even when earlier pairs
    // were good.
    PlantFactors p = machine.WithController([&](Controller& c) { return c.Plant(*axis); });
    for (qsizetype i = 2; i + 1 < w.size(); i += 2) {
        bool ok = false;
        const double v = w[i + 1].toDouble(&ok);
        // Points at the member to change, or at nothing when the name is unknown. The range check
        // comes before the write through this pointer.
        double* field = w[i] == QLatin1String("mass")        ? &p.mass
                        : w[i] == QLatin1String("stiffness") ? &p.stiffness
                        : w[i] == QLatin1String("friction")  ? &p.friction
                        : w[i] == QLatin1String("damping")   ? &p.damping
                                                             : nullptr;
        // The range test is written as a negated "inside" so that NaN, which compares false with
        // everything, is rejected too.
        if (field == nullptr || !ok || !(v >= kSettableFactor.low && v <= kSettableFactor.high)) {
            return Bad(kUsage);
        }
        *field = v;
    }
    // With no pairs given, this sets the same factors again and the reply just prints them.
    machine.WithController([&](Controller& c) { c.SetPlant(*axis, p); });
    return Ok(PlantText(*axis, p));
}

// Takes one status snapshot for the whole line except the last item, which asks the machine
// whether the controller is on the bus.
std::string Summary(SimulatedMachine& machine) {
    const link::MachineStatus s = machine.Status();
    std::ostringstream out;
    // The int braces make the byte-wide fields print as numbers; streamed as they are, they would
    // come out as characters. The switch to hexadecimal stays in force on the stream, so it is set
    // back to decimal after the axis status words.
    out << "state " << int{s.machineState} << ", e-stops " << int{s.pendantEStop} << "/"
        << int{s.chassisEStop} << "/" << int{s.softwareEStop} << ", counts " << s.positionCounts[0]
        << " " << s.positionCounts[1] << " " << s.positionCounts[2] << ", axis status 0x"
        << std::hex << s.axisStatus[0] << " 0x" << s.axisStatus[1] << " 0x" << s.axisStatus[2]
        << std::dec << ", controller "
        << (machine.IsPresent(link::ExchangeDevice::Controller) ? "on the bus" : "off the bus");
    return out.str();
}

// Needs at least one word, since it reads w[0] straight away; RunControlCommand answers blank
// lines itself. Words beyond those a branch reads are mostly ignored.
ControlResult Run(SimulatedMachine& machine, const Words& w) {
    const QString& verb = w[0];
    // A missing word reads as an empty string, which matches no keyword and is no number, so a
    // command cut short ends in the usage reply instead of an index out of range.
    const auto arg = [&](qsizetype i) { return i < w.size() ? w[i] : QString(); };
    if (verb == QLatin1String("help")) {
        return Ok(ControlCommandHelp());
    }
    if (verb == QLatin1String("status")) {
        return Ok(Summary(machine));
    }
    if (verb == QLatin1String("estop")) {
        const auto circuit = Circuit(arg(2));
        // The action must be checked here, because the code below treats everything other than
        // "press" as a release.
        if (!circuit || (arg(1) != QLatin1String("press") && arg(1) != QLatin1String("release"))) {
            return Bad("usage: estop press|release pendant|chassis|software");
        }
        const bool press = arg(1) == QLatin1String("press");
        machine.WithController(
            [&](Controller& c) { press ? c.PressEStop(*circuit) : c.ReleaseEStop(*circuit); });
        return Ok();
    }
    if (verb == QLatin1String("button")) {
        const auto n = Number(arg(1), 1, 8);
        if (!n || (arg(2) != QLatin1String("press") && arg(2) != QLatin1String("release"))) {
            return Bad("usage: button 1-8 press|release");
        }
        machine.WithController([&](Controller& c) {
            c.SetPendantButton(static_cast<int>(*n), arg(2) == QLatin1String("press"));
        });
        return Ok();
    }
    // The mode form is tested first, as "mode" would otherwise be read as the X value and refused.
    if (verb == QLatin1String("joystick")) {
        if (arg(1) == QLatin1String("mode")) {
            const QString m = arg(2);
            const auto mode =
                m == QLatin1String("off")     ? std::optional(link::JoystickMode::NotConnected)
                : m == QLatin1String("slow")  ? std::optional(link::JoystickMode::Slow)
                : m == QLatin1String("rapid") ? std::optional(link::JoystickMode::Rapid)
                                              : std::nullopt;
            if (!mode) {
                return Bad("usage: joystick mode off|slow|rapid");
            }
            machine.WithController([&](Controller& c) { c.SetJoystickMode(*mode); });
            return Ok();
        }
        // All three values are collected before SetJoystick is called, so a bad Z does not leave X
        // and Y moved. The loop index is one behind the word index because word 0 is the verb:
        // raw[0] comes from word 1.
        std::array<std::uint16_t, 3> raw{};
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto v = Number(arg(static_cast<qsizetype>(i) + 1), 0, 1023);
            if (!v) {
                return Bad("usage: joystick X Y Z (0-1023, 512 = centre)");
            }
            raw[i] = static_cast<std::uint16_t>(*v);
        }
        machine.WithController([&](Controller& c) { c.SetJoystick(raw); });
        return Ok();
    }
    if (verb == QLatin1String("pendant")) {
        if (arg(1) != QLatin1String("on") && arg(1) != QLatin1String("off")) {
            return Bad("usage: pendant on|off");
        }
        machine.WithController(
            [&](Controller& c) { c.SetPendantConnected(arg(1) == QLatin1String("on")); });
        return Ok();
    }
    // The stylus forms have to come before the numbered form, which would reject "touch" as a bit
    // number. A "probe" with other words falls through to the next branch.
    if (verb == QLatin1String("probe") &&
        (arg(1) == QLatin1String("touch") || arg(1) == QLatin1String("release"))) {
        machine.WithController(
            [&](Controller& c) { c.SetProbeTouched(arg(1) == QLatin1String("touch")); });
        return Ok();
    }
    if (verb == QLatin1String("probe")) {
        // Bits 0 to 5 are the range that Controller::SetProbeSignal acts on; it drops higher ones
        // without a word, so the check here is what gives the user an answer.
        const auto bit = Number(arg(1), 0, 5);
        if (!bit || (arg(2) != QLatin1String("on") && arg(2) != QLatin1String("off"))) {
            return Bad("usage: probe 0-5 on|off | probe touch|release");
        }
        machine.WithController([&](Controller& c) {
            c.SetProbeSignal(static_cast<unsigned>(*bit), arg(2) == QLatin1String("on"));
        });
        return Ok();
    }
    if (verb == QLatin1String("fault")) {
        const auto axis = Axis(arg(1));
        const auto fault = FaultNamed(arg(2));
        if (!axis || !fault) {
            return Bad("usage: fault x|y|z following|stall|encoder|limit|sync|overcurrent|runaway");
        }
        machine.WithController([&](Controller& c) { c.FaultAxis(*axis, *fault); });
        return Ok();
    }
    if (verb == QLatin1String("plant")) {
        return RunPlant(machine, w);
    }
    if (verb == QLatin1String("light")) {
        // The channel is word 2 in both forms, so it is parsed once. For "remove" the rest of the
        // line is not looked at, and a remove with a bad channel falls through to the usage reply
        // below.
        const auto channel = Number(arg(2), 0, 3);
        if (arg(1) == QLatin1String("remove") && channel) {
            machine.WithController([&](Controller& c) {
                c.SetLight(static_cast<std::size_t>(*channel), std::nullopt);
            });
            return Ok();
        }
        const auto model = Number(arg(3), 0, 0xFFFFFFFFLL);
        // An absent channel count means 1, while a present but bad one gives nullopt and is
        // refused. In "light add 2 0x92C88102 12" the fifth word gives 12. The upper bound of 40
        // equals the number of values the controller keeps for each light.
        const auto channels = w.size() > 4 ? Number(arg(4), 1, 40) : std::optional<long long>(1);
        if (arg(1) != QLatin1String("add") || !channel || !model || !channels) {
            return Bad("usage: light add 0-3 MODEL [CHANNELS] | light remove 0-3");
        }
        machine.WithController([&](Controller& c) {
            c.SetLight(static_cast<std::size_t>(*channel),
                       MakeLightModule(static_cast<std::uint32_t>(*model),
                                       static_cast<std::uint32_t>(*channels)));
        });
        return Ok();
    }
    // Used by unplug and replug alone. Without the word "zoom" they act on the controller.
    const link::ExchangeDevice device = arg(1) == QLatin1String("zoom")
                                            ? link::ExchangeDevice::Zoom
                                            : link::ExchangeDevice::Controller;
    if (verb == QLatin1String("unplug")) {
        machine.Unplug(device);
        return Ok();
    }
    if (verb == QLatin1String("replug")) {
        machine.Replug(device);
        return Ok();
    }
    if (verb == QLatin1String("restart")) {
        machine.Restart();
        return Ok();
    }
    if (verb == QLatin1String("stall")) {
        return AddTransportFault(machine, InjectedFault::Stall, w);
    }
    if (verb == QLatin1String("echo")) {
        return AddTransportFault(machine, InjectedFault::WrongEcho, w);
    }
    if (verb == QLatin1String("length")) {
        return AddTransportFault(machine, InjectedFault::WrongLength, w);
    }
    if (verb == QLatin1String("refuse")) {
        return AddTransportFault(machine, InjectedFault::Refuse, w);
    }
    if (verb == QLatin1String("ignore")) {
        return AddTransportFault(machine, InjectedFault::Ignore, w);
    }
    if (verb == QLatin1String("latency")) {
        // The upper bound is ten seconds per reply.
        const auto us = Number(arg(1), 0, 10'000'000);
        if (!us) {
            return Bad("usage: latency MICROSECONDS");
        }
        machine.WithFaults([&](FaultInjector& f) { f.SetLatency(std::chrono::microseconds(*us)); });
        return Ok();
    }
    if (verb == QLatin1String("corrupt")) {
        if (arg(1) != QLatin1String("on") && arg(1) != QLatin1String("off")) {
            return Bad("usage: corrupt on|off");
        }
        machine.WithFaults(
            [&](FaultInjector& f) { f.SetCorruptChecksums(arg(1) == QLatin1String("on")); });
        return Ok();
    }
    if (verb == QLatin1String("random")) {
        // The seed must fit in 32 bits, because it is narrowed to that width below.
        const auto seed = Number(arg(1), 0, 0xFFFFFFFFLL);
        bool ok = false;
        const double p = arg(2).toDouble(&ok);
        if (!seed || !ok || p < 0.0 || p > 1.0) {
            return Bad("usage: random SEED PROBABILITY (0 to 1)");
        }
        machine.WithFaults(
            [&](FaultInjector& f) { f.SetRandom(static_cast<std::uint32_t>(*seed), p); });
        return Ok();
    }
    if (verb == QLatin1String("clear")) {
        machine.WithFaults([](FaultInjector& f) { f.Clear(); });
        return Ok();
    }
    // The second word is part of the match, so "upgrade" alone gets the unknown-command reply and
    // not a usage text. The platen branch works the same way.
    if (verb == QLatin1String("upgrade") && arg(1) == QLatin1String("fail")) {
        machine.WithController([](Controller& c) { c.FailNextUpgrade(); });
        return Ok();
    }
    // Separate from the verb "stall" above, which withholds replies on the bus.
    if (verb == QLatin1String("platen") && arg(1) == QLatin1String("stall")) {
        machine.WithController([](Controller& c) { c.StallPlaten(); });
        return Ok();
    }
    return Bad("unknown command \"" + verb.toStdString() + "\" (try: help)");
}
} // namespace

// The line need not end in a zero byte, as its length is passed along with the pointer.
ControlResult RunControlCommand(SimulatedMachine& machine, std::string_view line) {
    // Trimming removes a line end or tab at either side, and runs of spaces count as one
    // separator. A tab between two words does not separate them.
    const Words words = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))
                            .trimmed()
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank line succeeds with an empty message, so a script may contain empty lines.
    if (words.isEmpty()) {
        return Ok("");
    }
    return Run(machine, words);
}

// This text is fixed and not built from the branches in Run, so a new or changed verb has to be
// entered here as well.
std::string ControlCommandHelp() {
    return "status                                   machine state, e-stops, positions\n"
           "estop press|release pendant|chassis|software\n"
           "button 1-8 press|release                 pendant buttons\n"
           "joystick X Y Z                           deflection 0-1023, 512 = centre\n"
           "joystick mode off|slow|rapid\n"
           "pendant on|off                           pendant data valid (status bit 15)\n"
           "probe 0-5 on|off                         probe-interface bits (5 = disconnected)\n"
           "probe touch|release                      deflect the probe stylus, or let it go\n"
           "fault x|y|z following|stall|encoder|limit|sync|overcurrent|runaway\n"
           "plant x|y|z [mass F] [stiffness F] [friction F] [damping F]\n"
           "                                         mechanics as factors of the factory's\n"
           "                                         (0.1 to 10); alone: print them\n"
           "plant seed N                             every axis drawn at random from seed N\n"
           "light add 0-3 MODEL [CHANNELS]           e.g. light add 2 0x92C88102 12\n"
           "light remove 0-3\n"
           "unplug [zoom] / replug [zoom]            take a device off the bus and back\n"
           "restart                                  power-cycle the controller\n"
           "stall|echo|length [N|always] [CAT/CODE]  no reply, wrong echo, wrong length\n"
           "refuse CAT/CODE [N|always]               answer with a non-zero status\n"
           "ignore CAT/CODE [N|always]               accept without doing it (a lost write)\n"
           "latency MICROSECONDS                     delay every reply\n"
           "corrupt on|off                           break parameter-block checksums in reads\n"
           "random SEED PROBABILITY                  stalls, echoes, lengths at random\n"
           "clear                                    remove every injected fault\n"
           "upgrade fail                             the next component install fails\n"
           "platen stall\n"
           "help\n";
}

} // namespace velmora::sim
