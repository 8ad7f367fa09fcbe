#include "link/DeviceChoice.h"

namespace velmora::link {
namespace {
const QLatin1String kTcpScheme("tcp://");
const QLatin1String kLocalScheme("unix:");
const QLatin1String kReplayScheme("replay:");
const QLatin1String kSpeedQuery("?speed=");
const QLatin1String kFastest("max");

// "HOST:PORT" with a non-empty host (a bracketed IPv6 address keeps its colons) and a decimal
// port from 1 to 65535.
std::optional<DeviceChoice> TcpChoice(const QString& rest) {
    // The last colon separates the port, so an IPv6 host keeps its own: "[::1]:5000" splits into
    // "[::1]" and "5000". The test below rejects both a missing colon (-1) and an empty host (0).
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = rest.left(colon);
    const QString portText = rest.mid(colon + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    // Checking for plain digits first rules out signs and spaces, and five digits give at most
    // 99999, which cannot overflow the conversion.
    bool digitsOnly = !portText.isEmpty() && portText.size() <= 5;
    for (const QChar c : portText) {
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    // Malformed text becomes 0, which the range check below rejects together with a literal port
    // 0.
    const uint port = digitsOnly ? portText.toUInt() : 0;
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || port == 0 || port > 65535) {
        return std::nullopt;
    }
    DeviceChoice choice;
    choice.kind = DeviceChoice::Kind::Tcp;
    choice.host = host;
    choice.port = static_cast<std::uint16_t>(port);
    return choice;
}

// "FILE", "FILE?speed=max" or "FILE?speed=N" with N above 0 and at most kMaxReplaySpeed.
std::optional<DeviceChoice> ReplayChoice(const QString& rest) {
    // Searching from the end leaves an earlier "?speed=" as part of the file name.
    const qsizetype query = rest.lastIndexOf(kSpeedQuery);
    DeviceChoice choice;
    choice.kind = DeviceChoice::Kind::Replay;
    choice.name = query < 0 ? rest : rest.left(query);
    if (query >= 0) {
        const QString speed = rest.mid(query + kSpeedQuery.size());
        bool number = false;
        const double factor = speed.toDouble(&number);
        // A speed of 0 is the internal mark for "max" and cannot be typed as a number: "?speed=0"
        // fails the factor > 0 test.
        if (speed == kFastest) {
            choice.speed = 0;
        } else if (number && factor > 0 && factor <= kMaxReplaySpeed) {
            choice.speed = factor;
        } else {
            return std::nullopt;
        }
    }
    // Catches both "replay:" and "replay:?speed=2", where nothing is left for the name.
    if (choice.name.isEmpty()) {
        return std::nullopt;
    }
    return choice;
}
} // namespace

QString DeviceText(const DeviceChoice& choice) {
    switch (choice.kind) {
    case DeviceChoice::Kind::Usb:
        return QStringLiteral("usb");
    case DeviceChoice::Kind::Simulated:
        return QStringLiteral("sim");
    case DeviceChoice::Kind::Tcp: {
        const bool ipv6 = choice.host.contains(QLatin1Char(':'));
        return QStringLiteral("tcp://%1:%2")
            .arg(ipv6 ? QStringLiteral("[%1]").arg(choice.host) : choice.host)
            .arg(choice.port);
    }
    case DeviceChoice::Kind::Local:
        return kLocalScheme + choice.name;
    case DeviceChoice::Kind::Replay:
        // Real time is the default, so the speed suffix is left out for it.
        if (choice.speed == 1.0) {
            return kReplayScheme + choice.name;
        }
        return kReplayScheme + choice.name + kSpeedQuery +
               (choice.speed == 0 ? QString(kFastest) : QString::number(choice.speed));
    }
    // Reached only if kind holds a value outside the enumerators.
    return {};
}

QString BadDeviceText(const QString& value) {
    return QStringLiteral("unknown device \"%1\": use usb, sim, tcp://127.0.0.1:PORT, unix:NAME "
                          "or replay:FILE[?speed=N|max]")
        .arg(value);
}

// Matching is case-sensitive. A bare "unix:" matches no branch and so fails like an unknown word.
// The error pointer may be null, and its target is left alone on success.
std::optional<DeviceChoice> ParseDeviceChoice(const QString& value, QString* error) {
    std::optional<DeviceChoice> choice;
    if (value == QLatin1String("usb")) {
        // A default DeviceChoice already means USB.
        choice = DeviceChoice{};
    } else if (value == QLatin1String("sim")) {
        choice = DeviceChoice{DeviceChoice::Kind::Simulated, {}, 0, {}};
    } else if (value.startsWith(kTcpScheme)) {
        choice = TcpChoice(value.mid(kTcpScheme.size()));
    } else if (value.startsWith(kLocalScheme) && value.size() > kLocalScheme.size()) {
        choice = DeviceChoice{DeviceChoice::Kind::Local, {}, 0, value.mid(kLocalScheme.size())};
    } else if (value.startsWith(kReplayScheme)) {
        choice = ReplayChoice(value.mid(kReplayScheme.size()));
    }
    if (!choice && error != nullptr) {
        *error = BadDeviceText(value);
    }
    return choice;
}

} // namespace velmora::link
