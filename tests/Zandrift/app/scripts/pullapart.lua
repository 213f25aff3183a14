-- Appended to a race scene: at 2 s of race time the scene sets the gravity
-- to -1e30, which is finite and so accepted, and within a step the bikes
-- fall beyond the world's bounds: the physics halts.
local UpdateRace = UpdateScene
function UpdateScene(dt)
	UpdateRace(dt)
	if g_vTime >= 2 and not g_bPulledApart then
		g_bPulledApart = true
		zd.PhysicSetProperties(-1e30, 0.001, 10, 1)
	end
end
