#pragma once

// The simulator's side of the socket framing: one request body in, the machine's answer frame
// out.

#include "sim/SimulatedMachine.h"

#include <QByteArray>
#include <optional>

namespace velmora::sim {

// The answer frame to a request body; nothing when the request is malformed, which ends the
// connection.
std::optional<QByteArray> ServeFrame(SimulatedMachine& machine, const QByteArray& body);

} // namespace velmora::sim
