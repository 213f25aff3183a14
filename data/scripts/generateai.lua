-- Generating an AI file from a training set, the Advanced AI page's first
-- GO: on the track of the set's first recording, the chosen plug-in trains
-- a new AI of one computer bike from the set behind the loading screen and
-- the AI file is written once it has learnt. Escape stops the work, and
-- nothing is written. Then the menus come back on the Advanced AI page,
-- whose message line says what was written, or why nothing was. Run alone
-- (no menus), the program ends: status 0 when the file was written, else 1.
-- The set is checked before anything is built: one that is missing,
-- damaged, too short or recorded on anything but a track of the folder
-- tracks is refused at once, so no track outside the install folder is
-- ever read or built (its side file written).
--
-- Globals (the menus set them):
--   g_pszGenerateTSFileName
--                       the training set to learn (default
--                       "TrainingSet/rider.sav"); the set the page records
--                       into, g_pszTSFileName, is another choice and stays
--   g_pszAIDllName      the plug-in (default "ai/neural.release.so")
--   g_pszAIFileName     the AI file to write (default "ai/generated.nn")
--   g_nMinTrainingSamples
--                       the samples a set needs at least (default 60000, as
--                       the page says)

g_pszGenerateTSFileName = g_pszGenerateTSFileName or "TrainingSet/rider.sav"
g_pszAIDllName = g_pszAIDllName or "ai/neural.release.so"
g_pszAIFileName = g_pszAIFileName or "ai/generated.nn"
g_nMinTrainingSamples = g_nMinTrainingSamples or 60000
g_vTime = 0

dofile("scripts/bikes.lua")
dofile("scripts/scene.lua")

-- The interface with only the common texts (the loading screen's among them).
INTERFACE_EMPTY = 2
-- The AI host's parameters as the race scenes set them.
AI_PARAMETERS = {30, 0.5, 8, 0.2, 2500, 0}

function InitApp()
end

local function Finish(written, message)
	g_pszAdvancedAIMessage = message
	g_nAIFileGenerated = written and 1 or 0
end

-- The set's track with one computer bike on it, which learns the set. The
-- menus' track choice is kept for the menus. A track that cannot be built
-- (a box said why) leaves the bike on the program's flat terrain.
local function BuildScene(track)
	SetUpWorld()
	local chosenTrack = g_pszTrackFilename
	g_pszTrackFilename = track
	if not CreateTrack() then
		g_pszTrackFilename = ""
		CreateTrack()
	end
	local onTrack = g_pszTrackFilename ~= ""
	g_pszTrackFilename = chosenTrack
	zd.BikeAIHelperSetParameters(unpack(AI_PARAMETERS))
	zd.BikeAIHelperCreate()
	local bike, _, _, joints = CreateBikeAndRider(1, 1, "AI", Bikes[1], Bikers[1])
	if onTrack then
		zd.BikeSetTransformDB(bike, 0, 0, 0, 0, 0)
	else
		zd.BikeSetTransform(bike, 0, 0, 0, 0, 0, 0, 0)
		zd.JointEnable(joints.hold, 0)
	end
	CreateCamera()
end

function InitScene()
	g_nAIFileGenerated = nil
	zd.UICreate(INTERFACE_EMPTY)
	local problem, track = zd.TrainingSetCheckForAI(g_pszGenerateTSFileName, g_nMinTrainingSamples)
	if problem then return Finish(false, problem) end
	BuildScene(track)
	local started, message = zd.ComputerBikeGenerateAIFile(g_pszGenerateTSFileName, g_pszAIDllName,
		g_pszAIFileName, g_nMinTrainingSamples)
	if started ~= 1 then Finish(false, message) end
end

-- The first step comes once the work has ended (no step runs while it does).
function UpdateScene(dt)
	if not g_nAIFileGenerated then return end
	if g_nMenuPage then
		g_nMenuPage = 7
		zd.Recreate("scripts/zandrift.lua")
	else
		print(g_pszAdvancedAIMessage)
		zd.Exit(g_nAIFileGenerated == 1 and 0 or 1)
	end
end

function PreRenderScene()
end

function RenderScene()
end
