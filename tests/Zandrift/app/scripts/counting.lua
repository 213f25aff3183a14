-- A scene that counts the engine's calls of its functions and checks the
-- script API frame while it runs headless.
#include "scripts/counting_shared.lua"

function InitApp()
	calls.InitApp = calls.InitApp + 1
end

function InitScene()
	calls.InitScene = calls.InitScene + 1
	assert(zd.Hex("ff") == 255)
	zd.UICreate(1)
end

function UpdateScene(dt)
	calls.UpdateScene = calls.UpdateScene + 1
	steps = steps + 1
	if steps == 50 then
		zd.Recreate(script_name)
	end
end

function PreRenderScene()
	calls.PreRenderScene = calls.PreRenderScene + 1
end

function RenderScene()
	calls.RenderScene = calls.RenderScene + 1
end
