-- A race of ten computer riders on a track, each ridden by the evolving AI
-- plug-in, with an optional player bike. The riders pair the bikes and
-- riders of bikes.lua in turn. All of them share one AI file; the plug-in
-- keeps its population per track beside it ("ai/Evolution_long.nn" on
-- long.tra), so the riders go on evolving from race to race on each track.
--
-- The other race scenes (race.lua, garace.lua, trackdb.lua) load this one
-- and change the riders (RaceRiders) or the length of the race.
--
-- Globals (set on the command line or by the menus before the scene loads):
--   g_pszTrackFilename  the track (default "tracks/long.tra")
--   g_bPlayer           1 adds a player bike behind the computer riders
--   g_vRaceSeconds      simulated seconds after which the program ends
--                       (nil or 0: the race goes on until Escape)
--   g_pszAIFile         the riders' AI file (default "ai/Evolution.nn")
--   g_pszTrainingSet    when set, the plug-in first trains the AI file's
--                       population from this training set (behind the
--                       loading screen) and every rider then races it; a
--                       set that is missing, cut off or damaged is refused
--                       before anything is built, as a track that cannot be
--                       loaded is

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

-- The race interface: lap, gate and lap times, rpm, gear and speed, the
-- riders' name labels and the race keys.
INTERFACE_RACE = 1
-- A bike's name label is the dialog's static text 89 + its number.
NAME_LABEL = 89

-- The riders of the race in the order they are built: kind (0 the player,
-- 1 a computer rider), number, name, Bikes and Bikers entries and, for a
-- computer rider, its AI file (a name, or a number n for the n-th AI file of
-- the folder "ai") and whether its AI is loaded now (load, 1 when not set;
-- 0: the rider waits without an AI until the scene gives it one). The
-- computer riders come first here, the player last.
function RaceRiders()
	local riders = {}
	for number = 1, NUM_COMPUTER_RIDERS do
		local riderEntry = Bikers[(number - 1) % #Bikers + 1]
		riders[number] = {kind = 1, number = number, name = riderEntry.name,
			bike = Bikes[(number - 1) % #Bikes + 1], rider = riderEntry, ai = AI_FILE}
	end
	if g_bPlayer == 1 then
		local number = NUM_COMPUTER_RIDERS + 1
		riders[number] = {kind = 0, number = number, name = g_pszPlayerName, bike = Bikes[1], rider = Bikers[1]}
	end
	return riders
end

-- On the track: behind waypoint 0 on the first free and flat spot, in the
-- order the riders are built, so they fill rows across the road one behind
-- the other. Without a track: side by side at the origin, facing +y.
local function PlaceOnGrid(bike, joints, slot)
	if g_pszTrackFilename == "" then
		zd.BikeSetTransform(bike, 300 * slot, 0, 0, 0, 0, 0, 0)
		zd.JointEnable(joints.hold, 0)
	else
		zd.BikeSetTransformDB(bike, 0, 0, 0, 0, 0)
	end
end

-- The name a computer rider gets from its AI file: the file's name without
-- folder and extension.
local function AIName(file)
	return (string.gsub(string.gsub(file, "^.*[/\\]", ""), "%.[^.]*$", ""))
end

-- Riders that share a name (every rider of one AI file does) show their
-- number with it on their name labels, so two can be told apart.
local function LabelRiders(names)
	local count = {}
	for _, name in pairs(names) do count[name] = (count[name] or 0) + 1 end
	for number, name in pairs(names) do
		if count[name] > 1 then zd.TextSet(NAME_LABEL + number, name .. " " .. number) end
	end
end

-- Builds and places the riders; the player's bike and meshes go into
-- g_nPlayerBike, g_nPlayerBikeMesh and g_nPlayerRiderMesh.
function CreateRiders(riders)
	local names = {}
	for slot, r in ipairs(riders) do
		local b, bikeMesh, riderMesh, joints = CreateBikeAndRider(r.kind, r.number, r.name, r.bike, r.rider)
		names[r.number] = r.name
		if r.kind == 1 then
			names[r.number] = AIName(zd.ComputerBikeCreateAI(b, r.ai, r.load or 1))
		else
			g_nPlayerBike, g_nPlayerBikeMesh, g_nPlayerRiderMesh = b, bikeMesh, riderMesh
		end
		PlaceOnGrid(b, joints, slot - 1)
	end
	LabelRiders(names)
end

function InitApp()
end

-- True once the race is set up; false when its training set cannot teach
-- the riders (a box said why) or its track cannot be loaded: there is no
-- race then.
-- The race interface comes before the AI host and the bikes: building an
-- interface unloads the plug-ins and empties the dialog of the name labels.
-- The camera follows the player when there is one, else the first rider.
function InitScene()
	if g_pszTrainingSet and zd.TrainingSetCheck(g_pszTrainingSet) ~= 1 then
		LeaveWithoutTrack()
		return false
	end
	SetUpWorld()
	if not CreateTrack() then
		LeaveWithoutTrack()
		return false
	end

	zd.UICreate(INTERFACE_RACE)
	zd.BikeAIHelperSetParameters(unpack(AI_PARAMETERS))
	zd.BikeAIHelperCreate()
	CreateRiders(RaceRiders())
	if g_pszTrainingSet then
		zd.ComputerBikeGenerateFromTrainingSet(g_pszTrainingSet, "ai/evolution.release.so", AI_FILE)
	end
	CreateCamera()
	return true
end

-- Escape leaves the race: back to the menus when they started it,
-- otherwise out of the program, as the end of the race length does.
function UpdateScene(dt)
	if zd.ButtonIsJustPressed(KEY_ESCAPE) == 1 then
		if g_nMenuPage then
			zd.Recreate("scripts/zandrift.lua")
		else
			zd.Exit()
		end
	elseif g_vRaceSeconds > 0 and g_vTime >= g_vRaceSeconds - HALF_STEP then
		zd.Exit()
	end
end

function PreRenderScene()
end

function RenderScene()
end
