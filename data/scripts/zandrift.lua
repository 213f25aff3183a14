-- The game's start script: the menu pages and the way from them to the race
-- and back. The start-up globals below may be overridden by the command line
-- (key=value pairs) and by scripts/config.lua, which the program writes at
-- exit. This script is loaded again each time the race returns to the menus;
-- the choices made so far are kept, because the Lua state lives on.

g_nInitialScreenWidth = g_nInitialScreenWidth or 1024
g_nInitialScreenHeight = g_nInitialScreenHeight or 768
g_nFullScreen = g_nFullScreen or 0
g_nPaddle = g_nPaddle or 0
g_vInitialSoundVolume = g_vInitialSoundVolume or 1
g_nSkinningMethod = g_nSkinningMethod or 1
g_bFastMotion = 0
g_bMapMode = 0
g_vTime = 0

-- The menus' choices (the settings file saves them).
local MAX_BIKES = 20
local function Filled(t, value)
	t = t or {}
	for i = 1, MAX_BIKES do
		if type(t[i]) ~= "number" and type(t[i]) ~= "string" then t[i] = value end
	end
	return t
end
g_nNumBikes = g_nNumBikes or 4
g_bPlayer = g_bPlayer or 1
g_pszPlayerName = g_pszPlayerName or "Player"
g_nTrackMenuIndex = g_nTrackMenuIndex or -1
g_pszTrackFilename = g_pszTrackFilename or "tracks/long.tra"
g_nBikeMenuIndex = Filled(g_nBikeMenuIndex, 1)
g_nBikerMenuIndex = Filled(g_nBikerMenuIndex, 1)
g_nAIMenuIndex = Filled(g_nAIMenuIndex, 1)
g_vDir = g_vDir or 0
g_vAngle = g_vAngle or 0
-- The Advanced AI page's sections each keep their own choices: the training
-- set to record into (g_pszTSFileName) with "Yes !" (g_nTraining 1); the
-- training set to generate from (g_pszGenerateTSFileName), the plug-in
-- (g_pszAIDllName) and the AI file to generate (g_pszAIFileName, "" while
-- its box is empty); the AI file to optimise (g_pszGAAIFile). A list's
-- choice left unset here is its first item.
g_pszTSFileName = g_pszTSFileName or "TrainingSet/training.sav"
g_pszAIFileName = g_pszAIFileName or "ai/default.nn"
g_pszAIDllName = g_pszAIDllName or ""
g_nTraining = g_nTraining or 0

-- DirectInput key codes used by the scene.
KEY_ESCAPE = 1

dofile("scripts/bikes.lua")

-- Interface kinds of the menu pages.
local PAGE_BIKE, PAGE_RIDER, PAGE_TRACK, PAGE_DETAILS, PAGE_ADVANCED_AI, PAGE_OPTIONS = 3, 4, 5, 6, 7, 8

-- Where each page's buttons lead: a page number, or a function.
local function StartRace()
	g_nBike = g_nBikeMenuIndex[1]
	g_nBiker = g_nBikerMenuIndex[1]
	zd.Recreate("scripts/race.lua")
end
-- The Advanced AI page's two GO buttons set g_nTraining to their action and
-- press bNext with 2 (the page's own GO and Back press it with 1 and lead
-- back to the options page): 2 generates the AI file g_pszAIFileName with
-- the plug-in g_pszAIDllName from the training set g_pszGenerateTSFileName
-- (scripts/generateai.lua, which comes back to this page); 3 optimises the
-- AI file g_pszGAAIFile in the genetic algorithm's race. Their buttons
-- overwrite the "Yes !" choice (g_nTraining 1 or 0), which both actions
-- get back; the message line g_pszAdvancedAIMessage then says what the
-- action did.
local recordingChoice = g_nTraining == 1 and 1 or 0
local function AdvancedAIGo(pressed)
	local action = g_nTraining
	if pressed ~= 2 or (action ~= 2 and action ~= 3) then return ShowPage(PAGE_OPTIONS) end
	g_pszAdvancedAIMessage = nil
	g_nTraining = recordingChoice
	if action == 2 then
		zd.Recreate("scripts/generateai.lua")
	else
		g_bGAFromMenu = 1
		zd.Recreate("scripts/garace.lua")
	end
end
-- Back from the genetic algorithm's race (Escape), the page says what it
-- left; a race that refused the file has said why already.
local function BackFromOptimizing()
	if g_bGAFromMenu ~= 1 then return end
	g_bGAFromMenu = 0
	g_pszAdvancedAIMessage = g_pszAdvancedAIMessage or ("Left the genetic algorithm's race: every generation" ..
		" that ended saved its weights into " .. tostring(g_pszGAAIFile) .. "; LapTimes/Results.txt holds the results.")
end
-- The options pages take their choices as they are made: OK and Back both
-- leave them, the options page to the page it was opened from.
-- A function gets the button's value (zd.Exit would take it as the exit
-- status: the bike page's Back ends the program as a close does).
local PageFlow = {
	[PAGE_BIKE] = {bNext = PAGE_RIDER, bBack = function() zd.Exit() end, bOptions = PAGE_OPTIONS},
	[PAGE_RIDER] = {bNext = PAGE_TRACK, bBack = PAGE_BIKE, bOptions = PAGE_OPTIONS},
	[PAGE_TRACK] = {bNext = StartRace, bBack = PAGE_RIDER, bOptions = PAGE_OPTIONS},
	[PAGE_OPTIONS] = {bDetails = PAGE_DETAILS, bAdvancedAI = PAGE_ADVANCED_AI},
	[PAGE_DETAILS] = {bNext = PAGE_OPTIONS, bBack = PAGE_OPTIONS},
	[PAGE_ADVANCED_AI] = {bNext = AdvancedAIGo, bBack = PAGE_OPTIONS},
}
local BUTTONS = {"bNext", "bBack", "bOptions", "bDetails", "bAdvancedAI"}

g_nMenuPage = g_nMenuPage or PAGE_BIKE
g_nOptionsReturnPage = g_nOptionsReturnPage or PAGE_BIKE

function ShowPage(page)
	if page == PAGE_OPTIONS and g_nMenuPage ~= PAGE_DETAILS and g_nMenuPage ~= PAGE_ADVANCED_AI then
		g_nOptionsReturnPage = g_nMenuPage
	end
	-- The Advanced AI page's message line is about what was done there.
	if page ~= PAGE_ADVANCED_AI then g_pszAdvancedAIMessage = nil end
	g_nMenuPage = page
	zd.UICreate(page)
end

-- The choices stay within the scripts' tables.
local function Wrapped(index, count)
	return (math.floor(index) - 1) % count + 1
end

-- The globals as they are, the menus' tables (g_...) copied, so that what a
-- settings file set before it failed can be undone.
local function GlobalsNow()
	local now = {}
	for name, value in pairs(_G) do
		if type(value) == "table" and type(name) == "string" and name:sub(1, 2) == "g_" then
			local copy = {}
			for key, item in pairs(value) do copy[key] = item end
			value = copy
		end
		now[name] = value
	end
	return now
end
local function RestoreGlobals(saved)
	for name in pairs(_G) do
		if saved[name] == nil then _G[name] = nil end
	end
	for name, value in pairs(saved) do _G[name] = value end
end

-- Reads the saved settings, once a run. A file that cannot be run (nor its
-- InitApp) sets nothing: it is reported once and moved aside, so its text
-- is kept for the player while this run starts from the defaults above and
-- saves its choices anew at exit. g_bSettingsRead tells the settings writer
-- that the choices it saves started from the saved ones; it is 0 only when
-- a damaged file could not be moved, which then is never overwritten.
local SETTINGS_FILE = "scripts/config.lua"
local SetSettingsAside = SetDamagedSettingsAside
function InitApp()
	local defaults = GlobalsNow()
	local ok, message = pcall(dofile, SETTINGS_FILE)
	-- The file defined its own InitApp, which sets the saved values.
	if ok and InitApp ~= DefaultInitApp then ok, message = pcall(InitApp) end
	if ok then
		g_bSettingsRead = 1
		return
	end
	RestoreGlobals(defaults)
	-- The new name, false when there is no file yet, nil when it stays.
	local movedTo, reason = SetSettingsAside()
	g_bSettingsRead = movedTo == nil and 0 or 1
	if movedTo == false then return end
	local fate = "It was moved to " .. tostring(movedTo) .. "; this run's settings are saved anew at exit."
	if movedTo == nil then
		fate = "It could not be moved aside (" .. tostring(reason) .. "), so it is left as it is"
			.. " and this run's settings are not saved."
	end
	error(SETTINGS_FILE .. ": " .. tostring(message) .. "\nThe default settings are used. " .. fate, 0)
end
DefaultInitApp = InitApp

-- The showroom: every bike and rider stands where the bike and rider pages'
-- camera looks (1000, 1000, 70), side on to it; only the chosen pair is drawn,
-- and only on those two pages (the other pages' texts and the track preview
-- stay clear of it).
local SHOWROOM_X, SHOWROOM_Y, SIDE_ON = 1000, 1000, math.pi / 2
local ShowroomBikes, ShowroomRiders = {}, {}
local function CreateShowroom()
	for _, kind in ipairs({{Bikes, ShowroomBikes}, {Bikers, ShowroomRiders}}) do
		local list, meshes = kind[1], kind[2]
		for i, entry in ipairs(list) do
			meshes[i] = zd.MeshCreate(entry.mesh)
			zd.MeshSetTransform(meshes[i], SHOWROOM_X, SHOWROOM_Y, 0, SIDE_ON)
		end
	end
end
local function ShowChosen(meshes, chosen)
	for i, mesh in ipairs(meshes) do zd.MeshEnableRender(mesh, i == chosen and 1 or 0) end
end
local function ShowroomShown()
	return g_nMenuPage == PAGE_BIKE or g_nMenuPage == PAGE_RIDER
end

-- A run that started with another scene (a race started directly, whose
-- track could not be loaded) comes to the menus without having read the
-- saved settings: they are read here, before the first page shows, so the
-- menus start from the player's choices and not from that scene's defaults.
-- A damaged file is reported once the page is up.
local function ReadSettingsOnce()
	if g_bSettingsRead then return nil end
	local ok, message = pcall(InitApp)
	return not ok and message or nil
end

function InitScene()
	local settingsError = ReadSettingsOnce()
	zd.AmbientLightSetColor(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.45, 0.45)
	zd.DirectionalLightSetColor(1, 1, 1)
	-- From behind the camera, so the side the menus show is lit.
	zd.DirectionalLightSetDirection(0.5, -1, -1)
	CreateShowroom()
	for _, button in ipairs(BUTTONS) do _G[button] = 0 end
	BackFromOptimizing()
	ShowPage(g_nMenuPage)
	if settingsError then error(settingsError, 0) end
end

function UpdateScene(dt)
	g_nBikeMenuIndex[1] = Wrapped(g_nBikeMenuIndex[1], #Bikes)
	g_nBikerMenuIndex[1] = Wrapped(g_nBikerMenuIndex[1], #Bikers)
	local shown = ShowroomShown()
	ShowChosen(ShowroomBikes, shown and g_nBikeMenuIndex[1])
	ShowChosen(ShowroomRiders, shown and g_nBikerMenuIndex[1])
	if g_nTraining == 0 or g_nTraining == 1 then recordingChoice = g_nTraining end
	local flow = PageFlow[g_nMenuPage] or {}
	for _, button in ipairs(BUTTONS) do
		local pressed = _G[button] or 0
		_G[button] = 0
		if pressed ~= 0 then
			local target = flow[button]
			if g_nMenuPage == PAGE_OPTIONS and (button == "bNext" or button == "bBack") then
				target = g_nOptionsReturnPage
			end
			if type(target) == "function" then
				target(pressed)
			elseif target then
				ShowPage(target)
			end
			return
		end
	end
end

function PreRenderScene()
end

function RenderScene()
	zd.TextSetColor(1, 1, 1, 1)
	zd.TextSetPosition(0.02, 0.02)
end
