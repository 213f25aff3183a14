-- What the race scenes share: the track (or the flat terrain when
-- g_pszTrackFilename is empty) with the next-gate arrow, the light, the
-- projection and the physics world's properties, and the camera that rides a
-- ball of the physics world and follows the followed bike.

-- The track named by g_pszTrackFilename, or the flat terrain for "". False
-- when the track cannot be loaded (a box said why): there is nothing to
-- race on then.
function CreateTrack()
	if g_pszTrackFilename == "" then
		zd.TerrainCreateFlat()
	elseif zd.TerrainCreateDB(g_pszTrackFilename) ~= 1 then
		return false
	end
	zd.MeshEnableRenderAsArrow(zd.MeshCreate("models/arrow/arrow.x"), 1)
	SetUpMap()
	return true
end

-- Leaves a race whose track (or another input it was given, such as a
-- training set) cannot be loaded: with a window the menus come back; without
-- one (g_bHeadless) the program ends as failed.
function LeaveWithoutTrack()
	if g_bHeadless == 1 then
		zd.Exit(1)
	else
		zd.Recreate("scripts/zandrift.lua")
	end
end

-- The course map. Each box is left, top, width and height in fractions of
-- the window; the map is the largest square inside its box, centred in it.
-- During the race: a small map at the right, below the frame text and above
-- the speed readout, away from the middle of the screen where the followed
-- bike rides. In map mode (V): the whole course in the middle of the window.
-- Then the dots' size, the map on, its opacity (on a track, on a flat
-- terrain) and whether the map image's own transparency counts.
function SetUpMap()
	zd.MapSetDispParameters(0, 0.75, 0.1, 0.23, 0.32, 3, 1, 0.8, 0.8, 1)
	zd.MapSetDispParameters(1, 0.05, 0.1, 0.9, 0.8, 5, 1, 1, 1, 0)
end

-- The light, the projection, and the physics world: gravity in cm/s^2,
-- density in kg/cm^3 (water 0.001), depth limit, collisions between objects
-- (bikes and riders meet each other unless g_bCollisionBetweenObjects is 0),
-- the world's CFM and ERP.
-- CFM 1e-9: in centimetres and kilograms the default 1e-5 leaves joints and
-- stops so soft against the bike's hard angular motor that the rear wheel
-- turned about its steering axis (held at 0) and the bike slid through bends.
function SetUpWorld()
	zd.AmbientLightSetColor(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.45, 0.45)
	zd.DirectionalLightSetColor(1, 1, 1)
	zd.DirectionalLightSetDirection(1, 1, 1)
	zd.CameraSetProjection(10, 10000, 0.785398)
	zd.PhysicSetProperties(-981, 0.001, 10, g_bCollisionBetweenObjects or 1, 1e-9, 0.2)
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
	-- Follow the followed bike from 3 m behind, looking 1 m behind the bike from
	-- where the ball is (so the bike stays in the middle of the view); the ball
	-- floats (its weight cancelled) and moves at most 50 cm per step.
	zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0.8, 0, 1)
	zd.CameraSetMode(2)
end
