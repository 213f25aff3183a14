-- The race of computer riders (airace.lua) whose AI weights the game's
-- genetic algorithm tunes while they ride: every rider evaluates one genome
-- at a time for g_vGAEvaluation seconds; when every genome of a generation
-- has ridden,
-- the blended weights are saved into the riders' AI file, the next
-- generation is bred and the riders move on to the next track of
-- g_GATracks. "LapTimes/Results.txt" lists each generation's average
-- fitness and the riders' lap times.
--
-- The riders use the plain network plug-in (ai/Neural.release.so), whose
-- network weights the algorithm can tune. Its AI file g_pszGAAIFile must
-- exist; when it does not, the first rider first learns it from the
-- training set g_pszTSFileName (recorded by a player or the scripted
-- rider), the others ride meanwhile, and the algorithm starts once the
-- file is saved.
--
-- Headless, in fast motion, over two shipped tracks (run in the install
-- folder):
--   zandrift -headless -constantframetime:0.01 -quitafterframe:100000 \
--     'script="scripts/garace.lua"' g_bFastMotion=1 g_vRaceSeconds=600
--
-- Globals (set on the command line):
--   g_GATracks          the tracks, one per generation in turn
--                       (default {"tracks/long.tra", "tracks/short.tra"})
--   g_nGARiders         computer riders (default 4)
--   g_nGAPopulation     genomes per generation (default 8)
--   g_vGAEvaluation     seconds each genome rides (default 20)
--   g_pszGAAIFile       the riders' AI file (default "ai/garace.nn")
--   g_pszTSFileName     the training set (default "TrainingSet/rider.sav")
--   g_vRaceSeconds      simulated seconds after which the program ends
--                       (nil or 0: until Escape)

g_GATracks = g_GATracks or {"tracks/long.tra", "tracks/short.tra"}
g_pszTrackFilename = g_GATracks[1]
g_nGARiders = g_nGARiders or 4
g_nGAPopulation = g_nGAPopulation or 8
g_vGAEvaluation = g_vGAEvaluation or 20
g_pszGAAIFile = g_pszGAAIFile or "ai/garace.nn"
g_pszTSFileName = g_pszTSFileName or "TrainingSet/rider.sav"

dofile("scripts/airace.lua")

NUM_COMPUTER_RIDERS = g_nGARiders
AI_FILE = g_pszGAAIFile
PLUGIN = "ai/neural.release.so"

-- The AI host's parameters as in airace.lua; the first is the length of an
-- evaluation, the last the fitness an evaluation must exceed to count (-1:
-- every evaluation counts, so a generation takes a known time).
AI_PARAMETERS = {g_vGAEvaluation, 0.5, 10, 0.2, 2500, -1}

-- Decay span (generations), population, elite genomes; mutation rate,
-- crossover rate, maximum perturbation, average-crossover rate.
GA_PARAMETERS = {10, g_nGAPopulation, 2, 0.1, 0.7, 0.3, 0.2}

local function FileExists(name)
	local file = io.open(name, "rb")
	if file then file:close() end
	return file ~= nil
end

-- Every rider takes the AI file; then the algorithm starts.
local function StartGA()
	for bike = 1, NUM_COMPUTER_RIDERS do
		zd.ComputerBikeCreateAI(bike, AI_FILE, 1)
	end
	zd.GASetParameters(unpack(GA_PARAMETERS))
	zd.GAOptimizeForTracks(unpack(g_GATracks))
	zd.GACreate()
	g_bGAStarted = 1
end

local RaceInitScene, RaceUpdateScene = InitScene, UpdateScene

function InitScene()
	if not RaceInitScene() then return end
	g_bGAStarted = 0
	if FileExists(AI_FILE) then
		StartGA()
	else
		zd.ComputerBikeGenerateFromTrainingSet(g_pszTSFileName, PLUGIN, AI_FILE)
	end
end

function UpdateScene(dt)
	-- The first rider saves its network once it has learnt the training set.
	if g_bGAStarted == 0 and FileExists(AI_FILE) then StartGA() end
	RaceUpdateScene(dt)
end
