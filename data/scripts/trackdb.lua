-- The screensaver's race: computer riders on one of the shipped tracks, no
-- player, going on until the screensaver ends. The screensaver sets the
-- globals below on the command line from its settings.
--
-- Globals:
--   g_pszTrackFilename  the track (a track that cannot be opened gives the
--                       first of TRACKS that can)
--   g_nNumBikes         the number of riders, 1 to 20
--   g_bCollisionBetweenObjects  0: the riders ride through each other

-- The tracks the screensaver can race on, the default first.
TRACKS = {
	"tracks/long.tra",
	"tracks/short.tra",
	"tracks/fast.tra",
	"tracks/hills.tra",
	"tracks/jumps.tra",
	"tracks/mixed.tra",
}

local function Readable(name)
	local file = io.open(name, "rb")
	if file then file:close() end
	return file ~= nil
end

-- The wanted track when it can be read, else the first shipped one that can.
function ChooseTrack(wanted)
	if wanted and Readable(wanted) then return wanted end
	for _, track in ipairs(TRACKS) do
		if Readable(track) then return track end
	end
	return wanted or TRACKS[1]
end

g_pszTrackFilename = ChooseTrack(g_pszTrackFilename)
g_bPlayer = 0
g_bCollisionBetweenObjects = g_bCollisionBetweenObjects or 0
local riders = math.floor(tonumber(g_nNumBikes) or 10)
g_nNumBikes = math.max(1, math.min(riders, 20))

dofile("scripts/airace.lua")

-- airace.lua races this many riders.
NUM_COMPUTER_RIDERS = g_nNumBikes

-- The screensaver has no menus to go back to: without a track it ends.
function LeaveWithoutTrack()
	zd.Exit(1)
end
