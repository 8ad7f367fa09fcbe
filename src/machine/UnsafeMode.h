#pragma once

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

// The error windows set this high switch the following- and synchronization-error faults off
// until the controller restarts (nothing in the tool sets them back).
inline constexpr unsigned kFaultWindowOff = 0x3FFFFFFF;

// Judged from the X axis of the read copies.
bool followingErrorFaultDisabled(const config::ParameterStore& store);
bool synchronizationErrorFaultDisabled(const config::ParameterStore& store);

// Writes the read copy with the window of every axis switched off and keeps that copy as the
// read copy whatever the write's result; returns the write's result.
bool disableFollowingErrorFault(link::LinkContext& link, config::ParameterStore& store);
bool disableSynchronizationErrorFault(link::LinkContext& link, config::ParameterStore& store);

} // namespace velmora::machine
