-- The race the menus start: g_nNumBikes riders on a track, built from the
-- menus' globals. With g_bPlayer 1 the first row is the player, every other
-- row a computer rider with its row's bike, rider and AI file; with
-- g_bPlayer 0 every row is a computer rider and the camera follows them.
-- All of them wait on a grid behind the start line. An empty track name
-- gives the flat terrain.
--
-- Globals (the menus set them; run alone the scene is a solo ride of the
-- first bike and rider on the default track):
--   g_nNumBikes         the riders, 1 to 20
--   g_bPlayer           1: the first row is the player
--   g_nBike, g_nBiker   the first row's bike and rider (indices into
--                       Bikes and Bikers; the start script copies them
--                       from the first elements of the two tables below)
--   g_nBikeMenuIndex, g_nBikerMenuIndex
--                       each row's bike and rider
--   g_nAIMenuIndex      each row's AI file: a number n for the n-th AI file
--                       of the folder "ai" (1, the default, is the shipped
--                       Evolution population, which the plug-in keeps per
--                       track), or a file name
--   g_pszPlayerName     the player's name
--   g_nTraining         1 (the Advanced AI page's "Yes !"): the player's
--                       bike is recorded into the training set
--                       g_pszTSFileName from the start of the race (every
--                       sample is in the file as soon as it is taken, so
--                       leaving the race at any time keeps them all); not
--                       on the flat terrain, which no AI learns from

MAX_BIKES = 20
g_pszTrackFilename = g_pszTrackFilename or "tracks/long.tra"
g_nNumBikes = g_nNumBikes or 1
g_bPlayer = g_bPlayer or 1
g_nBike = g_nBike or 1
g_nBiker = g_nBiker or 1

dofile("scripts/airace.lua")

-- Element i of a menu table, or the default when the table or the element
-- is missing or empty.
local function Choice(tableName, i, default)
	local t = _G[tableName]
	local value = type(t) == "table" and t[i]
	if value == nil or value == false or value == "" then return default end
	return value
end

-- An entry of Bikes or Bikers; an index out of range gives the first.
local function Entry(list, index)
	return list[tonumber(index)] or list[1]
end

function RaceRiders()
	local count = math.max(1, math.min(math.floor(tonumber(g_nNumBikes) or 1), MAX_BIKES))
	local riders = {}
	for row = 1, count do
		local bike = row == 1 and g_nBike or Choice("g_nBikeMenuIndex", row, 1)
		local biker = row == 1 and g_nBiker or Choice("g_nBikerMenuIndex", row, 1)
		local r = {number = row, bike = Entry(Bikes, bike), rider = Entry(Bikers, biker)}
		if row == 1 and g_bPlayer == 1 then
			r.kind, r.name = 0, g_pszPlayerName
		else
			r.kind, r.name, r.ai = 1, r.rider.name, Choice("g_nAIMenuIndex", row, 1)
		end
		riders[row] = r
	end
	return riders
end

-- The race of airace.lua, and the recording of the player's bike.
local RaceInitScene = InitScene
function InitScene()
	if not RaceInitScene() then return false end
	if g_nTraining == 1 and g_bPlayer == 1 and g_pszTSFileName and g_pszTrackFilename ~= "" then
		zd.BikeSaveTrainingSet(g_pszTSFileName, g_pszTrackFilename)
	end
	return true
end
