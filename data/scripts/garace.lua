-- The race of computer riders (airace.lua) whose AI weights the game's
-- genetic algorithm tunes while they ride: every rider evaluates one genome
-- at a time for g_vGAEvaluation seconds; when every genome of a generation
-- has ridden, the blended weights are saved into the riders' AI file, the
-- next generation is bred and the riders move on to the next track of
-- g_GATracks. "LapTimes/Results.txt" lists each generation's average
-- fitness and the riders' lap times; it is written at every generation's
-- end and once more when the race is left. A generation lasts long enough
-- (evaluation x population / riders, 240 s by default, as the evolving
-- plug-in's period) for laps of every shipped track, so the results hold
-- lap times.
--
-- The AI file must be one whose plug-in offers the algorithm weights, such
-- as the plain network plug-in's (ai/Neural.release.so). The shipped
-- "ai/garace.nn" is such a network, learnt from the hand-written pilots'
-- laps (tools/aidata/make_ai_data.sh network). When the AI file does not
-- exist, the first rider first learns it from the training set
-- g_pszTSFileName (recorded by a player or the pilots) with the plain
-- network plug-in, the others wait meanwhile, and the algorithm starts once
-- the file is saved; without the training set the scene says what it needs
-- and ends.
--
-- Started from the menus' Advanced AI page (g_bGAFromMenu = 1, the chosen
-- file in g_pszGAAIFile), Escape goes back to the menus. A file that cannot
-- be optimised (missing, a folder, unreadable, empty or damaged, or its
-- plug-in offers no weights, as the evolving plug-in's populations) is
-- refused before the race is built, and left as it is: the Advanced AI page
-- comes back at once with g_pszAdvancedAIMessage saying why. Started from
-- the command line, such a file is reported and the program ends (status 1).
--
-- Headless, in fast motion, over two shipped tracks (run in the install
-- folder):
--   zandrift -headless -constantframetime:0.01 -quitafterframe:100000 \
--     'script="scripts/garace.lua"' g_bFastMotion=1 g_vRaceSeconds=600
--
-- Globals (set on the command line, or by the menus):
--   g_GATracks          the tracks, one per generation in turn
--                       (default {"tracks/long.tra", "tracks/short.tra"})
--   g_nGARiders         computer riders (default 4)
--   g_nGAPopulation     genomes per generation (default 8)
--   g_vGAEvaluation     seconds each genome rides (default 120)
--   g_pszGAAIFile       the riders' AI file (default "ai/garace.nn")
--   g_pszTSFileName     the training set a missing AI file is learnt from
--                       (default "TrainingSet/rider.sav"; not used when
--                       started from the menus)
--   g_bGAFromMenu       1: started from the menus
--   g_vRaceSeconds      simulated seconds after which the program ends
--                       (nil or 0: until Escape)

g_GATracks = g_GATracks or {"tracks/long.tra", "tracks/short.tra"}
g_nGARiders = g_nGARiders or 4
g_nGAPopulation = g_nGAPopulation or 8
g_vGAEvaluation = g_vGAEvaluation or 120
g_pszGAAIFile = g_pszGAAIFile or "ai/garace.nn"
g_bGAFromMenu = g_bGAFromMenu or 0
if g_bGAFromMenu ~= 1 then g_pszTSFileName = g_pszTSFileName or "TrainingSet/rider.sav" end

dofile("scripts/airace.lua")

NUM_COMPUTER_RIDERS = g_nGARiders
AI_FILE = g_pszGAAIFile
PLUGIN = "ai/neural.release.so"
PAGE_ADVANCED_AI = 7

-- The AI host's parameters as in airace.lua; the first is the length of an
-- evaluation, the last the fitness an evaluation must exceed to count (-1:
-- every evaluation counts, so a generation takes a known time).
AI_PARAMETERS = {g_vGAEvaluation, 0.5, 10, 0.2, 2500, -1}

-- Decay span (generations), population, elite genomes; mutation rate,
-- crossover rate, maximum perturbation, average-crossover rate.
GA_PARAMETERS = {10, g_nGAPopulation, 2, 0.1, 0.7, 0.3, 0.2}

-- Whether the file is there, its name's case aside (the menus lower-case
-- the names they list), as the game opens it.
local function FileExists(name)
	local found = false
	zd.ForAllFiles(name, function() found = true end)
	return found
end

-- Ends the scene with a message saying why the algorithm cannot run: back
-- on the Advanced AI page when the menus started it, else the program ends
-- as failed after the message.
local function Refuse(text)
	if g_bGAFromMenu == 1 then
		g_pszAdvancedAIMessage = text
		g_nMenuPage = PAGE_ADVANCED_AI
		zd.Recreate("scripts/zandrift.lua")
		return
	end
	zd.Exit(1)
	error(text, 0)
end

-- What stops a missing AI file from being made; nil when it can be learnt.
local function MissingFileProblem()
	if g_bGAFromMenu == 1 then
		return AI_FILE .. " does not exist: choose another AI file, or make one with Generate AI."
	end
	if not FileExists(g_pszTSFileName) then
		return AI_FILE .. " does not exist, and there is no training set " .. g_pszTSFileName ..
			" to learn it from. Record one by riding a race after ticking \"Yes !\" on the Advanced AI page" ..
			" (or run build/bench/rider_trainingset " .. g_pszTSFileName .. " in the install folder)," ..
			" or run tools/aidata/make_ai_data.sh network to make " .. AI_FILE .. "."
	end
	return nil
end

-- Computer riders only, whatever the menus' "Human Player ?" says. A
-- missing file is learnt before any rider loads it (its riders wait without
-- an AI meanwhile), so none reports it missing.
local AiraceRiders = RaceRiders
function RaceRiders()
	local riders = {}
	local load = FileExists(AI_FILE) and 1 or 0
	for _, rider in ipairs(AiraceRiders()) do
		if rider.kind == 1 then
			rider.load = load
			riders[#riders + 1] = rider
		end
	end
	return riders
end

-- Every rider takes the AI file; then the algorithm starts (g_bGAStarted
-- 1), unless the file's plug-in offers it no weights (-1).
local function StartGA()
	for bike = 1, NUM_COMPUTER_RIDERS do
		zd.ComputerBikeCreateAI(bike, AI_FILE, 1)
	end
	if zd.ComputerBikeCanBeOptimised(1) ~= 1 then
		g_bGAStarted = -1
		return Refuse(AI_FILE .. " cannot be optimized: its plug-in offers no weights (it evolves itself)." ..
			" Choose garace.nn or another network file.")
	end
	zd.GASetParameters(unpack(GA_PARAMETERS))
	zd.GAOptimizeForTracks(unpack(g_GATracks))
	zd.GACreate()
	g_bGAStarted = 1
end

local RaceInitScene, RaceUpdateScene = InitScene, UpdateScene

function InitScene()
	g_bGAStarted = 0
	-- The file is judged before anything is built on it.
	local there = FileExists(AI_FILE)
	local problem
	if there then
		problem = zd.AIFileCheckForGA(AI_FILE)
	else
		problem = MissingFileProblem()
	end
	if problem then
		g_bGAStarted = -1
		return Refuse(problem)
	end
	-- The menus' track choice is kept for the menus.
	local chosenTrack = g_pszTrackFilename
	g_pszTrackFilename = g_GATracks[1]
	local built = RaceInitScene()
	if g_bGAFromMenu == 1 then g_pszTrackFilename = chosenTrack end
	if not built then return end
	if there then return StartGA() end
	zd.ComputerBikeGenerateFromTrainingSet(g_pszTSFileName, PLUGIN, AI_FILE)
end

function UpdateScene(dt)
	-- The first rider saves its network once it has learnt the training set.
	if g_bGAStarted == 0 and FileExists(AI_FILE) then StartGA() end
	RaceUpdateScene(dt)
end
