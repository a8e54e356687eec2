-- Names the Trevalon boards' control transfers in USB captures (usbmon's layout, as the
-- programs' --trace and "Save transfer trace..." write them), with the fields of the replies
-- the program reads: the PNP descriptor's counts and limits, the DEF record's parts (those past
-- its fixed start as far as a PNP descriptor read earlier in the capture sizes them), the
-- EEPROM's address and bytes.
-- The names are those of `trevalon-cli trace show`; the project's tests check them against the
-- program's own table.
--
-- Install: copy into ~/.local/lib/wireshark/plugins/ (or the global plugins folder), or run
-- `tshark -X lua_script:trevalon.lua -r run.pcap`. Filter with `trevalon.request ==
-- "eeprom_read"` or `trevalon.pnp.dio_bytes == 4`.

local trevalon = Proto("trevalon", "Trevalon board requests")

local f = {
    request = ProtoField.string("trevalon.request", "Request"),
    address = ProtoField.uint16("trevalon.eeprom.address", "EEPROM address", base.HEX),
    bytes = ProtoField.bytes("trevalon.eeprom.bytes", "EEPROM bytes"),
    pnp_length = ProtoField.uint8("trevalon.pnp.length", "Descriptor length"),
    rev_minor = ProtoField.uint8("trevalon.pnp.rev_minor", "Revision, minor"),
    rev_major = ProtoField.uint8("trevalon.pnp.rev_major", "Revision, major"),
    adc_bytes = ProtoField.uint8("trevalon.pnp.adc_bytes", "ADC bytes"),
    dio_con_bytes = ProtoField.uint8("trevalon.pnp.dio_con_bytes", "DIO configuration bytes"),
    dio_bytes = ProtoField.uint8("trevalon.pnp.dio_bytes", "DIO bytes"),
    counter_blocks = ProtoField.uint8("trevalon.pnp.counter_blocks", "Counter blocks"),
    dac_words = ProtoField.uint8("trevalon.pnp.dac_words", "DAC words"),
    deb_support = ProtoField.uint8("trevalon.pnp.deb_support", "DEB support"),
    latch_support = ProtoField.uint8("trevalon.pnp.latch_support", "LATCH support"),
    pwm_channels = ProtoField.uint8("trevalon.pnp.pwm_max_channels", "PWM channels at most"),
    map_ops = ProtoField.uint8("trevalon.pnp.map_max_ops", "MAP operations at most"),
    map_src = ProtoField.uint8("trevalon.pnp.map_max_src_idx", "MAP source index at most"),
    map_dst = ProtoField.uint8("trevalon.pnp.map_max_dst_idx", "MAP destination index at most"),
    def_length = ProtoField.uint8("trevalon.def.length", "DEF record length"),
    def_revision = ProtoField.uint8("trevalon.def.revision", "DEF record revision"),
    global_tick = ProtoField.uint16("trevalon.def.global_tick", "Global tick divisor"),
    watchdog = ProtoField.uint16("trevalon.def.watchdog_seconds", "Watchdog timeout (s)"),
    deb_tick = ProtoField.uint8("trevalon.def.deb_tick", "DEB tick"),
    deb_time = ProtoField.uint8("trevalon.def.deb_time", "DEB time"),
    latch_tick = ProtoField.uint8("trevalon.def.latch_tick", "LATCH tick"),
    pwm_tick = ProtoField.uint8("trevalon.def.pwm_tick", "PWM tick"),
    pwm_entry = ProtoField.uint16("trevalon.def.pwm_entry", "PWM channel"),
    pwm_count = ProtoField.uint8("trevalon.def.pwm_count", "PWM channels in use"),
    map_tick = ProtoField.uint8("trevalon.def.map_tick", "MAP tick"),
    map_entry = ProtoField.uint16("trevalon.def.map_entry", "MAP operation"),
    map_count = ProtoField.uint8("trevalon.def.map_count", "MAP operations in use"),
    def_io = ProtoField.bytes("trevalon.def.def_io", "DEF I/O record"),
    wdg_io = ProtoField.bytes("trevalon.def.wdg_io", "WDG I/O record"),
}
trevalon.fields = {
    f.request, f.address, f.bytes, f.pnp_length, f.rev_minor, f.rev_major, f.adc_bytes,
    f.dio_con_bytes, f.dio_bytes, f.counter_blocks, f.dac_words, f.deb_support,
    f.latch_support, f.pwm_channels, f.map_ops, f.map_src, f.map_dst, f.def_length,
    f.def_revision, f.global_tick, f.watchdog, f.deb_tick, f.deb_time, f.latch_tick, f.pwm_tick,
    f.pwm_entry, f.pwm_count, f.map_tick, f.map_entry, f.map_count, f.def_io, f.wdg_io,
}
local short_reply = ProtoExpert.new("trevalon.short_reply", "The reply is shorter than asked",
                                    expert.group.MALFORMED, expert.severity.WARN)
trevalon.experts = { short_reply }

-- { request, direction ("in"/"out"), wIndex or nil, name }: the first row that matches names
-- the transfer.
local names = {
    { 0xA2, "in", nil, "eeprom_read" },
    { 0xA2, "out", nil, "eeprom_write" },
    { 0xA3, "in", nil, "firmware_identity" },
    { 0x3F, "in", nil, "pnp_descriptor_read" },
    { 0x3C, "in", nil, "def_record_read" },
    { 0x3C, "out", 0x0023, "def_image_write" },
    { 0x3C, "out", 0x0041, "wdg_image_write" },
    { 0x3C, "out", 0x0010, "commit_setup" },
    { 0x3C, "out", 0x0011, "restore_factory_defaults" },
    { 0x3C, "out", 0x0051, "deb_config" },
    { 0x3C, "out", 0x0061, "latch_config" },
    { 0x3C, "out", 0x0071, "pwm_config" },
    { 0x3C, "out", 0x0073, "pwm_tick" },
    { 0x3C, "out", 0x0081, "map_config" },
    { 0x3C, "out", 0x0083, "map_tick" },
    { 0x3C, "out", 0x8001, "global_tick" },
    { 0x3C, "out", nil, "def_write" },
    { 0x10, "in", nil, "dio_read" },
    { 0x10, "out", nil, "dio_write" },
    { 0x12, "in", nil, "dio_config_read" },
    { 0x12, "out", nil, "dio_config_write" },
    { 0x14, "in", nil, "latched_read" },
    { 0x15, "in", nil, "debounced_read" },
    { 0x2E, "in", nil, "watchdog_read" },
    { 0x2E, "out", nil, "watchdog_write" },
    { 0x20, "in", nil, "counter_read_all" },
    { 0x21, "out", nil, "counter_mode_load" },
    { 0x22, "out", nil, "counter_mode" },
    { 0x23, "out", nil, "counter_output_frequency_set" },
    { 0x23, "in", nil, "counter_output_frequency_read" },
}
-- The standard request the program sends while it enumerates.
local standard_names = { [6] = "get_descriptor" }

local function name_of(request_type, request, index)
    local direction = (request_type >= 0x80) and "in" or "out"
    local kind = math.floor(request_type / 0x20) % 4
    if kind == 0 then
        return standard_names[request] and direction == "in" and standard_names[request] or nil
    end
    if kind ~= 2 then
        return nil
    end
    for _, row in ipairs(names) do
        if row[1] == request and row[2] == direction and (row[3] == nil or row[3] == index) then
            return row[4]
        end
    end
    return nil
end

local urb_type = Field.new("usb.urb_type")
local bm_request_type = Field.new("usb.bmRequestType")
local b_request = Field.new("usb.setup.bRequest")
local w_value = Field.new("usb.setup.wValue")
local w_index = Field.new("usb.setup.wIndex")
local w_length = Field.new("usb.setup.wLength")
local urb_id = Field.new("usb.urb_id")
local data_len = Field.new("usb.data_len")
local bus_id = Field.new("usb.bus_id")
local device_address = Field.new("usb.device_address")

-- A field's value in this frame, or nil.
local function value_of(field)
    local found = field()
    return found and found() or nil
end

-- What each submit asked, by URB id, for its complete.
local asked = {}

-- usbmon's mmapped header before the data.
local header_size = 64

local pnp_fields = {
    f.pnp_length, f.rev_minor, f.rev_major, f.adc_bytes, f.dio_con_bytes, f.dio_bytes,
    f.counter_blocks, f.dac_words, f.deb_support, f.latch_support, f.pwm_channels, f.map_ops,
    f.map_src, f.map_dst,
}

-- Each board's last whole PNP descriptor (its bytes), by "bus.address", as the frames come in
-- order; and the one in force at each DEF record reply, by frame number, for a second look.
local descriptors = {}
local descriptor_at = {}

function trevalon.init()
    asked = {}
    descriptors = {}
    descriptor_at = {}
end

-- The DEF record: the length and revision bytes, the image's fixed start, and with the board's
-- descriptor the PWM and MAP entries and the two I/O records it sizes.
local function add_def_record(subtree, data, pnp)
    local length = data:len()
    local at = 0
    local function add(field, size, little_endian)
        if at + size > length then
            return false
        end
        if little_endian then
            subtree:add_le(field, data(at, size))
        else
            subtree:add(field, data(at, size))
        end
        at = at + size
        return true
    end
    local fixed = { { f.def_length, 1 }, { f.def_revision, 1 }, { f.global_tick, 2, true },
                    { f.watchdog, 2, true }, { f.deb_tick, 1 }, { f.deb_time, 1 },
                    { f.latch_tick, 1 }, { f.pwm_tick, 1 } }
    for _, part in ipairs(fixed) do
        if not add(part[1], part[2], part[3]) then
            return
        end
    end
    if not pnp then
        return
    end
    local adc, dio_con, dio, blocks, dac = pnp[4], pnp[5], pnp[6], pnp[7], pnp[8]
    local pwm_channels, map_ops = pnp[11], pnp[12]
    local io_size = adc + dio_con + dio + 12 * blocks + 2 * dac + (dac > 0 and 1 or 0)
    for _ = 1, pwm_channels do
        if not add(f.pwm_entry, 2, true) then
            return
        end
    end
    if not (add(f.pwm_count, 1) and add(f.map_tick, 1)) then
        return
    end
    for _ = 1, map_ops do
        if not add(f.map_entry, 2, true) then
            return
        end
    end
    if add(f.map_count, 1) and io_size > 0 and add(f.def_io, io_size) then
        add(f.wdg_io, io_size)
    end
end

function trevalon.dissector(tvb, pinfo, tree)
    local id = value_of(urb_id)
    if not urb_type() or not id then
        return
    end
    id = tostring(id)
    local request_type = value_of(bm_request_type)
    if request_type then
        local request = value_of(b_request)
        local name = request and name_of(request_type, request, value_of(w_index))
        if not name then
            return
        end
        asked[id] = { name = name, value = value_of(w_value), length = value_of(w_length) or 0,
                      in_ = request_type >= 0x80, vendor = math.floor(request_type / 0x20) % 4 == 2 }
        local subtree = tree:add(trevalon, tvb(), "Trevalon " .. name)
        subtree:add(f.request, name)
        if name == "eeprom_read" or name == "eeprom_write" then
            subtree:add(f.address, asked[id].value)
            local length = value_of(data_len) or 0
            if name == "eeprom_write" and length > 0 and tvb:len() >= header_size + length then
                subtree:add(f.bytes, tvb(header_size, length))
            end
        end
        return
    end
    local submit = asked[id]
    if not submit then
        return
    end
    local subtree = tree:add(trevalon, tvb(), "Trevalon " .. submit.name .. " reply")
    subtree:add(f.request, submit.name)
    if not submit.in_ then
        return
    end
    local length = value_of(data_len) or 0
    -- A string descriptor is as long as its text: only the board's own replies are checked.
    if submit.vendor and length < submit.length then
        subtree:add_proto_expert_info(short_reply, string.format(
            "The reply is shorter than asked: %d of %d bytes", length, submit.length))
    end
    if length == 0 or tvb:len() < header_size + length then
        return
    end
    local data = tvb(header_size, length)
    local board = tostring(value_of(bus_id)) .. "." .. tostring(value_of(device_address))
    if submit.name == "pnp_descriptor_read" and length > 1 then
        for n = 1, math.min(length, #pnp_fields) do
            subtree:add(pnp_fields[n], data(n - 1, 1))
        end
        if length >= #pnp_fields and not pinfo.visited then
            local bytes = {}
            for n = 1, #pnp_fields do
                bytes[n] = data(n - 1, 1):uint()
            end
            descriptors[board] = bytes
        end
    elseif submit.name == "def_record_read" and length > 1 then
        if not pinfo.visited then
            descriptor_at[pinfo.number] = descriptors[board] or false
        end
        add_def_record(subtree, data, descriptor_at[pinfo.number] or nil)
    elseif submit.name == "eeprom_read" then
        subtree:add(f.address, submit.value)
        subtree:add(f.bytes, data)
    end
end

register_postdissector(trevalon)
