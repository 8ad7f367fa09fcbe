#pragma once

// Every request the tool sends to the controller, one builder per command, named after it.
// Each builder zero-fills its request, writes header and payload, stamps the check word, makes
// the exchange and accepts the reply only when the exchange succeeded (echo and exact length)
// and, unless noted, the reply's status byte is 0. All return false at once while the link is
// down. Records that other modules lay out travel here as byte spans of their exact sizes.

#include "link/LinkContext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::link {

// Reply sizes.
inline constexpr std::size_t kShortReplySize = 32;
inline constexpr std::size_t kLongReplySize = 508;
inline constexpr std::size_t kDataReplySize = 1020;
inline constexpr std::size_t kBulkReplySize = 2044; // the trigger records (13/10)

// Sizes of the records carried by commands (laid out by their own modules).
inline constexpr std::size_t kSnModelParamsSize = 116;
inline constexpr std::size_t kWrappedSnModelSize = 124;
inline constexpr std::size_t kAxisParamsSetSize = 384;
inline constexpr std::size_t kWrappedAxisParamsSize = 392;
inline constexpr std::size_t kAccessoryParamsSize = 252;
inline constexpr std::size_t kWrappedAccessorySize = 260;
inline constexpr std::size_t kProbeTripBlockSize = 64;
inline constexpr std::size_t kMoveRecordSize = 132;
inline constexpr std::size_t kSyncSettingsSize = 64;
inline constexpr std::size_t kTriggerRecordSize = 48;
inline constexpr std::size_t kMaxTriggerRecords = 40;
inline constexpr std::size_t kTriggerRecordsSize = kTriggerRecordSize * kMaxTriggerRecords;
inline constexpr std::size_t kZoomParamsWriteSize = 72; // changed-rows mask + 17 floats
inline constexpr std::size_t kPlatenTuningSize = 26;
inline constexpr std::size_t kPlatenConfigSize = 98;
inline constexpr std::size_t kFirmwareHeadSize = 20;
inline constexpr std::size_t kFirmwareChunkSize = 512;
inline constexpr std::size_t kLogTextSize = 256;
inline constexpr std::size_t kMaxLightValues = 40;

// The envelope (u32 version, u32 checksum) in front of a parameter block in a read reply. The
// block reads copy it out when given somewhere to put it; they never judge it.
inline constexpr std::size_t kReadEnvelopeSize = 8;
using ReadEnvelope = std::array<std::uint8_t, kReadEnvelopeSize>;

// Reply status bytes.
inline constexpr std::uint8_t kStatusAccepted = 0;
inline constexpr std::uint8_t kStatusComponentComplete = 240;

// Probe-interface control words (12/40): selector in the high bits, level in the low bits.
inline constexpr std::uint32_t kProbeStopOff = 0x800;
inline constexpr std::uint32_t kProbeStopOn = 0x801;
inline constexpr std::uint32_t kProbePpoffOff = 0x1000;
inline constexpr std::uint32_t kProbePpoffOn = 0x1002;
inline constexpr std::uint32_t kProbePdampOff = 0x2000;
inline constexpr std::uint32_t kProbePdampOn = 0x2004;

enum class ControlMode : std::uint8_t { Velocity = 1, Position = 2 };
enum class VolumeRoutine : std::uint8_t { Calibrate = 1, Find = 2 };
enum class AxisParamsFlash : std::uint8_t { Store = 0, EraseDefine = 2, EraseTuning = 3 };
enum class PlatenSelector : std::uint8_t { Identity = 0, Tuning = 1 };
enum class PlatenAction : std::uint8_t { Close = 0, Open = 1, BackOff = 2 };

// The status byte of a reply that came back with the right echo and length; nothing when none did
// (link down, no answer, a wrong echo or length).
using ReplyStatus = std::optional<std::uint8_t>;

template <std::size_t N> using Bytes = std::span<const std::uint8_t, N>;
template <std::size_t N> using Buffer = std::span<std::uint8_t, N>;

// Category 10: connection, status, faults, identity blocks, firmware.
// The connect request is always mixed with connection value 0; reply gets the whole reply.
bool CMD_CONNECT(LinkContext& link, Buffer<kLongReplySize> reply);
// Status byte not examined: the caller interprets the version record.
bool CMD_READ_VERSIONS(LinkContext& link, Buffer<kLongReplySize> reply);
// Publishes the record as WM_CTRL_STATUS. Status byte not examined.
bool CMD_READ_STATUS(LinkContext& link);
// Copies the record to record instead of publishing it. Status byte not examined.
bool CMD_READ_STATUS(LinkContext& link, Buffer<kLongReplySize> record);
bool CMD_CLEAR_FAULTS(LinkContext& link);
bool CMD_RESET_ZB_USB(LinkContext& link);
bool CMD_READ_SN_MODEL(LinkContext& link, Buffer<kSnModelParamsSize> params,
                       ReadEnvelope* envelope = nullptr);
// With a block: writes it (byte 2 = 0). Without: erases the block (byte 2 = 1). The block writes
// tell, through status, what the controller answered.
bool CMD_WRITE_SN_MODEL(LinkContext& link, std::optional<Bytes<kWrappedSnModelSize>> block,
                        ReplyStatus* status = nullptr);
bool CMD_FLASH_SN_MODEL(LinkContext& link);
bool CMD_ERASE_USER(LinkContext& link);
// Echo only; status gets reply byte 3 (0 lets the upgrade proceed).
bool CMD_FW_UPGRADE_BEGIN(LinkContext& link, std::uint32_t word4, std::uint32_t word8,
                          std::uint8_t& status);
bool CMD_FW_COMPONENT_BEGIN(LinkContext& link, Bytes<kFirmwareHeadSize> head);
// True for status 0 (chunk taken) and 240 (last chunk taken); status gets reply byte 3.
bool CMD_FW_COMPONENT_DATA(LinkContext& link, Bytes<kFirmwareChunkSize> chunk,
                           std::uint8_t& status);

// Category 11: axes, motion, volume, parameter blocks, zoom motor.
bool CMD_SET_CONTROL_MODE(LinkContext& link, const std::array<ControlMode, 3>& modes);
bool CMD_SET_MOTION_LIMITS(LinkContext& link, Bytes<kProbeTripBlockSize> tripBlock);
bool CMD_STOP_ALL(LinkContext& link);
bool CMD_MOVE(LinkContext& link, Bytes<kMoveRecordSize> move);
// axisMask: bit 0 X, bit 1 Y, bit 2 Z; velocities in mm/s.
bool CMD_JOG(LinkContext& link, std::uint8_t axisMask, const std::array<float, 3>& velocity,
             Bytes<kProbeTripBlockSize> tripBlock);
bool CMD_VOLUME_ROUTINE(LinkContext& link, VolumeRoutine routine);
bool CMD_READ_VOLUME(LinkContext& link); // publishes WM_CTRL_VOLUME
bool CMD_ERASE_VOLUME(LinkContext& link);
bool CMD_READ_INDEX_COUNT(LinkContext& link); // publishes WM_CTRL_INDEX_COUNT
bool CMD_READ_LEAD_CAL(LinkContext& link);    // publishes WM_CTRL_LEAD_CAL
bool CMD_READ_AXIS_TUNING(LinkContext& link, Buffer<kAxisParamsSetSize> params,
                          ReadEnvelope* envelope = nullptr);
bool CMD_WRITE_AXIS_TUNING(LinkContext& link, Bytes<kWrappedAxisParamsSize> wrapped,
                           ReplyStatus* status = nullptr);
bool CMD_READ_AXIS_DEFINE(LinkContext& link, Buffer<kAxisParamsSetSize> params,
                          ReadEnvelope* envelope = nullptr);
bool CMD_WRITE_AXIS_DEFINE(LinkContext& link, Bytes<kWrappedAxisParamsSize> wrapped,
                           ReplyStatus* status = nullptr);
bool CMD_RELOAD_CONFIG(LinkContext& link);
bool CMD_FLASH_AXIS_PARAMS(LinkContext& link, AxisParamsFlash action);
bool CMD_READ_AXIS_FEEDBACK(LinkContext& link); // publishes WM_CTRL_AXIS_FEEDBACK
// Copies the reply (the three AxisTuningSample records) to reply instead of publishing it.
bool CMD_READ_AXIS_FEEDBACK(LinkContext& link, Buffer<kLongReplySize> reply);
bool CMD_ZOOM_STOP(LinkContext& link);
// Position in rad and velocity in rad/s.
bool CMD_ZOOM_MOVE(LinkContext& link, float position, float velocity);
bool CMD_ZOOM_FIND_RANGE(LinkContext& link);
bool CMD_ZOOM_RANGE_STEP(LinkContext& link);
bool CMD_ZOOM_READ_PARAMS(LinkContext& link); // publishes WM_CTRL_ZOOM_PARAMS
bool CMD_ZOOM_WRITE_PARAMS(LinkContext& link, Bytes<kZoomParamsWriteSize> record);
bool CMD_ZOOM_LOAD_PARAMS(LinkContext& link);
bool CMD_ZOOM_SAVE_PARAMS(LinkContext& link);

// Category 12: synchronization, probe interface, lights, sensors.
bool CMD_READ_SYNC_SETTINGS(LinkContext& link); // publishes WM_CTRL_SYNC_SETTINGS
// Copies the record instead of publishing it (the frame reads it to adjust it).
bool CMD_READ_SYNC_SETTINGS(LinkContext& link, Buffer<kSyncSettingsSize> settings);
bool CMD_WRITE_SYNC_SETTINGS(LinkContext& link, Bytes<kSyncSettingsSize> settings);
bool CMD_PROBE_SIGNAL(LinkContext& link, std::uint32_t controlWord);
// Fire-and-forget: reports success whatever the exchange did. At most 40 values are sent;
// false only when more are given (nothing is sent then).
bool CMD_SET_LIGHTS(LinkContext& link, std::uint8_t bank, std::span<const std::uint32_t> values);
// The reply's status is not examined; false when the exchange failed (no answer, lost link).
bool CMD_LIGHT_CYCLE_ON(LinkContext& link);
bool CMD_LIGHT_CYCLE_OFF(LinkContext& link);
// Status byte not examined: the caller interprets the module list.
bool CMD_READ_LIGHT_MODULES(LinkContext& link, std::uint8_t spiChannel,
                            Buffer<kLongReplySize> reply);
bool CMD_READ_TEMP_SENSORS(LinkContext& link); // publishes WM_CTRL_TEMP_SENSORS

// Category 13: long reads on pipe pair 1.
// count gets the number of records claimed, at most 40; all 1920 record bytes are copied.
bool CMD_READ_TRIGGER_RECORDS(LinkContext& link, std::uint32_t& count,
                              Buffer<kTriggerRecordsSize> records);
// text gets the piece up to its first NUL (at most 256 bytes; empty when the first byte is 0).
bool CMD_READ_LOG_TEXT(LinkContext& link, std::string& text);

// Category 14: platen and accessory block.
bool CMD_READ_PLATEN(LinkContext& link, PlatenSelector what, Buffer<kLongReplySize> reply);
bool CMD_WRITE_PLATEN_TUNING(LinkContext& link, Bytes<kPlatenTuningSize> tuning);
bool CMD_PLATEN_ACTION(LinkContext& link, PlatenAction action);
bool CMD_WRITE_PLATEN_CONFIG(LinkContext& link, Bytes<kPlatenConfigSize> config);
bool CMD_READ_ACCESSORY(LinkContext& link, Buffer<kAccessoryParamsSize> params,
                        ReadEnvelope* envelope = nullptr);
bool CMD_WRITE_ACCESSORY(LinkContext& link, Bytes<kWrappedAccessorySize> wrapped,
                         ReplyStatus* status = nullptr);
bool CMD_ERASE_ACCESSORY(LinkContext& link);

} // namespace velmora::link
