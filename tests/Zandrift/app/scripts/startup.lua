-- A scene that logs every call of its functions with a running count, so a
-- headless run of the program shows the order and number of the calls.
-- The command line may set g_sTag, which is logged by InitApp, and the
-- globals below that end the run in its own ways.
count = {InitApp = 0, InitScene = 0, UpdateScene = 0, PreRenderScene = 0, RenderScene = 0}

local function Log(name)
	count[name] = count[name] + 1
	zd.Msg(string.format("scene: %s %d\n", name, count[name]))
end

function InitApp()
	Log("InitApp")
	zd.Msg("scene: tag " .. tostring(g_sTag) .. " DevDir " .. tostring(DevDir) .. "\n")
end

function InitScene()
	Log("InitScene")
end

-- With g_nSignalAtStep and g_sSignal set, the step of that number sends the
-- signal (its name, as `kill` takes it) to the program itself; popen, unlike
-- os.execute, leaves SIGINT caught while the command runs.
function UpdateScene(dt)
	Log("UpdateScene")
	zd.Msg(string.format("scene: g_vTime %.2f\n", g_vTime or -1))
	-- g_nRefuseAtStep: that step makes a script call the program refuses,
	-- which reports on the standard error.
	if count.UpdateScene == g_nRefuseAtStep then
		zd.PhysicSetProperties(0 / 0, 0.001, 10, 1)
	end
	if count.UpdateScene == g_nSignalAtStep then
		local kill = io.popen("kill -" .. g_sSignal .. " $PPID")
		kill:close()
	end
	-- g_nExitAtStep: that step ends the program with zd.Exit(g_ExitStatus),
	-- or with zd.Exit() when that is not set.
	if count.UpdateScene == g_nExitAtStep then
		if g_ExitStatus then zd.Exit(g_ExitStatus) else zd.Exit() end
	end
	-- g_vRaceSeconds: the run ends once that much simulated time has passed,
	-- as the race scenes end.
	if g_vRaceSeconds and g_vTime >= g_vRaceSeconds - 0.005 then
		zd.Msg(string.format("scene: race over at %.2f\n", g_vTime))
		zd.Exit()
	end
	-- g_sReleaseFile: the run ends once that file is there.
	if g_sReleaseFile then
		local release = io.open(g_sReleaseFile)
		if release then
			release:close()
			zd.Exit()
		end
	end
end

function PreRenderScene()
	Log("PreRenderScene")
end

function RenderScene()
	Log("RenderScene")
end
