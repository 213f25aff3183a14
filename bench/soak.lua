-- The soak's scene: the race of ten evolving riders (scripts/airace.lua),
-- with the soak program's check after every step. The soak registers
-- SoakAfterStep before the scene starts.

dofile("scripts/airace.lua")

local RaceUpdateScene = UpdateScene

function UpdateScene(dt)
	SoakAfterStep()
	RaceUpdateScene(dt)
end
