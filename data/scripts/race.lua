-- The race scene: one player bike on a track. The menus set the globals
-- below before the scene is loaded; without them the player rides the first
-- bike and rider on the default track. An empty track name gives the flat
-- terrain.

g_pszTrackFilename = g_pszTrackFilename or "tracks/long.tra"
g_nBike = g_nBike or 1 -- index into Bikes
g_nBiker = g_nBiker or 1 -- index into Bikers
g_pszPlayerName = g_pszPlayerName or "Player"
g_vTime = 0

KEY_ESCAPE = 1

dofile("scripts/bikes.lua")
dofile("scripts/scene.lua")

function InitApp()
end

function InitScene()
	SetUpWorld()
	if not CreateTrack() then
		LeaveWithoutTrack()
		return
	end

	local bikeEntry = Bikes[g_nBike] or Bikes[1]
	local riderEntry = Bikers[g_nBiker] or Bikers[1]
	local joints
	g_nPlayerBike, g_nPlayerBikeMesh, g_nPlayerRiderMesh, joints =
		CreateBikeAndRider(0, 1, g_pszPlayerName, bikeEntry, riderEntry)
	if g_pszTrackFilename == "" then
		-- No track to place it on: at the origin, facing +y, let go.
		zd.BikeSetTransform(g_nPlayerBike, 0, 0, 0, 0, 0, 0, 0)
		zd.JointEnable(joints.hold, 0)
	else
		-- Behind the start, facing along the track (this lets go of the hold).
		zd.BikeSetTransformDB(g_nPlayerBike, 0, 0, 0, 0, 0)
	end
	CreateCamera()
end

-- Escape leaves the race: back to the menus when they started it,
-- otherwise out of the program.
function UpdateScene(dt)
	if zd.ButtonIsJustPressed(KEY_ESCAPE) == 1 then
		if g_nMenuPage then
			zd.Recreate("scripts/zandrift.lua")
		else
			zd.Exit()
		end
	end
end

function PreRenderScene()
end

function RenderScene()
end
