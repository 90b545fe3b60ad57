-- Ardour's own Lua session tool (ardour7-lua) driving ZUVOK for the real-host tests, one step per run:
--   ZUVOK_STEP=create  a session on the dummy backend with one track holding a recorded take, ZUVOK
--                      inserted and its parameters set (ZUVOK_PARAMS="id=value,..." in the plug-in's
--                      order, values as Ardour shows them), saved;
--   ZUVOK_STEP=export  the session reopened: prints every parameter and exports the mix;
--   ZUVOK_STEP=reopen  the session reopened and closed again;
--   ZUVOK_STEP=preset  a new session with ZUVOK: prints the presets Ardour lists for it, loads
--                      ZUVOK_PRESET from that list and prints every parameter in ZUVOK_PARAMS;
--   ZUVOK_STEP=follow  a new session with ZUVOK: loads ZUVOK_PRESET, then plays ZUVOK_AUTOMATION
--                      ("id=value,..."), printing after each what Ardour holds for every parameter
--                      and saving a snapshot named after it; saved;
--   ZUVOK_STEP=reopen-holds  the session reopened: what Ardour holds, and a snapshot "reopen".
-- ZUVOK_NAMES ("id=NAME,...") gives the LV2 ports' names.
-- Lines the test reads start with "zuvok-test".

local step = assert(os.getenv("ZUVOK_STEP"), "ZUVOK_STEP not set")
local dir = assert(os.getenv("ZUVOK_SESSION_DIR"), "ZUVOK_SESSION_DIR not set")
local plugin_type = os.getenv("ZUVOK_PLUGIN_TYPE") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local plugin_id = assert(os.getenv("ZUVOK_PLUGIN_ID"), "ZUVOK_PLUGIN_ID not set")
local name = "zuvok"

-- Flushed at once: when Ardour aborts in its teardown, whatever stdout still buffers is lost.
local function report(...)
    print("zuvok-test", ...)
    io.stdout:flush()
end

local function first_track(session)
    for t in session:get_tracks():iter() do
        return t
    end
end

-- The track's ZUVOK insert.
local function find_zuvok(track)
    local i = 0
    while true do
        local proc = track:nth_plugin(i)
        if proc:isnil() then
            return nil
        end
        if proc:to_insert():plugin(0):name() == "ZUVOK" then
            return proc
        end
        i = i + 1
    end
end

-- The LV2 ports' names by parameter ID (ZUVOK_NAMES="id=NAME,..."), which Ardour names its controls after.
local port_names = {}
for id, port_name in string.gmatch(os.getenv("ZUVOK_NAMES") or "", "([%w_]+)=([^,]+)") do
    port_names[id] = port_name
end

-- Ardour's control for a parameter ID. A VST3 parameter is a plug-in parameter, in the plug-in's
-- order; an LV2 one is a control port, which Ardour names after the port.
local function control_for(proc, index, id)
    if plugin_type == ARDOUR.PluginType.VST3 then
        return proc:to_automatable():automation_control(
            Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, index), false)
    end
    local automatable = proc:to_automatable()
    for param in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(param, false)
        if control:name() == port_names[id] then
            return control
        end
    end
    return nil
end

local function parameters()
    local list = {}
    for id, value in string.gmatch(os.getenv("ZUVOK_PARAMS") or "", "([%w_]+)=([^,]+)") do
        list[#list + 1] = { id = id, value = tonumber(value) }
    end
    return list
end

-- Transport requests are served by the engine's own thread; wait for them.
local function wait_until(condition, what)
    for _ = 1, 200 do
        if condition() then
            return
        end
        ARDOUR.LuaAPI.usleep(50000)
    end
    error("timed out waiting for " .. what)
end

-- A new session on the dummy backend with one track and ZUVOK inserted on it.
local function new_session_with_zuvok()
    local session = assert(create_session(dir, name, 48000), "could not create the session")
    local track = session:new_audio_track(1, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
    local proc = ARDOUR.LuaAPI.new_plugin(session, plugin_id, plugin_type, "")
    assert(not proc:isnil(), "Ardour does not know the plug-in " .. plugin_id)
    assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert the plug-in")
    return session, proc
end

-- Prints Ardour's value for every parameter in ZUVOK_PARAMS, each line starting with the words given.
local function report_values(proc, ...)
    for index, p in ipairs(parameters()) do
        local control = control_for(proc, index - 1, p.id)
        assert(control and not control:isnil(), "Ardour shows no parameter " .. p.id)
        local words = { ... }
        words[#words + 1] = p.id
        words[#words + 1] = string.format("%.6f", control:get_value())
        report(table.unpack(words))
    end
end

AudioEngine:set_backend("None (Dummy)", "", "")

if step == "create" then
    local session = assert(create_session(dir, name, 48000), "could not create the session")
    local track = session:new_audio_track(1, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()

    -- The tool cannot import audio; record a take of the dummy input, whose file the test replaces.
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    session:maybe_enable_record(false)
    session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    wait_until(function() return session:actively_recording() end, "recording")
    ARDOUR.LuaAPI.usleep(math.floor(tonumber(os.getenv("ZUVOK_TAKE_SECONDS") or "2") * 1000000))
    session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    wait_until(function() return not session:transport_rolling() end, "the transport to stop")
    wait_until(function() return track:playlist():region_list():size() > 0 end, "the take")
    track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

    for region in track:playlist():region_list():iter() do
        local audio = region:to_audioregion()
        report("take", audio:source(0):to_filesource():path())
        report("take-length", region:length():samples())
    end

    local proc = ARDOUR.LuaAPI.new_plugin(session, plugin_id, plugin_type, "")
    assert(not proc:isnil(), "Ardour does not know the plug-in " .. plugin_id)
    assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert the plug-in")

    for index, p in ipairs(parameters()) do
        local control = control_for(proc, index - 1, p.id)
        assert(control and not control:isnil(), "Ardour shows no parameter " .. p.id)
        report("range", p.id, control:lower(), control:upper())
        control:set_value(p.value, PBD.GroupControlDisposition.NoGroup)
    end
    -- The engine hands the values to the plug-in in its next cycles; let a few pass before saving.
    ARDOUR.LuaAPI.usleep(500000)

    session:save_state("", false, false, false, false, false)
    close_session()
    report("created")
elseif step == "export" then
    local session = assert(load_session(dir, name), "could not reopen the session")
    local proc = assert(find_zuvok(first_track(session)), "the reopened session has no ZUVOK")
    ARDOUR.LuaAPI.usleep(500000)
    report_values(proc, "param")

    local export = session:simple_export()
    assert(export:set_preset(os.getenv("ZUVOK_EXPORT_PRESET")), "no such export preset")
    export:set_folder(os.getenv("ZUVOK_EXPORT_DIR"))
    export:set_name(name)
    assert(export:run_export(), "the export failed")
    -- Reported before the session closes: Ardour 7.3's teardown after an export sometimes aborts
    -- (a corrupted heap, found freeing its PortExportChannel) or hangs, plug-in or not.
    report("exported")
    close_session()
elseif step == "preset" then
    local session, proc = new_session_with_zuvok()
    local plugin = proc:to_insert():plugin(0)
    for preset in plugin:get_info():get_presets(false):iter() do
        report("preset", preset.label)
    end
    local wanted = assert(plugin:preset_by_label(os.getenv("ZUVOK_PRESET")), "no such preset")
    assert(plugin:load_preset(wanted), "the preset did not load")
    ARDOUR.LuaAPI.usleep(500000)
    report("loaded")
    report_values(proc, "param")
    close_session()
elseif step == "follow" then
    -- What Ardour holds after a preset from its menu and after automation, each followed by a
    -- snapshot named after the event (the plug-in's own state is in it); then the session is saved.
    local session, proc = new_session_with_zuvok()
    local plugin = proc:to_insert():plugin(0)

    local function holds(event)
        ARDOUR.LuaAPI.usleep(500000)
        report_values(proc, "holds", event)
        session:save_state(event, false, false, false, false, false)
    end

    local wanted = assert(plugin:preset_by_label(os.getenv("ZUVOK_PRESET")), "no such preset")
    assert(plugin:load_preset(wanted), "the preset did not load")
    holds("preset")

    -- Each parameter's automation lane plays the value given for it (ZUVOK_AUTOMATION).
    for id, value in string.gmatch(os.getenv("ZUVOK_AUTOMATION") or "", "([%w_]+)=([^,]+)") do
        local control = assert(control_for(proc, 0, id), "Ardour shows no parameter " .. id)
        local list = control:alist()
        list:add(Temporal.timepos_t(0), tonumber(value), false, true)
        list:add(Temporal.timepos_t(48000 * 60), tonumber(value), false, true)
        control:set_automation_state(ARDOUR.AutoState.Play)
    end
    session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    wait_until(function() return session:transport_rolling() end, "the transport to roll")
    ARDOUR.LuaAPI.usleep(1000000)
    session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    wait_until(function() return not session:transport_rolling() end, "the transport to stop")
    holds("automation")

    session:save_state("", false, false, false, false, false)
    close_session()
    report("followed")
elseif step == "reopen-holds" then
    local session = assert(load_session(dir, name), "could not reopen the session")
    local proc = assert(find_zuvok(first_track(session)), "the reopened session has no ZUVOK")
    ARDOUR.LuaAPI.usleep(500000)
    report_values(proc, "holds", "reopen")
    session:save_state("reopen", false, false, false, false, false)
    close_session()
    report("reopened")
elseif step == "reopen" then
    local session = assert(load_session(dir, name), "could not reopen the session")
    assert(find_zuvok(first_track(session)), "the reopened session has no ZUVOK")
    ARDOUR.LuaAPI.usleep(500000)
    report("reopened")
    close_session()
else
    error("unknown step " .. step)
end
