-- Drives Ardour's headless session tool for the real-DAW test. The test writes a prelude that
-- defines `job` and then runs this file; everything the test reads back is printed to stderr
-- as tab-separated records, one per line ("source", "render", "param", "points", "preset",
-- "loaded", "io", "done").
--
-- job.mode "prepare": a new session with one audio track per job.tracks entry (strict I/O on,
--   as Ardour's editor makes them), each holding one region of job.length samples whose
--   source files the test then fills with its input.
-- job.mode "render": opens the session; with job.add, inserts the plug-in on each track, reports
--   the presets Ardour lists for it (by number, and as its preset menu lists them) and sets the
--   entry's values (set); a few cycles later saves them as a user preset where the entry names
--   one (save_preset, with job.save), loads
--   the preset the entry names (program) and sets its further values (after); reports every
--   parameter as Ardour sees it, renders each track through the plug-in, and saves when
--   job.save is set.

local function emit(...)
	io.stderr:write(table.concat({ ... }, "\t") .. "\n")
end

local function fail(what)
	emit("error", what)
	os.exit(3)
end

local function find_track(name)
	local route = Session:route_by_name(name)
	if route:isnil() then fail("no track " .. name) end
	return route:to_track()
end

local function first_plugin(track)
	local proc = track:nth_plugin(0)
	if proc:isnil() then fail("no plug-in on " .. track:name()) end
	return proc
end

local function report_sources(kind, track, region)
	local audio = region:to_audioregion()
	for c = 0, audio:n_channels() - 1 do
		emit(kind, track:name(), c, region:source(c):to_filesource():path())
	end
end

local function plugin_type(format)
	if format == "LV2" then return ARDOUR.PluginType.LV2 end
	if format == "VST3" then return ARDOUR.PluginType.VST3 end
	fail("unknown format " .. tostring(format))
end

-- Every control input as Ardour shows it: its index among the controls, label, value and,
-- for a list, its named points.
local function report_parameters(stage, track, proc)
	local plugin = proc:to_insert():plugin(0)
	local n = 0
	while true do
		-- Reference arguments come back in a table after the result.
		local port, refs = plugin:nth_parameter(n, false)
		if not refs[2] then break end
		if plugin:parameter_is_input(port) and plugin:parameter_is_control(port) then
			local value, refs = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
			local valid = refs[3]
			local desc = ARDOUR.ParameterDescriptor()
			local _, d = plugin:get_parameter_descriptor(port, desc)
			local label = plugin:parameter_label(port)
			emit("param", stage, track:name(), n, label, string.format("%.9g", value),
				tostring(valid), string.format("%.9g", d[2].lower), string.format("%.9g", d[2].upper))
			local points = {}
			for name, v in pairs(ARDOUR.LuaAPI.desc_scale_points(d[2])) do
				points[#points + 1] = name .. "=" .. string.format("%.9g", v)
			end
			if #points > 0 then
				table.sort(points)
				emit("points", stage, track:name(), n, table.concat(points, "|"))
			end
		end
		n = n + 1
	end
end

-- The control with this label: its number among the plug-in's parameters and its port.
local function find_control(track, proc, label)
	local plugin = proc:to_insert():plugin(0)
	local n = 0
	while true do
		-- Reference arguments come back in a table after the result.
		local port, refs = plugin:nth_parameter(n, false)
		if not refs[2] then break end
		if plugin:parameter_is_input(port) and plugin_label_matches(plugin, port, label) then
			return n, port
		end
		n = n + 1
	end
	fail(track:name() .. ": no control labelled " .. label)
end

-- Sets a control by label; a value given as text names one of the control's points.
local function set_parameter(track, proc, label, value)
	local n, port = find_control(track, proc, label)
	if type(value) == "string" then
		local desc = ARDOUR.ParameterDescriptor()
		local _, d = proc:to_insert():plugin(0):get_parameter_descriptor(port, desc)
		local points = ARDOUR.LuaAPI.desc_scale_points(d[2])
		if points[value] == nil then fail(track:name() .. ": no point named " .. value) end
		value = points[value]
	end
	if not ARDOUR.LuaAPI.set_processor_param(proc, n, value) then
		fail(track:name() .. ": Ardour refused " .. label)
	end
end

function plugin_label_matches(plugin, port, label)
	return plugin:parameter_label(port) == label
end

-- Draws an automation line through the points ({sample, value} pairs) of the control with this
-- label and plays it.
function automate_parameter(track, proc, label, points)
	local n, port = find_control(track, proc, label)
	local list = ARDOUR.LuaAPI.plugin_automation(proc, n)
	if list:isnil() then fail(track:name() .. ": no automation for " .. label) end
	list:clear_list()
	for _, p in ipairs(points) do
		list:add(Temporal.timepos_t(p[1]), p[2], false, true)
	end
	local control = proc:to_automatable():automation_control(
		Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
	if control:isnil() then fail(track:name() .. ": no automation control for " .. label) end
	control:set_automation_state(ARDOUR.AutoState.Play)
end

-- The factory presets Ardour holds for a plug-in, by number (its Lua API lists no plug-in's
-- presets, but finds each by its URI: Ardour's own for a VST3 program, the bundle's for an
-- LV2 preset): the label and whether Ardour counts it as the user's own.
local function report_programs(track, proc, t)
	local plugin = proc:to_insert():plugin(0)
	for n = 0, 127 do
		local uri = t.format == "VST3"
			and string.format("VST3-P:%s:%04d", plugin:unique_id(), n)
			or string.format("%s:preset:%02d", t.plugin, n + 1)
		local preset = plugin:preset_by_uri(uri)
		if preset and preset.valid then
			emit("preset", track:name(), n, preset.label, tostring(preset.user))
		end
	end
	-- In the order of Ardour's preset menu.
	for preset in plugin:get_info():get_presets(false):iter() do
		emit("menu", track:name(), preset.label, tostring(preset.user))
	end
end

-- Saves the plug-in's settings as a user preset, as the preset menu's "Save As..." does.
local function save_preset(track, proc, name)
	local saved = proc:to_insert():plugin(0):save_preset(name)
	if not saved or not saved.valid then fail(track:name() .. ": Ardour could not save " .. name) end
	emit("saved", track:name(), saved.uri, saved.label)
end

-- Loads a preset by its label, as a musician picks it from Ardour's preset menu.
local function load_preset(track, proc, label)
	local plugin = proc:to_insert():plugin(0)
	local preset = plugin:preset_by_label(label)
	if not preset or not preset.valid then fail(track:name() .. ": no preset " .. label) end
	if not plugin:load_preset(preset) then fail(track:name() .. ": Ardour could not load " .. label) end
	emit("loaded", track:name(), plugin:last_preset().label, tostring(plugin:last_preset().user))
end

local function prepare()
	if not create_session(job.dir, job.name, job.rate) then fail("cannot create session") end
	for _, t in ipairs(job.tracks) do
		local list = Session:new_audio_track(t.channels, t.channels, nil, 1, t.name,
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local track = list:front()
		track:set_strict_io(true)
		-- A bounce of the empty track gives a region of the right length and channel count;
		-- the test writes its input into the region's files while the session is closed.
		local region = track:bounce_range(0, job.length, ARDOUR.InterThreadInfo(),
			track:main_outs(), false, t.name .. "-input", false)
		if region:isnil() then fail("bounce of " .. t.name .. " failed") end
		track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
		report_sources("source", track, region)
	end
	Session:save_state("", false, false, false, false, false)
end

-- Ardour hands an LV2 plug-in a control value at its next processing cycle; a render started
-- in the same moment would begin from the earlier value and glide to the new one. A musician
-- never renders within a cycle of turning a control, so let a few cycles run first.
local function let_cycles_run()
	local start = AudioEngine:processed_samples()
	for _ = 1, 3000 do
		if AudioEngine:processed_samples() > start + 4 * 8192 then return end
		ARDOUR.LuaAPI.usleep(10000)
	end
	fail("the engine processed nothing for 30 s")
end

local function render()
	if not load_session(job.dir, job.name) then fail("cannot load session") end
	if job.add then
		for _, t in ipairs(job.tracks) do
			local track = find_track(t.name)
			local proc = ARDOUR.LuaAPI.new_plugin(Session, t.plugin, plugin_type(t.format), "")
			if proc:isnil() then fail("no plug-in " .. t.plugin .. " (" .. t.format .. ")") end
			if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then
				fail("cannot insert the plug-in on " .. t.name)
			end
			report_parameters("added", track, proc)
			report_programs(track, proc, t)
			for _, kv in ipairs(t.set or {}) do
				set_parameter(track, proc, kv[1], kv[2])
			end
			if t.automate then automate_parameter(track, proc, t.automate[1], t.automate[2]) end
		end
		let_cycles_run()
		-- A while after the values are set, as a musician picks a preset; a value set after it
		-- reaches the plug-in in the same cycle as the preset.
		for _, t in ipairs(job.tracks) do
			local track = find_track(t.name)
			local proc = first_plugin(track)
			if job.save and t.save_preset then save_preset(track, proc, t.save_preset) end
			if t.program then load_preset(track, proc, t.program) end
			for _, kv in ipairs(t.after or {}) do
				set_parameter(track, proc, kv[1], kv[2])
			end
		end
		let_cycles_run()
	end
	for _, t in ipairs(job.tracks) do
		local track = find_track(t.name)
		local proc = first_plugin(track)
		local insert = proc:to_insert()
		emit("io", t.name, insert:input_streams():n_audio(), insert:output_streams():n_audio())
		report_parameters(job.stage, track, proc)
		local out = track:bounce_range(0, job.length, ARDOUR.InterThreadInfo(), proc, true,
			t.name .. "-" .. job.stage, false)
		if out:isnil() then fail("render of " .. t.name .. " failed") end
		report_sources("render", track, out)
	end
	if job.save then Session:save_state("", false, false, false, false, false) end
end

AudioEngine:set_backend("None (Dummy)", "", "")
if job.mode == "prepare" then prepare() else render() end
close_session()
emit("done")
