-- Appended to a race scene: at 1 s of race time the scene ends the program
-- with os.exit(3), as a library or an error handler may call exit at any
-- point, while the bikes, their skinned riders and the Lua state are alive.
local UpdateRace = UpdateScene
function UpdateScene(dt)
	UpdateRace(dt)
	if g_vTime >= 1 then
		os.exit(3)
	end
end
