-- Wireshark dissector for the RE2 controller's USB protocol, as Velmora speaks it.
--
--   wireshark -X lua_script:velmora.lua session.pcap
--   tshark -r session.pcap -X lua_script:velmora.lua
--   or copy it into ~/.local/lib/wireshark/plugins/ (the Debian package installs it for all
--   users into Wireshark's plugin folder).
--
-- Requests: category, code and the command's name, sub-code, length and the check word, verified
-- with the connection value the connect handshake in the same capture handed out. Replies: echo,
-- status, and the status record (10/3) and axis feedback (11/38) decoded.

local p = Proto("velmora", "Velmora RE2 controller")

local VENDOR_ID = 0x1D50
local PRODUCT_IDS = { 0x61A0, 0x61A1 } -- the controller, the zoom device

local names = {
    [10 * 256 + 0] = "CMD_CONNECT",
    [10 * 256 + 1] = "CMD_READ_VERSIONS",
    [10 * 256 + 3] = "CMD_READ_STATUS",
    [10 * 256 + 10] = "CMD_CLEAR_FAULTS",
    [10 * 256 + 11] = "CMD_RESET_ZB_USB",
    [10 * 256 + 30] = "CMD_READ_SN_MODEL",
    [10 * 256 + 31] = "CMD_WRITE_SN_MODEL",
    [10 * 256 + 33] = "CMD_FLASH_SN_MODEL",
    [10 * 256 + 62] = "CMD_ERASE_USER",
    [10 * 256 + 91] = "CMD_FW_UPGRADE_BEGIN",
    [10 * 256 + 92] = "CMD_FW_COMPONENT_BEGIN",
    [10 * 256 + 93] = "CMD_FW_COMPONENT_DATA",
    [11 * 256 + 0] = "CMD_SET_CONTROL_MODE",
    [11 * 256 + 1] = "CMD_SET_MOTION_LIMITS",
    [11 * 256 + 2] = "CMD_STOP_ALL",
    [11 * 256 + 3] = "CMD_MOVE",
    [11 * 256 + 4] = "CMD_JOG",
    [11 * 256 + 10] = "CMD_VOLUME_ROUTINE",
    [11 * 256 + 15] = "CMD_READ_VOLUME",
    [11 * 256 + 16] = "CMD_ERASE_VOLUME",
    [11 * 256 + 19] = "CMD_READ_INDEX_COUNT",
    [11 * 256 + 20] = "CMD_READ_LEAD_CAL",
    [11 * 256 + 30] = "CMD_READ_AXIS_TUNING",
    [11 * 256 + 31] = "CMD_WRITE_AXIS_TUNING",
    [11 * 256 + 32] = "CMD_READ_AXIS_DEFINE",
    [11 * 256 + 33] = "CMD_WRITE_AXIS_DEFINE",
    [11 * 256 + 34] = "CMD_RELOAD_CONFIG",
    [11 * 256 + 35] = "CMD_FLASH_AXIS_PARAMS",
    [11 * 256 + 38] = "CMD_READ_AXIS_FEEDBACK",
    [11 * 256 + 40] = "CMD_ZOOM_STOP",
    [11 * 256 + 41] = "CMD_ZOOM_MOVE",
    [11 * 256 + 42] = "CMD_ZOOM_FIND_RANGE",
    [11 * 256 + 50] = "CMD_ZOOM_RANGE_STEP",
    [11 * 256 + 51] = "CMD_ZOOM_READ_PARAMS",
    [11 * 256 + 52] = "CMD_ZOOM_WRITE_PARAMS",
    [11 * 256 + 53] = "CMD_ZOOM_LOAD_PARAMS",
    [11 * 256 + 54] = "CMD_ZOOM_SAVE_PARAMS",
    [12 * 256 + 30] = "CMD_READ_SYNC_SETTINGS",
    [12 * 256 + 31] = "CMD_WRITE_SYNC_SETTINGS",
    [12 * 256 + 40] = "CMD_PROBE_SIGNAL",
    [12 * 256 + 51] = "CMD_SET_LIGHTS",
    [12 * 256 + 53] = "CMD_LIGHT_CYCLE_ON",
    [12 * 256 + 54] = "CMD_LIGHT_CYCLE_OFF",
    [12 * 256 + 56] = "CMD_READ_LIGHT_MODULES",
    [12 * 256 + 70] = "CMD_READ_TEMP_SENSORS",
    [13 * 256 + 10] = "CMD_READ_TRIGGER_RECORDS",
    [13 * 256 + 20] = "CMD_READ_LOG_TEXT",
    [14 * 256 + 10] = "CMD_READ_PLATEN",
    [14 * 256 + 11] = "CMD_WRITE_PLATEN_TUNING",
    [14 * 256 + 12] = "CMD_PLATEN_ACTION",
    [14 * 256 + 13] = "CMD_WRITE_PLATEN_CONFIG",
    [14 * 256 + 30] = "CMD_READ_ACCESSORY",
    [14 * 256 + 31] = "CMD_WRITE_ACCESSORY",
    [14 * 256 + 33] = "CMD_ERASE_ACCESSORY",
}

local machine_states = {
    [0] = "None", [1] = "Unconfigured", [2] = "Initialization", [3] = "Finding Volume",
    [4] = "Idle", [5] = "In Fault", [6] = "Asleep",
}

local f = p.fields
f.direction = ProtoField.string("velmora.direction", "Direction")
f.category = ProtoField.uint8("velmora.category", "Category")
f.code = ProtoField.uint8("velmora.code", "Code")
f.command = ProtoField.string("velmora.command", "Command")
f.sub = ProtoField.uint8("velmora.sub", "Sub-code")
f.status = ProtoField.uint8("velmora.status", "Status")
f.length = ProtoField.uint32("velmora.length", "Length")
f.check = ProtoField.uint32("velmora.check_word", "Check word", base.HEX)
f.check_ok = ProtoField.bool("velmora.check_word.ok", "Check word OK")
f.conn_value = ProtoField.uint32("velmora.connection_value", "Connection value", base.HEX)
f.machine_state = ProtoField.uint8("velmora.status.machine_state", "Machine state", base.DEC,
                                   machine_states)
f.estop = ProtoField.bytes("velmora.status.estops", "E-stops (pendant, chassis, software)")
f.position = ProtoField.int32("velmora.status.position_counts", "Position (counts)")
f.velocity = ProtoField.float("velmora.status.velocity", "Velocity")
f.current = ProtoField.float("velmora.status.current", "Motor current")
f.temperature = ProtoField.float("velmora.status.temperature", "Temperature")
f.axis_status = ProtoField.uint16("velmora.status.axis_status", "Axis status", base.HEX)
f.trigger_count = ProtoField.uint32("velmora.status.trigger_count", "Trigger count")
f.upgrade_state = ProtoField.uint8("velmora.status.upgrade_state", "Upgrade state")
f.sample_time = ProtoField.int64("velmora.tuning.time_ns", "Sample time (ns)")
f.lin_pos_cmd = ProtoField.int32("velmora.tuning.lin_pos_cmd", "Commanded position (counts)")
f.lin_pos_src = ProtoField.int32("velmora.tuning.lin_pos_src", "Position (counts)")
f.lin_pos_err = ProtoField.int32("velmora.tuning.lin_pos_err", "Position error (counts)")
f.vel_ref = ProtoField.float("velmora.tuning.vel_ref", "Velocity reference (rev/s)")
f.vel_err = ProtoField.float("velmora.tuning.vel_err", "Velocity error (rev/s)")
f.pwm = ProtoField.float("velmora.tuning.pwm_duty", "PWM duty (%)")
f.tuning_current = ProtoField.float("velmora.tuning.current", "Current (A)")
f.loop_flags = ProtoField.uint16("velmora.tuning.loop_flags", "Loop flags", base.HEX)

local ex = p.experts
ex.bad_check = ProtoExpert.new("velmora.check_word.bad", "Check word does not match",
                               expert.group.CHECKSUM, expert.severity.WARN)
ex.refused = ProtoExpert.new("velmora.refused", "Refused by the controller",
                             expert.group.RESPONSE_CODE, expert.severity.NOTE)

local direction_field = Field.new("usb.endpoint_address.direction")

-- The connection values the handshakes handed out: { frame, value } in frame order.
local handshakes = {}

function p.init()
    handshakes = {}
end

local function value_before(frame)
    local value = 0
    for _, h in ipairs(handshakes) do
        if h.frame < frame then value = h.value end
    end
    return value
end

local function rotl(x, n)
    return bit32.bor(bit32.lshift(x, n), bit32.rshift(x, 32 - n))
end

-- djb2 over the covered bytes (28 of a short request, 32 of a long one), mixed twice.
local function check_word(tvb, length, value)
    local covered = (length == 32) and 28 or 32
    local h = 5381
    for i = 0, covered - 1 do
        h = (h * 33 + tvb(i, 1):uint()) % 4294967296
    end
    local first = bit32.bxor(rotl(h, 7), value)
    return bit32.bxor(rotl(first, 19), value)
end

local function command_name(category, code)
    return names[category * 256 + code] or string.format("%d/%d", category, code)
end

local function decode_status(tvb, tree)
    local t = tree:add(p, tvb(0, 508), "Machine status")
    t:add(f.machine_state, tvb(0x0D, 1))
    t:add(f.estop, tvb(0x08, 3))
    for axis = 0, 2 do
        local a = t:add(p, tvb(0x80 + 4 * axis, 4), "Axis " .. ({ "X", "Y", "Z" })[axis + 1])
        a:add_le(f.position, tvb(0x80 + 4 * axis, 4))
        a:add_le(f.velocity, tvb(0x98 + 4 * axis, 4))
        a:add_le(f.current, tvb(0xA4 + 4 * axis, 4))
        a:add_le(f.axis_status, tvb(0xB4 + 2 * axis, 2))
    end
    t:add_le(f.temperature, tvb(0xB0, 4))
    t:add_le(f.trigger_count, tvb(0x148, 4))
    t:add(f.upgrade_state, tvb(0x150, 1))
end

local function decode_feedback(tvb, tree)
    for axis = 0, 2 do
        local at = 4 + 72 * axis
        local a = tree:add(p, tvb(at, 72), "Feedback " .. ({ "X", "Y", "Z" })[axis + 1])
        a:add_le(f.sample_time, tvb(at, 8))
        a:add_le(f.lin_pos_cmd, tvb(at + 8, 4))
        a:add_le(f.lin_pos_src, tvb(at + 20, 4))
        a:add_le(f.lin_pos_err, tvb(at + 24, 4))
        a:add_le(f.vel_ref, tvb(at + 36, 4))
        a:add_le(f.vel_err, tvb(at + 48, 4))
        a:add_le(f.pwm, tvb(at + 56, 4))
        a:add_le(f.tuning_current, tvb(at + 60, 4))
        a:add_le(f.loop_flags, tvb(at + 68, 2))
    end
end

local function is_in()
    local d = direction_field()
    return d ~= nil and d.value == 1
end

function p.dissector(tvb, pinfo, tree)
    local length = tvb:len()
    if length < 4 then return 0 end
    local category = tvb(0, 1):uint()
    local code = tvb(1, 1):uint()
    local name = command_name(category, code)
    local t = tree:add(p, tvb(), "Velmora " .. name)
    t:add(f.category, tvb(0, 1))
    t:add(f.code, tvb(1, 1))
    t:add(f.command, name)
    t:add(f.length, length)
    pinfo.cols.protocol = "VELMORA"
    if is_in() then
        t:add(f.direction, "reply")
        t:add(f.status, tvb(3, 1))
        local status = tvb(3, 1):uint()
        local result = (status == 0) and "ok" or string.format("refused (status %d)", status)
        if status ~= 0 then t:add_proto_expert_info(ex.refused) end
        pinfo.cols.info = string.format("%s reply, %s", name, result)
        if category == 10 and code == 0 and length >= 20 and not pinfo.visited then
            local level = tvb(12, 4):le_uint()
            local offered = tvb(16, 4):le_uint()
            if level >= 4 and offered == 0 then offered = 0xFFFFFFFF end
            table.insert(handshakes, { frame = pinfo.number, value = offered })
        end
        if category == 10 and code == 3 and length >= 508 and status == 0 then
            decode_status(tvb, t)
        elseif category == 11 and code == 38 and length >= 220 and status == 0 then
            decode_feedback(tvb, t)
        end
        return length
    end
    t:add(f.direction, "request")
    t:add(f.sub, tvb(2, 1))
    -- The connect request is always mixed with 0.
    local value = (category == 10 and code == 0) and 0 or value_before(pinfo.number)
    local stored = tvb(length - 4, 4):le_uint()
    local ok = stored == check_word(tvb, length, value)
    t:add_le(f.check, tvb(length - 4, 4))
    t:add(f.conn_value, value)
    local c = t:add(f.check_ok, ok)
    if not ok then c:add_proto_expert_info(ex.bad_check) end
    pinfo.cols.info = string.format("%s request, check word %s", name, ok and "OK" or "BAD")
    return length
end

local products = DissectorTable.get("usb.product")
for _, product in ipairs(PRODUCT_IDS) do
    products:add(VENDOR_ID * 65536 + product, p)
end

-- A capture without the device descriptors (tcpdump started after the device was plugged in):
-- a bulk payload of a request or reply size whose category is one the controller knows.
local sizes = { [32] = true, [508] = true, [1020] = true, [2044] = true }
local function heuristic(tvb, pinfo, tree)
    local length = tvb:len()
    if not sizes[length] then return false end
    local category = tvb(0, 1):uint()
    if category < 10 or category > 14 then return false end
    if names[category * 256 + tvb(1, 1):uint()] == nil then return false end
    p.dissector(tvb, pinfo, tree)
    return true
end
p:register_heuristic("usb.bulk", heuristic)
