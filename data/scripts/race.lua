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

-- Shapes and joint types as the zd functions number them.
local SPHERE, DYNAMIC = 8, 1
local ANGULAR_MOTOR, LINEAR_MOTOR = 9, 10

-- The camera rides on a small ball of the physics world, so it collides
-- with the terrain instead of passing through it: a linear motor pulls the
-- ball towards the wanted position, an angular motor turns it.
function CreateCamera()
	local m = zd.MeshCreate("models/camera/camera.x")
	zd.MeshPreCreateObject(m, SPHERE, DYNAMIC)
	zd.ObjectsCreate()
	local linear = zd.JointCreate(0, LINEAR_MOTOR, m, -1, "Camera", -1)
	local angular = zd.JointCreate(0, ANGULAR_MOTOR, m, -1, "Camera", -1)
	zd.JointSetAxis(angular, 1, -1, -1, 0, 0, 1) -- heading about the world's up
	zd.JointSetAxis(angular, 3, -1, -1, 1, 0, 0) -- pitch about the world's x
	-- Start behind and above the first waypoint, looking at it.
	zd.CameraSetTransformDB(0, 0, -600, 250)
	zd.CameraSetPhysicObjectAndJoints(m, "Camera", linear, angular)
	-- Manual flying rates; the follow mode keeps the eye 1.5 m above the terrain.
	zd.CameraSetManualParameters(1, 1, 1, 150, 0.8, 0, 0.8, 0)
	-- Follow the player from 3 m behind, looking 1 m behind the bike; the
	-- ball floats (its weight cancelled) and moves at most 50 cm per step.
	zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 1, 0.3, 0, 0.4, 0, 0.8, 0, 1)
	zd.CameraSetMode(2)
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
