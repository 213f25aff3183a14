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

local function CreateTrack()
	if g_pszTrackFilename == "" then
		zd.TerrainCreateFlat()
	else
		zd.TerrainCreateDB(g_pszTrackFilename)
	end
	zd.MeshEnableRenderAsArrow(zd.MeshCreate("models/arrow/arrow.x"), 1)
end

function InitApp()
end

function InitScene()
	zd.AmbientLightSetColor(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.45, 0.45)
	zd.DirectionalLightSetColor(1, 1, 1)
	zd.DirectionalLightSetDirection(1, 1, 1)
	zd.CameraSetProjection(10, 10000, 0.785398)
	-- Gravity in cm/s^2, density in kg/cm^3 (water 0.001), depth limit,
	-- collisions between objects (bikes and riders meet each other).
	zd.PhysicSetProperties(-981, 0.001, 10, 1)
	CreateTrack()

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
	-- Follow the player from 3 m behind, looking 1 m behind the bike.
	zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 1, 0.3, 0, 0.4, 0, 0.8, 0, 1)
	zd.CameraSetMode(2)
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
