/*
 * Pairs command-line texts with the DeviceChoice each should give. Tcp, Local and Replay fill in
 * the expected values, and DeviceChoiceCases returns the same static table on each call, built on
 * the first. Limits are tried from both sides: ports 1 and 65535 are accepted, 0 and 65536
 * refused.
 */
#pragma once

// The --device values both programs are tried with: what each names, or (expected empty) that
// it is refused with the one bad-device text.

#include "link/DeviceChoice.h"

#include <array>
#include <optional>
#include <ostream>

namespace velmora::test {

struct DeviceChoiceCase {
    const char* label;
    const char* value;
    std::optional<link::DeviceChoice> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeviceChoiceCase; without it a failure would print the struct's raw bytes.
inline void PrintTo(const DeviceChoiceCase& c, std::ostream* os) {
    *os << c.label;
}

inline link::DeviceChoice Tcp(const char* host, std::uint16_t port) {
    return {link::DeviceChoice::Kind::Tcp, QString::fromLatin1(host), port, {}};
}

inline link::DeviceChoice Local(const char* name) {
    return {link::DeviceChoice::Kind::Local, {}, 0, QString::fromLatin1(name)};
}

// The file goes into the same field that Local uses for its name. Speed 0 is expected for
// speed=max, as the text speed=0 is refused; without a speed 1.0 is expected.
inline link::DeviceChoice Replay(const char* file, double speed) {
    return {link::DeviceChoice::Kind::Replay, {}, 0, QString::fromLatin1(file), speed};
}

inline const std::array<DeviceChoiceCase, 29>& DeviceChoiceCases() {
    using Kind = link::DeviceChoice::Kind;
    // The size must match the rows: too many rows do not compile, too few leave entries with a
    // null label and value.
    static const std::array<DeviceChoiceCase, 29> cases{{
        {"Usb", "usb", link::DeviceChoice{}},
        {"Sim", "sim", link::DeviceChoice{Kind::Simulated, {}, 0, {}}},
        {"TcpLoopback", "tcp://127.0.0.1:7420", Tcp("127.0.0.1", 7420)},
        {"TcpHostName", "tcp://localhost:1", Tcp("localhost", 1)},
        {"TcpIpv6", "tcp://[::1]:65535", Tcp("::1", 65535)},
        {"LocalName", "unix:velmora-sim", Local("velmora-sim")},
        {"LocalPath", "unix:/tmp/velmora.sock", Local("/tmp/velmora.sock")},
        {"Empty", "", std::nullopt},
        {"OtherWord", "serial", std::nullopt},
        {"UpperCase", "USB", std::nullopt},
        {"TrailingSpace", "sim ", std::nullopt},
        {"TcpWithoutPort", "tcp://127.0.0.1", std::nullopt},
        {"TcpEmptyPort", "tcp://127.0.0.1:", std::nullopt},
        {"TcpWithoutHost", "tcp://:7420", std::nullopt},
        {"TcpPortZero", "tcp://127.0.0.1:0", std::nullopt},
        {"TcpPortTooLarge", "tcp://127.0.0.1:65536", std::nullopt},
        {"TcpPortNotANumber", "tcp://127.0.0.1:74x0", std::nullopt},
        {"TcpSignedPort", "tcp://127.0.0.1:+80", std::nullopt},
        {"TcpWithPath", "tcp://127.0.0.1/x:80", std::nullopt},
        {"LocalWithoutName", "unix:", std::nullopt},
        {"ReplayAtRealTime", "replay:s.pcap", Replay("s.pcap", 1.0)},
        {"ReplayAsFastAsPossible", "replay:/tmp/a b.pcap?speed=max", Replay("/tmp/a b.pcap", 0)},
        {"ReplayFaster", "replay:s.pcap?speed=2.5", Replay("s.pcap", 2.5)},
        {"ReplayFastest", "replay:s.pcap?speed=1000", Replay("s.pcap", 1000)},
        {"ReplayWithoutFile", "replay:", std::nullopt},
        {"ReplayOnlySpeed", "replay:?speed=max", std::nullopt},
        {"ReplaySpeedZero", "replay:s.pcap?speed=0", std::nullopt},
        {"ReplaySpeedTooHigh", "replay:s.pcap?speed=1001", std::nullopt},
        {"ReplaySpeedNotANumber", "replay:s.pcap?speed=fast", std::nullopt},
    }};
    return cases;
}

} // namespace velmora::test
