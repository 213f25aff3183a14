-- The game's start script. The start-up globals below may be overridden by
-- the command line (key=value pairs) and by scripts/config.lua, which the
-- program writes at exit.

g_nInitialScreenWidth = 1024
g_nInitialScreenHeight = 768
g_nFullScreen = 0
g_nPaddle = 0
g_vInitialSoundVolume = 1
g_nSkinningMethod = 1
g_bFastMotion = 0
g_bMapMode = 0
g_vTime = 0

-- DirectInput key codes used by the scene.
KEY_ESCAPE = 1

function InitApp()
	-- A first run has no settings file yet.
	pcall(dofile, "scripts/config.lua")
end

function InitScene()
	zd.Msg("InitScene: " .. tostring(g_vTime) .. "\n")
	zd.AmbientLightSetColor(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.45, 0.45)
	zd.DirectionalLightSetColor(1, 1, 1)
	zd.DirectionalLightSetDirection(1, 1, 1)
	zd.CameraSetProjection(10, 10000, 0.785398)
	zd.UICreate(1)
end

function UpdateScene(dt)
	if zd.ButtonIsJustPressed(KEY_ESCAPE) == 1 then
		zd.Exit()
	end
end

function PreRenderScene()
end

function RenderScene()
	zd.TextSetColor(1, 1, 1, 1)
	zd.TextSetPosition(0.02, 0.02)
end
