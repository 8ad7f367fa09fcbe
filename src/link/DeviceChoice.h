#pragma once

// The device a program talks to, as the --device option names it: "usb" (the controller on
// USB), "sim" (a simulated controller inside this process), "tcp://HOST:PORT" or "unix:NAME" (a
// velmora-sim, or another stand-in, in another process), "replay:FILE[?speed=N|max]" (a recorded
// session played back, at real time, N times as fast, or as fast as requests come). Both
// programs parse it here so that they accept the same values and say the same thing about a
// bad one.

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::link {

struct DeviceChoice {
    enum class Kind : std::uint8_t { Usb, Simulated, Tcp, Local, Replay };
    Kind kind = Kind::Usb;
    QString host;           // Kind::Tcp
    std::uint16_t port = 0; // Kind::Tcp, 1 to 65535
    QString name;           // Kind::Local: a local server name or socket path; Kind::Replay: file
    // Kind::Replay: a multiple of real time (above 0, at most kMaxReplaySpeed); 0 is as fast as
    // requests come.
    double speed = 1.0;

    friend bool operator==(const DeviceChoice&, const DeviceChoice&) = default;
};

inline constexpr double kMaxReplaySpeed = 1000.0;

// The value that names choice (ParseDeviceChoice gives choice back for it).
QString DeviceText(const DeviceChoice& choice);

// What a bad value is told, the value filled in.
QString BadDeviceText(const QString& value);

// The choice a value names; nothing, with BadDeviceText in error, when it names none.
std::optional<DeviceChoice> ParseDeviceChoice(const QString& value, QString* error);

} // namespace velmora::link
