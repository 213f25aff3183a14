-- A race of ten computer riders on a track, each ridden by the evolving AI
-- plug-in, with an optional player bike. The riders pair the bikes and
-- riders of bikes.lua in turn. All of them share one AI file; the plug-in
-- keeps its population per track beside it ("ai/Evolution_long.nn" on
-- long.tra), so the riders go on evolving from race to race on each track.
--
-- Globals (set on the command line or by the menus before the scene loads):
--   g_pszTrackFilename  the track (default "tracks/long.tra")
--   g_bPlayer           1 adds a player bike behind the computer riders
--   g_vRaceSeconds      simulated seconds after which the program ends
--                       (nil or 0: the race goes on until Escape)
--   g_pszAIFile         the riders' AI file (default "ai/Evolution.nn")
--   g_pszTrainingSet    when set, the plug-in first trains the AI file's
--                       population from this training set (behind the
--                       loading screen) and every rider then races it

g_pszTrackFilename = g_pszTrackFilename or "tracks/long.tra"
g_bPlayer = g_bPlayer or 0
g_vRaceSeconds = g_vRaceSeconds or 0
g_pszPlayerName = g_pszPlayerName or "Player"
g_vTime = 0

KEY_ESCAPE = 1
-- g_vTime adds up steps of 0.01 s that are not exact in binary: the race
-- ends within half a step of its length, so it runs a whole number of steps.
HALF_STEP = 0.005

NUM_COMPUTER_RIDERS = 10

-- The AI host's parameters: evaluation length (s), start-delay scale (s),
-- seconds allowed between checkpoints (a rider that passes none inside
-- their band for that long is put back on the track, so none stays stuck
-- for long), respawn heading spread (rad), reference speed (cm/s, the
-- bikes' own tuning) and the genetic algorithm's switch (off: the plug-in
-- evolves its population itself).
AI_PARAMETERS = {30, 0.5, 8, 0.2, 2500, 0}
AI_FILE = g_pszAIFile or "ai/Evolution.nn"

dofile("scripts/bikes.lua")
dofile("scripts/scene.lua")


-- On the track: behind waypoint 0 on the first free spot, so the riders
-- line up one behind the other. Without a track: side by side at the origin.
local function PlaceOnGrid(bike, joints, slot)
	if g_pszTrackFilename == "" then
		zd.BikeSetTransform(bike, 300 * slot, 0, 0, 0, 0, 0, 0)
		zd.JointEnable(joints.hold, 0)
	else
		zd.BikeSetTransformDB(bike, 0, 0, 0, 0, 0)
	end
end

local function CreateComputerRiders(aiFile)
	for number = 1, NUM_COMPUTER_RIDERS do
		local bikeEntry = Bikes[(number - 1) % #Bikes + 1]
		local riderEntry = Bikers[(number - 1) % #Bikers + 1]
		local b, _, _, joints = CreateBikeAndRider(1, number, riderEntry.name, bikeEntry, riderEntry)
		zd.ComputerBikeCreateAI(b, aiFile, 1)
		PlaceOnGrid(b, joints, number - 1)
	end
end

local function CreatePlayer()
	local b, _, _, joints = CreateBikeAndRider(0, NUM_COMPUTER_RIDERS + 1, g_pszPlayerName, Bikes[1], Bikers[1])
	PlaceOnGrid(b, joints, NUM_COMPUTER_RIDERS)
	g_nPlayerBike = b
end

function InitApp()
end

-- True once the race is set up; false when its track cannot be loaded.
function InitScene()
	SetUpWorld()
	if not CreateTrack() then
		LeaveWithoutTrack()
		return false
	end

	zd.BikeAIHelperSetParameters(unpack(AI_PARAMETERS))
	zd.BikeAIHelperCreate()
	CreateComputerRiders(AI_FILE)
	if g_pszTrainingSet then
		zd.ComputerBikeGenerateFromTrainingSet(g_pszTrainingSet, "ai/evolution.release.so", AI_FILE)
	end
	-- The camera follows the first rider, or the player when there is one.
	if g_bPlayer == 1 then CreatePlayer() end
	CreateCamera()
	return true
end

function UpdateScene(dt)
	if zd.ButtonIsJustPressed(KEY_ESCAPE) == 1 then
		zd.Exit()
	elseif g_vRaceSeconds > 0 and g_vTime >= g_vRaceSeconds - HALF_STEP then
		zd.Exit()
	end
end

function PreRenderScene()
end

function RenderScene()
end
