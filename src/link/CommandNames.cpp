/*
 * Maps a command's category and code to a printable name by scanning a constant table from the
 * top. Codes repeat across categories, so both numbers must match: 10/10 is CMD_CLEAR_FAULTS while
 * 11/10 is CMD_VOLUME_ROUTINE.
 */
#include "link/CommandNames.h"

#include <array>

namespace velmora::link {
namespace {
// The name views a string literal, so a result of CommandName stays valid for the whole run of the
// program.
struct NamedCommand {
    std::uint8_t category;
    std::uint8_t code;
    std::string_view name;
};

// The size is written out and must grow with each added row. Too many rows fail to compile, but
// too few would leave zeroed rows at the end, and 0/0 would then be found with an empty name
// instead of being reported as unknown.
constexpr std::array<NamedCommand, 54> kCommandNames{{
    {10, 0, "CMD_CONNECT"},
    {10, 1, "CMD_READ_VERSIONS"},
    {10, 3, "CMD_READ_STATUS"},
    {10, 10, "CMD_CLEAR_FAULTS"},
    {10, 11, "CMD_RESET_ZB_USB"},
    {10, 30, "CMD_READ_SN_MODEL"},
    {10, 31, "CMD_WRITE_SN_MODEL"},
    {10, 33, "CMD_FLASH_SN_MODEL"},
    {10, 62, "CMD_ERASE_USER"},
    {10, 91, "CMD_FW_UPGRADE_BEGIN"},
    {10, 92, "CMD_FW_COMPONENT_BEGIN"},
    {10, 93, "CMD_FW_COMPONENT_DATA"},
    {11, 0, "CMD_SET_CONTROL_MODE"},
    {11, 1, "CMD_SET_MOTION_LIMITS"},
    {11, 2, "CMD_STOP_ALL"},
    {11, 3, "CMD_MOVE"},
    {11, 4, "CMD_JOG"},
    {11, 10, "CMD_VOLUME_ROUTINE"},
    {11, 15, "CMD_READ_VOLUME"},
    {11, 16, "CMD_ERASE_VOLUME"},
    {11, 19, "CMD_READ_INDEX_COUNT"},
    {11, 20, "CMD_READ_LEAD_CAL"},
    {11, 30, "CMD_READ_AXIS_TUNING"},
    {11, 31, "CMD_WRITE_AXIS_TUNING"},
    {11, 32, "CMD_READ_AXIS_DEFINE"},
    {11, 33, "CMD_WRITE_AXIS_DEFINE"},
    {11, 34, "CMD_RELOAD_CONFIG"},
    {11, 35, "CMD_FLASH_AXIS_PARAMS"},
    {11, 38, "CMD_READ_AXIS_FEEDBACK"},
    {11, 40, "CMD_ZOOM_STOP"},
    {11, 41, "CMD_ZOOM_MOVE"},
    {11, 42, "CMD_ZOOM_FIND_RANGE"},
    {11, 50, "CMD_ZOOM_RANGE_STEP"},
    {11, 51, "CMD_ZOOM_READ_PARAMS"},
    {11, 52, "CMD_ZOOM_WRITE_PARAMS"},
    {11, 53, "CMD_ZOOM_LOAD_PARAMS"},
    {11, 54, "CMD_ZOOM_SAVE_PARAMS"},
    {12, 30, "CMD_READ_SYNC_SETTINGS"},
    {12, 31, "CMD_WRITE_SYNC_SETTINGS"},
    {12, 40, "CMD_PROBE_SIGNAL"},
    {12, 51, "CMD_SET_LIGHTS"},
    {12, 53, "CMD_LIGHT_CYCLE_ON"},
    {12, 54, "CMD_LIGHT_CYCLE_OFF"},
    {12, 56, "CMD_READ_LIGHT_MODULES"},
    {12, 70, "CMD_READ_TEMP_SENSORS"},
    {13, 10, "CMD_READ_TRIGGER_RECORDS"},
    {13, 20, "CMD_READ_LOG_TEXT"},
    {14, 10, "CMD_READ_PLATEN"},
    {14, 11, "CMD_WRITE_PLATEN_TUNING"},
    {14, 12, "CMD_PLATEN_ACTION"},
    {14, 13, "CMD_WRITE_PLATEN_CONFIG"},
    {14, 30, "CMD_READ_ACCESSORY"},
    {14, 31, "CMD_WRITE_ACCESSORY"},
    {14, 33, "CMD_ERASE_ACCESSORY"},
}};
} // namespace

// The first match wins, so a duplicate pair further down would never be reached.
std::optional<std::string_view> CommandName(std::uint8_t category, std::uint8_t code) {
    for (const NamedCommand& c : kCommandNames) {
        if (c.category == category && c.code == code) {
            return c.name;
        }
    }
    return std::nullopt;
}

} // namespace velmora::link
